#include "app/cli/SettingsOutput.h"

#include "platform/CodePages.h"

namespace pendrok::cli {

namespace {

std::string jsonString(const std::string& utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  // Read as unsigned, the bytes of multi-byte UTF-8 characters are 0x80 or more and pass through
  // unchanged; as negative chars they would fall into the escape branch below.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string settingsAsJson(const Settings& settings) {
  std::string json = "{";
  for (std::size_t i = 0; i < settings.size(); ++i) {
    if (i > 0) json += ", ";
    json += jsonString(settings[i].first) + ": " + jsonString(platform::encodeUtf8(settings[i].second));
  }
  return json + "}";
}

std::string settingsAsJson(const Settings& settings, const ReadingNotes& notes) {
  std::string json = settingsAsJson(settings);
  if (!notes.fromPackage) return json;
  json.pop_back();  // the closing brace
  json += std::string(settings.empty() ? "" : ", ") + "\"readFrom\": \"package\", \"needsJava\": [";
  for (std::size_t i = 0; i < notes.needsJava.size(); ++i) json += (i > 0 ? ", " : "") + jsonString(notes.needsJava[i]);
  json += "], \"missing\": {";
  for (std::size_t i = 0; i < notes.missing.size(); ++i) {
    json += (i > 0 ? ", " : "") + jsonString(notes.missing[i].first) + ": " +
            jsonString(platform::encodeUtf8(notes.missing[i].second));
  }
  return json + "}}";
}

std::string settingsAsText(const Settings& settings) {
  std::string text;
  for (const auto& [key, value] : settings) {
    text += key + ": ";
    for (char c : platform::encodeUtf8(value)) {
      if (c == '\r') {
        text += "\\r";
      } else if (c == '\n') {
        text += "\\n";
      } else {
        text += c;
      }
    }
    text += '\n';
  }
  return text;
}

}  // namespace pendrok::cli
