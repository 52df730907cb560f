// The places of a manifest that name a class Android resolves against the
// manifest's package, how it resolves such a name, and how it splits a
// provider's authorities. Both edits of a manifest (its text in an unpacked
// project, its binary form in a package) read them here: before the package
// changes, every relative class name is made whole with the old package, so
// that it still names the class the code holds.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Text.h"
#include "package/BinaryXml.h"

namespace pendrok {

namespace android_attr {
constexpr std::uint32_t kManageSpaceActivity = 0x01010004;
constexpr std::uint32_t kParentActivityName = 0x010103a7;
constexpr std::uint32_t kZygotePreloadName = 0x0101059d;
constexpr std::uint32_t kValue = 0x01010024;  // a meta-data's value
}  // namespace android_attr

// An attribute of the android namespace that names a class, on one element.
struct ClassNameAttribute {
  const char16_t* element;  // "activity"
  std::uint32_t id;         // its resource id in a binary manifest
  const char16_t* name;     // "targetActivity", without the "android:" prefix
};

// The names of <application> (and its backupAgent, manageSpaceActivity,
// appComponentFactory and zygotePreloadName), of every activity, alias,
// service, receiver, provider and instrumentation, an alias's
// targetActivity and an activity's or alias's parentActivityName.
inline constexpr ClassNameAttribute kClassNameAttributes[] = {
    {u"application", android_attr::kName, u"name"},
    {u"application", android_attr::kBackupAgent, u"backupAgent"},
    {u"application", android_attr::kManageSpaceActivity, u"manageSpaceActivity"},
    {u"application", android_attr::kAppComponentFactory, u"appComponentFactory"},
    {u"application", android_attr::kZygotePreloadName, u"zygotePreloadName"},
    {u"activity", android_attr::kName, u"name"},
    {u"activity", android_attr::kParentActivityName, u"parentActivityName"},
    {u"activity-alias", android_attr::kName, u"name"},
    {u"activity-alias", android_attr::kTargetActivity, u"targetActivity"},
    {u"activity-alias", android_attr::kParentActivityName, u"parentActivityName"},
    {u"service", android_attr::kName, u"name"},
    {u"receiver", android_attr::kName, u"name"},
    {u"provider", android_attr::kName, u"name"},
    {u"instrumentation", android_attr::kName, u"name"},
};

// The row of `element`'s attribute `attribute` ("android:name" as a text
// manifest spells it); nullptr when it names no class.
const ClassNameAttribute* classNameAttribute(TextView element, TextView attribute);

// The support library's meta-data naming an activity's parent: its
// android:value is a class name, resolved against the package only when it
// begins with a dot.
inline constexpr char16_t kParentActivityMetaData[] = u"android.support.PARENT_ACTIVITY";

// The class `name` stands for in a manifest of package `package`: one that
// begins with a dot, or holds none ("Unlock", as older builds left them), is
// relative to the package; `name` itself when it is already whole, a
// reference ("@string/…") or empty.
Text wholeClassName(TextView name, TextView package);

// The authorities of a provider's ';'-separated list, as Android splits it:
// each part as written, empty ones included, so that joining the parts with
// ';' gives the list again.
std::vector<TextView> splitAuthorities(TextView list);

}  // namespace pendrok
