/*
 * Runs aapt2 and reads its text dumps to find which package entries are drawn for an icon
 * resource. The resource dump becomes a table, and a recursive walk goes from a resource's values
 * through references and drawable XML until it reaches files that draw. The bytes of those files
 * are then taken from the archive and compared with the expected picture. Problems met on the walk
 * are gathered as text, so one unreadable drawable does not end it.
 */
#include "tests/support/ShownIcons.h"

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/Process.h"
#include "tests/support/TestSupport.h"
#include "package/ZipArchive.h"

namespace pendrok::test {

namespace {

namespace fs = std::filesystem;

// Gives no value both when the program could not be run and when it exited with an error; callers
// do not tell the two apart.
std::optional<std::string> aapt2(const std::vector<std::string>& arguments) {
  platform::ProcessSpec spec;
  spec.program = u"aapt2";
  for (const std::string& argument : arguments) spec.arguments.push_back(u(argument));
  std::string output;
  const platform::ProcessOutcome outcome = platform::runProcess(spec, [&output](BytesView chunk) { output.append(chunk); });
  if (!outcome.ran || outcome.exitCode != 0) return std::nullopt;
  return output;
}

// Takes off leading spaces; a line of nothing but spaces becomes empty. Code that needs the
// nesting depth must measure the indentation on the untrimmed line.
std::string trimmed(const std::string& line) {
  const std::size_t start = line.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : line.substr(start);
}

// One resource of `aapt2 dump resources`: its values, per configuration.
struct Value {
  std::string configuration;
  std::string file;       // a file's path, else empty
  std::string reference;  // "@0x7f..." or "@type/name", else empty
};
// Both maps are filled from the same resource lines, so a name found by its id also has an entry
// in the values, even if that entry is empty.
struct Table {
  std::map<std::string, std::string> names;  // "0x7f040000" to "mipmap/ic_launcher"
  std::map<std::string, std::vector<Value>> values;  // by name
};

// Reads the dump line by line, with `current` holding the resource that the following value lines
// belong to.
Table readTable(const fs::path& apk, std::string& error) {
  Table table;
  const std::optional<std::string> dump = aapt2({"dump", "resources", utf8(textPath(apk))});
  if (!dump) {
    error = "aapt2 dump resources failed";
    return table;
  }
  std::istringstream lines(*dump);
  std::string line;
  std::string current;
  while (std::getline(lines, line)) {
    const std::string text = trimmed(line);
    if (text.starts_with("resource 0x")) {
      std::istringstream words(text);
      std::string word, id, name;
      words >> word >> id >> name;
      table.names[id] = name;
      current = name;
      // Creates the entry even when no value line follows.
      table.values[current];
    } else if (!current.empty() && text.starts_with("(")) {
      // For "(anydpi-v26) (file) res/a.xml type=XML" the configuration is "anydpi-v26" and the
      // file "res/a.xml"; "()" gives the empty default configuration.
      const std::size_t close = text.find(')');
      Value value{text.substr(1, close - 1), {}, {}};
      std::string rest = trimmed(text.substr(close + 1));
      if (rest.starts_with("(file) ")) {
        rest = rest.substr(7);
        value.file = rest.substr(0, rest.find(' '));
      } else if (rest.starts_with("@")) {
        value.reference = rest.substr(0, rest.find(' '));
      }
      table.values[current].push_back(value);
    } else if (!text.starts_with("(") && !text.starts_with("resource")) {
      // Some other line, such as a type heading, ends the resource, so later value lines are not
      // credited to it.
      current.clear();
    }
  }
  return table;
}

// "@0x7f040000" is looked up without its "@". A reference that already holds a name, such as
// "@mipmap/a", is not an id in the table and comes back as "mipmap/a"; so does an unknown id, as
// bare digits.
std::string nameOf(const Table& table, const std::string& reference) {
  const std::string target = reference.substr(1);
  const auto named = table.names.find(target);
  return named != table.names.end() ? named->second : target;
}

// Also turns away ids that nameOf could not resolve, since they have no type in front.
bool isDrawable(const std::string& name) { return name.starts_with("drawable/") || name.starts_with("mipmap/"); }

// Walks from one resource to its drawn files: follow sends a value to resource or file, and file
// goes back to resource for the drawables an XML names. It holds references to the path, table and
// error text, which must outlive it.
class Follow {
 public:
  Follow(const fs::path& apk, const Table& table, std::string& error) : apk_(apk), table_(table), error_(error) {}

  std::vector<DrawnFile> of(const std::string& resource) {
    const auto values = table_.values.find(resource);
    if (values == table_.values.end()) return {};
    for (const Value& value : values->second) {
      // Files found further down are reported under this starting configuration, not under the one
      // of the nested resource.
      configuration_ = value.configuration;
      // Cleared for each configuration, so that a drawable shared by two of them is reported for
      // both.
      seen_.clear();
      follow(value, 0);
    }
    return drawn_;
  }

 private:
  // A value with neither reference nor file, such as a plain colour, adds nothing. The depth limit
  // bounds long chains, and seen_ stops loops.
  void follow(const Value& value, int depth) {
    if (depth > 8) return;
    if (!value.reference.empty()) {
      resource(nameOf(table_, value.reference), depth + 1);
    } else if (!value.file.empty()) {
      file(value.file, depth);
    }
  }

  void resource(const std::string& name, int depth) {
    // A resource reached twice within one configuration is followed once, which also ends circular
    // references.
    if (!seen_.insert(name).second) return;
    const auto values = table_.values.find(name);
    if (values == table_.values.end()) return;
    for (const Value& value : values->second) follow(value, depth);
  }

  // Anything but XML counts as a picture that draws. An XML file is judged by its element tree: it
  // draws by itself, or it frames the drawables it names, or both when an adaptive icon mixes
  // inline and referenced layers.
  void file(const std::string& path, int depth) {
    if (!path.ends_with(".xml")) {
      drawn_.push_back({configuration_, path, false});
      return;
    }
    const std::optional<std::string> tree = aapt2({"dump", "xmltree", "--file", path, utf8(textPath(apk_))});
    if (!tree) {
      error_ += "aapt2 dump xmltree " + path + " failed; ";
      return;
    }
    std::istringstream lines(*tree);
    std::string line;
    std::string root;
    // Indentation of the current direct child of the adaptive icon; npos until the first one is
    // met.
    std::size_t layerIndent = std::string::npos;
    std::string layer;
    std::vector<std::string> named;
    bool drawsItself = false;
    bool layerNames = false;
    // A foreground or monochrome layer that names no drawable has its drawing inline, so the XML
    // file itself draws.
    auto endLayer = [&] {
      if (root == "adaptive-icon" && (layer == "foreground" || layer == "monochrome") && !layerNames) drawsItself = true;
    };
    while (std::getline(lines, line)) {
      const std::size_t indent = line.find_first_not_of(' ');
      const std::string text = trimmed(line);
      if (text.starts_with("E: ")) {
        const std::string element = text.substr(3, text.find(' ', 3) - 3);
        if (root.empty()) {
          // An element indented no deeper than the current layer starts the next one; deeper
          // elements belong to the layer they stand in.
          root = element;
        } else if (root == "adaptive-icon" && (layerIndent == std::string::npos || indent <= layerIndent)) {
          endLayer();
          layerIndent = indent;
          layer = element;
          layerNames = false;
        }
      } else if (text.starts_with("A: ")) {
        const bool drawableAttribute =
            text.find(":drawable(0x01010199)=@") != std::string::npos || text.find(":src(0x01010119)=@") != std::string::npos;
        if (!drawableAttribute) continue;
        // Starts at the "@" after the equals sign, because nameOf drops the first character.
        const std::string reference = text.substr(text.find("=@") + 1);
        const std::string target = nameOf(table_, reference.substr(0, reference.find(' ')));
        if (!isDrawable(target)) continue;
        if (root == "adaptive-icon") {
          // Drawables of other layers, such as the background, are not counted as showing the
          // icon.
          if (layer != "foreground" && layer != "monochrome") continue;
          layerNames = true;
        }
        named.push_back(target);
      }
    }
    // The last layer has no element after it to close it.
    endLayer();
    // Outside adaptive icons, XML that names no drawable, such as a vector or shape, is what
    // draws.
    if (root != "adaptive-icon" && named.empty()) drawsItself = true;
    if (drawsItself) drawn_.push_back({configuration_, path, true});
    for (const std::string& target : named) resource(target, depth + 1);
  }

  const fs::path& apk_;
  const Table& table_;
  std::string& error_;
  std::string configuration_;
  std::set<std::string> seen_;
  std::vector<DrawnFile> drawn_;
};

// Compares names exactly and takes the first match.
std::optional<std::string> entryBytes(const fs::path& apk, const std::string& name) {
  ZipOutcome problem;
  const std::optional<ZipArchive> archive = ZipArchive::open(textPath(apk), problem);
  if (!archive) return std::nullopt;
  for (const ZipEntry& entry : archive->entries()) {
    if (entry.name == name) return archive->content(entry);
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> launcherIcons(const fs::path& apk) {
  std::string error;
  const Table table = readTable(apk, error);
  std::vector<std::string> icons;
  const std::optional<std::string> manifest =
      aapt2({"dump", "xmltree", "--file", "AndroidManifest.xml", utf8(textPath(apk))});
  if (!manifest) return icons;
  std::istringstream lines(*manifest);
  std::string line;
  bool inApplication = false;
  while (std::getline(lines, line)) {
    const std::string text = trimmed(line);
    // Each element line resets this, so an icon attribute on an activity inside the application is
    // not taken. The trailing space keeps out longer element names.
    if (text.starts_with("E: ")) inApplication = text.starts_with("E: application ");
    if (!inApplication || !text.starts_with("A: ")) continue;
    for (const char* attribute : {":icon(0x01010002)=@", ":roundIcon(0x0101052c)=@"}) {
      const std::size_t at = text.find(attribute);
      if (at == std::string::npos) continue;
      const std::string reference = text.substr(text.find("=@", at) + 1);
      const std::string name = nameOf(table, reference.substr(0, reference.find(' ')));
      // An icon and round icon that name the same resource are listed once.
      if (std::find(icons.begin(), icons.end(), name) == icons.end()) icons.push_back(name);
    }
  }
  return icons;
}

std::vector<DrawnFile> drawnFiles(const fs::path& apk, const std::string& resource, std::string& error) {
  const Table table = readTable(apk, error);
  return Follow(apk, table, error).of(resource);
}

// Read errors come first, so the result is not empty when part of the walk failed, even if the
// files found match.
std::vector<std::string> notShowing(const fs::path& apk, const std::string& resource, const std::string& picture) {
  std::string error;
  const std::vector<DrawnFile> drawn = drawnFiles(apk, resource, error);
  std::vector<std::string> out;
  if (!error.empty()) out.push_back(resource + ": " + error);
  if (drawn.empty()) out.push_back(resource + ": no configuration draws it");
  for (const DrawnFile& file : drawn) {
    // An XML drawable never passes, and neither does an entry that could not be found, since a
    // missing value does not equal the picture.
    if (!file.xml && entryBytes(apk, file.entry) == picture) continue;
    out.push_back(resource + " (" + file.configuration + "): " + file.entry);
  }
  return out;
}

std::string entryOf(const fs::path& apk, const std::string& entry) { return entryBytes(apk, entry).value_or(""); }

// Each line of clients.txt is a name, a tab and a path. `why` should come in empty: a missing
// why.txt leaves it unchanged, and the general reason is set only when it is empty.
fs::path debianClient(const fs::path& directory, const std::string& name, std::string& why) {
  std::ifstream list(directory / "clients.txt");
  std::string line;
  while (std::getline(list, line)) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos && line.substr(0, tab) == name) return fsPath(u(line.substr(tab + 1)));
  }
  std::ifstream reason(directory / "why.txt");
  std::getline(reason, why);
  if (why.empty()) why = name + " is not among the clients fetched from Debian (fetch_debian_clients.py)";
  return {};
}

}  // namespace pendrok::test
