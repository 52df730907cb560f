#include "settings/DefaultDevice.h"

#include <algorithm>
#include <array>

#include "platform/CodePages.h"
#include "package/ResourceTable.h"

namespace pendrok {

namespace {

constexpr std::uint16_t kDeviceDensity = 160;  // mdpi
constexpr std::uint16_t kAnyDensity = 0xfffe;
constexpr std::uint16_t kNoDensity = 0xffff;

bool allOf(TextView text, bool (*test)(char16_t)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), test);
}
bool isLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool isUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::optional<std::uint16_t> number(TextView digits) {
  if (!allOf(digits, isDigit) || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char16_t d : digits) value = value * 10 + (d - u'0');
  if (value > 0xffff) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<std::uint16_t> densityOf(TextView token) {
  static constexpr std::array<std::pair<TextView, std::uint16_t>, 9> kNamed{{{u"ldpi", 120},
                                                                           {u"mdpi", 160},
                                                                           {u"tvdpi", 213},
                                                                           {u"hdpi", 240},
                                                                           {u"xhdpi", 320},
                                                                           {u"xxhdpi", 480},
                                                                           {u"xxxhdpi", 640},
                                                                           {u"anydpi", kAnyDensity},
                                                                           {u"nodpi", kNoDensity}}};
  for (const auto& [name, dpi] : kNamed) {
    if (token == name) return dpi;
  }
  if (token.size() > 3 && token.ends_with(u"dpi")) return number(token.substr(0, token.size() - 3));
  return std::nullopt;
}

// One qualifier of a folder name; false for one the default device lacks.
bool readQualifier(ResourceQualifiers& q, TextView token) {
  using Orientation = ResourceQualifiers::Orientation;
  if (token == u"port") {
    q.orientation = Orientation::Portrait;
    return true;
  }
  if (token == u"land" || token == u"square") {
    q.orientation = Orientation::Other;
    return true;
  }
  if (const std::optional<std::uint16_t> dpi = densityOf(token)) {
    q.density = *dpi;
    return true;
  }
  if (token.size() > 1 && token.front() == u'v') {
    if (const std::optional<std::uint16_t> sdk = number(token.substr(1))) {
      q.sdkVersion = *sdk;
      return true;
    }
  }
  if (token.starts_with(u"b+")) {
    // BCP 47: b+language[+Script][+REGION]
    TextView rest = token.substr(2);
    std::vector<TextView> parts;
    while (!rest.empty()) {
      const std::size_t plus = rest.find(u'+');
      parts.push_back(rest.substr(0, plus));
      rest = plus == TextView::npos ? TextView() : rest.substr(plus + 1);
    }
    if (parts.empty() || !allOf(parts[0], isLower) || !q.language.empty()) return false;
    q.language = Text(parts[0]);
    for (std::size_t i = 1; i < parts.size(); ++i) {
      if (parts[i].size() == 4) return false;  // a script
      if ((parts[i].size() == 2 && allOf(parts[i], isUpper)) || (parts[i].size() == 3 && allOf(parts[i], isDigit))) {
        q.region = Text(parts[i]);
      } else {
        return false;
      }
    }
    return true;
  }
  if ((token.size() == 2 || token.size() == 3) && allOf(token, isLower) && q.language.empty()) {
    q.language = Text(token);
    return true;
  }
  if (token.size() >= 3 && token.front() == u'r' && !q.language.empty() && q.region.empty()) {
    const TextView region = token.substr(1);
    if ((region.size() == 2 && allOf(region, isUpper)) || (region.size() == 3 && allOf(region, isDigit))) {
      q.region = Text(region);
      return true;
    }
  }
  return false;
}

// How well the language fits the device's en-US: 3 exact, 2 English of no
// region, 1 English of another region, 0 no language (or another one).
int languageRank(const ResourceQualifiers& q) {
  if (q.language != u"en") return 0;
  if (q.region == u"US") return 3;
  return q.region.empty() ? 2 : 1;
}

bool applies(const ResourceQualifiers& q) {
  return !q.other && (q.language.empty() || q.language == u"en") &&
         q.orientation != ResourceQualifiers::Orientation::Other;
}

// Whether density `a` suits the device better than `b`, as Android weighs
// them (a configuration of no density counts as mdpi).
bool denserBetter(std::uint16_t a, std::uint16_t b) {
  if (a == b) return false;
  if (a == kAnyDensity) return true;
  if (b == kAnyDensity) return false;
  int high = a == 0 ? kDeviceDensity : a;
  int low = b == 0 ? kDeviceDensity : b;
  bool aIsHigher = true;
  if (low > high) {
    std::swap(low, high);
    aIsHigher = false;
  }
  if (low == high) return false;
  const int wanted = kDeviceDensity;
  if (wanted >= high) return aIsHigher;  // both below: the higher
  if (low >= wanted) return !aIsHigher;  // both above: the lower
  // One below, one above: scaling down counts twice as good as up.
  return ((2 * low) - wanted) * high > wanted * wanted ? !aIsHigher : aIsHigher;
}

// Whether `a` suits the default device better than `b`.
bool better(const ResourceQualifiers& a, const ResourceQualifiers& b) {
  if (languageRank(a) != languageRank(b)) return languageRank(a) > languageRank(b);
  const bool aUpright = a.orientation == ResourceQualifiers::Orientation::Portrait;
  const bool bUpright = b.orientation == ResourceQualifiers::Orientation::Portrait;
  if (aUpright != bUpright) return aUpright;
  if (denserBetter(a.density, b.density)) return true;
  if (denserBetter(b.density, a.density)) return false;
  return a.sdkVersion > b.sdkVersion;
}

std::uint8_t byteAt(const Bytes& raw, std::size_t at) {
  return at < raw.size() ? static_cast<std::uint8_t>(raw[at]) : 0;
}

}  // namespace

ResourceQualifiers folderQualifiers(TextView folder) {
  ResourceQualifiers q;
  std::size_t start = folder.find(u'-');
  while (start != TextView::npos) {
    const std::size_t end = folder.find(u'-', start + 1);
    const TextView token = folder.substr(start + 1, end == TextView::npos ? TextView::npos : end - start - 1);
    if (!readQualifier(q, token)) q.other = true;
    start = end;
  }
  return q;
}

ResourceQualifiers configQualifiers(const ResTableConfig& config) {
  // The fields that qualifiers() names, read as a folder's; then any other
  // field the configuration sets: touch screen (13), keyboard, navigation
  // and input (16-19), screen size in pixels (20-23), minor version (26-27),
  // screen layout and ui mode (28-29), locale variant (40-47), screen
  // layout 2 and colour mode (48-49), numbering system (53-60), and a
  // script (36-39) unless the packer only derived it from the language (52).
  const std::string qualifiers = config.qualifiers();
  ResourceQualifiers q = folderQualifiers(qualifiers.empty() ? Text(u"values") : u"values-" + platform::decodeUtf8(qualifiers));
  static constexpr std::array<std::pair<std::size_t, std::size_t>, 6> kOtherFields{
      {{13, 14}, {16, 24}, {26, 30}, {40, 48}, {48, 50}, {53, 61}}};
  const auto anySet = [&](std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; ++at) {
      if (byteAt(config.raw, at) != 0) return true;
    }
    return false;
  };
  for (const auto& [from, to] : kOtherFields) q.other = q.other || anySet(from, to);
  if (anySet(36, 40) && byteAt(config.raw, 52) == 0) q.other = true;
  return q;
}

std::optional<std::size_t> defaultDeviceChoice(const std::vector<ResourceQualifiers>& configurations) {
  std::optional<std::size_t> best;
  for (const bool relaxed : {false, true}) {
    for (std::size_t i = 0; i < configurations.size(); ++i) {
      if (!relaxed && !applies(configurations[i])) continue;
      if (!best || better(configurations[i], configurations[*best])) best = i;
    }
    if (best) return best;
  }
  return std::nullopt;
}

}  // namespace pendrok
