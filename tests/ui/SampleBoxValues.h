// What the form's boxes hold once the sample client's settings are read, and a
// path longer than any box: what both kits' windows are checked against.
#pragma once

#include <string_view>

#include "tests/fixtures/SampleClient.h"

namespace pendrok::test {

struct BoxValue {
  std::u16string_view box;  // the edit box's design name
  std::string_view value;   // UTF-8
};

inline constexpr BoxValue kSampleBoxValues[] = {
    {u"编辑框EX_app名称", sample_client::kAppName},
    {u"编辑框EX_包名", sample_client::kPackageName},
    {u"编辑框EX_热更ip", sample_client::kServer1},
    {u"编辑框EX_端口", sample_client::kPort1},
    {u"编辑框EX_备用IP", sample_client::kDefaultServerIp},
    {u"编辑框EX_补丁地址", sample_client::kResAddress},
    {u"编辑框EX_备用地址", sample_client::kResDefaultAddress},
    {u"编辑框EX_SDK域名", sample_client::kSdkDomain},
    {u"编辑框EX_注册地址", sample_client::kRegistrationAddress},
    {u"编辑框EX_版本号", "1.0.5"},
};

// A login video chosen deep in an operator's folders: wider than its box.
inline constexpr std::u16string_view kLongVideoPath =
    u"C:\\Users\\运营\\Documents\\出包素材\\2027-01 新区开服\\登录视频\\login-video-1280x720.mp4";

}  // namespace pendrok::test
