// The string constants of a project's code (its smali files), where code
// names an identifier literally: `const-string v0, "com.game.fileprovider"`.
#pragma once

#include <map>
#include <vector>

#include "platform/Text.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

// A smali file with its new content.
struct RewrittenFile {
  Text path;
  Bytes content;
};

struct ConstStringRenames {
  std::vector<RewrittenFile> files;
  int strings = 0;          // const-string instructions renamed
  bool unreadable = false;  // a smali file that might hold one could not be read
};

// Finds, in every smali folder of the project (smali, smali_classes2, …),
// the const-string instructions whose whole string is a key of `renames`
// and gives the files with those strings replaced by their values. Nothing is
// written. A string that only begins with a key (a class name, a URL) stays.
// Keys and values are taken as ASCII (identifiers), as smali writes any
// other character as an escape.
ConstStringRenames renameConstStrings(const ProjectLayout& project, const std::map<Text, Text>& renames);

}  // namespace pendrok
