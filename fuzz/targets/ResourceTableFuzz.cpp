// Input: a resource table's bytes. It is either refused with a reason, or
// read; a table read is written back byte for byte, and changing the string
// of its first resource that has one changes that string alone: the table
// reads again, that resource has the new string in every configuration, and
// every other resource's strings are as they were (or the new one, where
// they name the changed resource).
#include <map>

#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "package/ResourceTable.h"

namespace pendrok::fuzz {

namespace {

std::vector<Text> texts(const ResourceTable& table, std::uint32_t id) {
  std::vector<Text> out;
  for (const ConfigString& value : table.strings(id)) out.push_back(value.text);
  return out;
}

}  // namespace

void fuzzResourceTable(BytesView data) {
  std::string why;
  std::optional<ResourceTable> table = ResourceTable::parse(data, why);
  if (!table) {
    check(!why.empty(), "a refusal without a reason");
    return;
  }
  check(table->write() == data, "an untouched table is not written back as it was");

  const std::vector<std::uint32_t> ids = table->ids();
  std::map<std::uint32_t, std::vector<Text>> before;
  std::optional<std::uint32_t> target;
  for (std::uint32_t id : ids) {
    before[id] = texts(*table, id);
    if (!target && !before[id].empty()) target = id;
  }
  if (!target) return;
  const Text value = u"Tom's \"\u9f99\" & <" + decimalText(static_cast<long long>(data.size())) + u">";
  const std::size_t changed = table->setString(*target, value);
  check(changed == before[*target].size(), "not every configuration's string was changed");
  const std::optional<ResourceTable> again = ResourceTable::parse(table->write(), why);
  check(again.has_value(), "a table with a string changed does not read again");
  check(again->ids() == ids, "resources lost or added");
  check(texts(*again, *target) == std::vector<Text>(changed, value), "the new string is not in every configuration");
  for (std::uint32_t id : ids) {
    const std::vector<Text> now = texts(*again, id);
    check(now.size() == before[id].size(), "a resource's strings were lost or added");
    for (std::size_t i = 0; i < now.size(); ++i) {
      check(now[i] == before[id][i] || now[i] == value, "another resource's string changed");
    }
  }
}

}  // namespace pendrok::fuzz
