// The changes the fault tests make: what the operator types or picks, the
// button, the project file the change writes, and the log lines of a failed
// and of a successful attempt.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "platform/Text.h"
#include "tests/road/RoadForm.h"
#include "tests/support/LogPattern.h"
#include "tests/support/TestSupport.h"

namespace pendrok::road {

inline const char kAutoUpdateIni[] = "assets/updatebase/ini/autoupdate.ini";
inline const char kConstantClass[] = "smali/com/nd/commplatform/constant/Constant.smali";
inline const char kCreatorClass[] = "smali/com/lh/cn/NdlhAPICreator.smali";
inline const char kLoginVideo[] = "assets/sound/video/login.mp4";

// One change as the operator makes it: what is typed or picked, and the button.
struct Change {
  const char* name;
  std::function<void(RoadForm&, const std::filesystem::path& work)> prepare;
  const char16_t* button;
  const char* target;  // the project file or directory the change writes
  Text failed;         // the log after a failed attempt; "…" stands for a cause (test::matchesLog)
  int failureLines;
  Text succeeded;      // the log after the same change goes through
  bool errorBox = false;  // the failure shows the box "读取文件出错" as well
};

inline void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

inline const Change kHotUpdate{"HotUpdateServer",
                        [](RoadForm& road, const std::filesystem::path&) {
                          road.type(u"编辑框EX_热更ip", u"fault.example.cn");
                          road.type(u"编辑框EX_端口", u"9100");
                        },
                        u"按钮EX_热更修改",
                        kAutoUpdateIni,
                        u"\r\n热更ip修改失败：…\r\n\r\n热更端口修改失败：…\r\n",
                        2,
                        u"\r\n热更ip修改成功\r\n\r\n热更端口修改成功\r\n"};

inline const Change kRegistration{"RegistrationAddress",
                           [](RoadForm& road, const std::filesystem::path&) {
                             road.type(u"编辑框EX_注册地址", u"https://register.fault-example.cn/a-longer-path");
                           },
                           u"按钮EX_注册地址修改",
                           kConstantClass,
                           u"\r\n注册地址修改失败：…\r\n",
                           1,
                           u"\r\n注册地址修改成功\r\n"};

inline const Change kSdkDomain{"SdkDomain",
                        [](RoadForm& road, const std::filesystem::path&) { road.type(u"编辑框EX_SDK域名", u"sdk.fault-example.cn"); },
                        u"按钮EX_SDK域名修改",
                        kCreatorClass,
                        u"\r\nSDK域名修改失败：…\r\n",
                        1,
                        u"\r\nSDK域名修改成功\r\n"};

// The class is opened for reading and writing at once: one that cannot be
// written is refused as it is opened: the failure's line, and the error box.
inline Change refusedAtOpen(Change change) {
  change.errorBox = true;
  return change;
}

inline const Change kLoginVideoChange{"LoginVideo",
                               [](RoadForm& road, const std::filesystem::path& work) {
                                 const std::filesystem::path video = work / "new-login.mp4";
                                 test::writeRaw(video, std::string(64 * 1024, 'v'));
                                 road.pick(u"按钮EX_背景视频选择", test::textPath(video));
                               },
                               u"按钮EX_背景视频修改",
                               kLoginVideo,
                               u"\r\n修改背景视频失败：…\r\n",
                               1,
                               u"\r\n修改背景视频成功\r\n"};

}  // namespace pendrok::road
