// The application's name as the launcher shows it: the label of the
// manifest's <application>, written there literally or, as most clients do,
// a string resource that each language's strings.xml defines.
#pragma once

#include <optional>

#include "platform/Text.h"
#include "workspace/ResourceIndex.h"

namespace pendrok {

struct ApplicationLabel {
  Text value;                      // as the manifest writes it ("@string/app_name", "My Game")
  std::optional<Text> stringName;  // "app_name" when the value names a string resource
};

// The label of <application>; nullopt when the manifest gives it none.
std::optional<ApplicationLabel> applicationLabel(TextView manifest);

// The content of <string name="`name`"> as written (entities not decoded);
// nullopt when the file does not define that string.
std::optional<Text> stringResourceValue(TextView strings, TextView name);

// The string `name` as Android shows it on the default device
// (DefaultDevice.h): its content as written in the strings.xml of the values
// folder that device picks among those defining it (res/values when that
// does, else values-mdpi-v4 before values-zh-rCN, ...); nullopt when no
// strings.xml defines it.
std::optional<Text> shownStringResource(const ResourceIndex& resources, TextView name);

// A strings.xml file for a new name: the label's string, when the file
// defines it, gets `newName` as its whole content, escaped so that the
// resource compiler reads exactly that name; the old name (that string's old
// content as written, else `fallbackOldName`) is replaced inside the
// character data of every other element. The names are values, not texts
// (ResourceTextEscapes.h). Tags, attributes and resource
// names never change. Returns whether the file defines the label's string.
bool renameInStrings(Text& strings, const std::optional<Text>& labelString, TextView fallbackOldName,
                     TextView newName);

// The manifest for a new name: a literal label of <application> becomes
// `newName` (escaped as an attribute); inside every other literal
// android:label the old name is replaced. Resource references, class names, actions, authorities and all
// other attributes stay as they are.
void renameInManifestLabels(Text& manifest, TextView oldName, TextView newName);

}  // namespace pendrok
