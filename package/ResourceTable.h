// A package's resource table (resources.arsc): the global string pool that
// holds every string value, then one chunk per package (the app's own is
// 0x7f) with its type names and key names (two more pools), and for each type
// a spec chunk and one chunk per configuration (a language, a density, an
// Android version...) with the entries that configuration defines. Entries
// are dense (one offset per entry), offset16 (16-bit offsets) or sparse
// (index and offset pairs); an entry is simple (one typed value), complex (a
// style, an array: a parent and named values) or compact (key, type and data
// in 8 bytes).
//
// The table is read whole. A resource is found by its id (0xPPTTEEEE) or by
// its type and name; its value is read in every configuration. A string value
// can be changed in every configuration at once: the global pool is written
// back with the new string (styled strings keep their styles) and each
// entry's value names it. Every other chunk keeps its bytes, so an untouched
// table is written back byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "package/ResChunk.h"
#include "package/ResStringPool.h"

namespace pendrok {

// A configuration as the type chunk holds it (its size first). Packers write
// it in several sizes (36, 48, 52, 56, 64 bytes): the fields a shorter one
// lacks are zero.
struct ResTableConfig {
  Bytes raw;

  bool isDefault() const;  // every field zero: the res/values (res/drawable) of no qualifier
  std::uint16_t density() const;
  std::uint16_t sdkVersion() const;
  // The qualifiers as apktool names the folders: "zh-rCN", "xhdpi-v4",
  // "anydpi-v26", "" for the default (the fields the readers look at: mcc,
  // mnc, language and region, orientation, smallest width, density, version).
  std::string qualifiers() const;
  // The same configuration: every field equal, whatever the sizes (a field
  // beyond one's size is zero there), the size itself aside.
  bool operator==(const ResTableConfig& other) const;
};

// One configuration's value of a resource.
struct ResourceValue {
  const ResTableConfig* config = nullptr;
  bool complex = false;
  res::ResValue value;  // simple entries
  std::uint32_t parent = 0;  // complex entries: the parent style's id, 0 for none
  std::vector<std::pair<std::uint32_t, res::ResValue>> items;  // complex entries: name id and value
};

struct ResourceName {
  Text package;
  Text type;   // "string", "mipmap", "drawable"...
  Text entry;  // "app_name"
};

// The same resource (or string) in one configuration, with its text.
struct ConfigString {
  const ResTableConfig* config = nullptr;
  Text text;
};

class ResourceTable {
 public:
  // Reads a resource table. nullopt, with the reason in `why`, when it is not
  // one or is damaged: a chunk outside its parent, an entry or value outside
  // its type chunk, a string, type or key index beyond its pool.
  static std::optional<ResourceTable> parse(BytesView file, std::string& why);

  // The table, with the values changed since it was read.
  Bytes write() const;

  const ResStringPool& globalStrings() const { return globalStrings_; }

  // Every resource id the table defines an entry for, in ascending order.
  std::vector<std::uint32_t> ids() const;
  // The resource's id from its type and entry name, in the first package that
  // has it (the app's own comes first in the tables aapt writes).
  std::optional<std::uint32_t> findId(TextView type, TextView entry) const;
  std::optional<ResourceName> nameOf(std::uint32_t id) const;
  // The resource's value in every configuration that defines it, in the
  // table's order.
  std::vector<ResourceValue> values(std::uint32_t id) const;

  // The resource's string in every configuration where it is one; a value
  // that names another resource is followed (to a depth of 8) and gives that
  // resource's strings, in that resource's configurations.
  std::vector<ConfigString> strings(std::uint32_t id) const;
  // Makes the resource's string `value` wherever strings() finds one; the
  // number of values changed. The old string stays in the pool only while
  // another value uses it.
  std::size_t setString(std::uint32_t id, TextView value);
  // Offers the resource's string in every configuration where strings()
  // finds one to `edit`; a value it returns replaces that configuration's
  // string. The number of values changed.
  using StringEdit = std::function<std::optional<Text>(const ResTableConfig& config, const Text& text)>;
  std::size_t editString(std::uint32_t id, const StringEdit& edit);

  // Every string value of the table's own kinds of text (resources of the
  // types "string", "array" and "plurals", their items included), offered to
  // `edit` with its configuration; a value it returns replaces the string.
  // Strings with styles are not offered: their spans count the old text's
  // characters. The number of values changed.
  std::size_t editTextStrings(const StringEdit& edit);

  // The name of the table's package `from` (the app's own carries the
  // manifest's package) becomes `to`; false when no package has that name
  // or `to` is longer than the 127 units its field holds.
  bool renamePackage(TextView from, TextView to);

  // The files the resource names (res/... paths, as strings of the global
  // pool) in every configuration, references followed as strings() does; in
  // the table's order, each once.
  std::vector<std::string> filePaths(std::uint32_t id) const;

  // The resource no longer has a value in `config`: the configuration's slot
  // for it names no entry (as a packer writes a configuration that lacks
  // the resource), and Android takes the best of its other configurations.
  // False when that configuration has no value of it, or keeps its entries
  // sparse (a slot cannot be emptied there).
  bool removeValue(std::uint32_t id, const ResTableConfig& config);

 private:
  struct Entry {
    std::uint16_t index = 0;        // the entry's number within its type
    std::uint32_t key = 0;          // key pool index
    bool complex = false;
    res::ResValue value;
    std::size_t dataOffset = 0;     // of the simple value's data in the package bytes
    std::uint32_t parent = 0;
    std::vector<std::pair<std::uint32_t, res::ResValue>> items;
    std::vector<std::size_t> itemDataOffsets;  // of each item's data in the package bytes
    std::size_t slotOffset = 0;     // of the entry's offset in the package bytes
    std::uint8_t slotWidth = 0;     // 4 or 2 bytes; 0 for a sparse type's index and offset pair
  };
  struct Type {
    std::uint8_t id = 0;
    ResTableConfig config;
    std::vector<Entry> entries;  // by index
  };
  struct Package {
    std::uint32_t id = 0;
    Text name;
    std::uint32_t typeIdOffset = 0;
    ResStringPool typeStrings;
    ResStringPool keyStrings;
    std::vector<Type> types;
    Bytes bytes;  // the package chunk as read, values changed since patched in
  };
  // A child of the table chunk: the global pool, a package or another chunk.
  struct Child {
    enum class Kind { GlobalStrings, Package, Other } kind = Kind::Other;
    std::size_t package = 0;
    Bytes bytes;  // Other only
  };

  // Where a string value lies: package, type chunk and entry, by position.
  struct StringPlace {
    std::size_t package = 0;
    std::size_t type = 0;
    std::size_t entry = 0;
    int item = -1;  // a complex entry's item; -1 for a simple entry's value
  };
  struct StringChange {
    StringPlace place;
    Text value;
  };
  res::ResValue& valueAt(const StringPlace& place);
  const res::ResValue& valueAt(const StringPlace& place) const;
  // Makes each place's string its new value: a string of the pool that only
  // these places name, all with one new value, is changed where it is; the
  // others name an equal string, reused or added.
  std::size_t applyStringChanges(const std::vector<StringChange>& changes);

  static std::optional<Package> parsePackage(BytesView bytes, std::uint32_t globalStringCount, std::string& why);
  static std::optional<Type> parseType(BytesView chunk, std::size_t chunkOffset, const Package& package,
                                       std::uint32_t globalStringCount, std::string& why);
  const Package* package(std::uint32_t id) const;
  static const Entry* entry(const Type& type, std::uint16_t index);
  // The simple string values of the resource in every configuration,
  // references followed.
  std::vector<StringPlace> stringPlaces(std::uint32_t id) const;

  Bytes header_;  // the table chunk's header as read
  Bytes trailing_;  // bytes after the table chunk, kept
  ResStringPool globalStrings_;
  std::vector<Package> packages_;
  std::vector<Child> children_;
};

}  // namespace pendrok
