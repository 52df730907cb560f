#include "package/ManifestClassNames.h"

namespace pendrok {

const ClassNameAttribute* classNameAttribute(TextView element, TextView attribute) {
  constexpr TextView prefix = u"android:";
  if (!attribute.starts_with(prefix)) return nullptr;
  const TextView name = attribute.substr(prefix.size());
  for (const ClassNameAttribute& row : kClassNameAttributes) {
    if (element == row.element && name == row.name) return &row;
  }
  return nullptr;
}

Text wholeClassName(TextView name, TextView package) {
  if (name.empty() || name.front() == u'@' || name.front() == u'?') return Text(name);
  if (name.front() == u'.') return Text(package) + Text(name);
  if (name.find(u'.') == TextView::npos) return Text(package) + u"." + Text(name);
  return Text(name);
}

std::vector<TextView> splitAuthorities(TextView list) {
  std::vector<TextView> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = list.find(u';', start);
    parts.push_back(list.substr(start, end == TextView::npos ? TextView::npos : end - start));
    if (end == TextView::npos) return parts;
    start = end + 1;
  }
}

}  // namespace pendrok
