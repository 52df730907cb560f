// The main window's controls as the operators' documentation lists them, in
// design order: the reference that the design data and the form are checked
// against.
#pragma once

#include <array>
#include <string_view>

#include "ui/DesignData.h"

namespace pendrok::test {

// One row of the reference: how a control must be named, built and placed once the window exists.
// The strings are views of literals, which live as long as the program, so a row owns nothing and
// the whole table can be constexpr. QtUiKitTest looks up the widget for a row by its name and
// compares it field by field, leaving out the window's own row.
struct ExpectedControl {
  // The key for lookups, so it must be unique and match the design to the letter, case included:
  // the label is 标签EX_热更IP, but the edit box beside it is 编辑框EX_热更ip.
  std::u16string_view name;
  // Decides which widget class the Qt test expects and where it looks for the caption, such as a
  // group box's title or a button's text.
  ui::ControlKind kind;
  // Empty for edit boxes and picture boxes. For the list it holds the column titles joined with
  // '|', so 变体|状态|秒|安装包或日志 stands for four columns.
  std::u16string_view caption;
  // The name of the control that directly holds this one, and empty only for the window itself.
  // The Qt test compares it with the parent widget's object name.
  std::u16string_view container;
  // Relative to the container, not to the window. 按钮EX_编译 has 95, 25 inside a group box at 10,
  // 570, so in window coordinates it starts at 105, 595.
  int left, top, width, height;
  // The state right after loading, before any code has switched the control on or off.
  bool disabled;
};

// The group boxes' names, used as the container of the rows inside them. Each must equal the name
// in that group box's own row, or the parent check fails for all its children.
inline constexpr std::u16string_view kStage1 = u"分组框EX_反编译";
inline constexpr std::u16string_view kStage2 = u"分组框EX_APK信息修改";
inline constexpr std::u16string_view kStage3 = u"分组框EX_编译签名";
// Container of the group boxes and of the log 编辑框EX_信息显示, which stands in no group box.
inline constexpr std::u16string_view kKitWindow = u"窗口EX_1";
inline constexpr std::u16string_view kStage4 = u"分组框EX_批量";

inline constexpr std::array<ExpectedControl, 65> kExpectedControls = {{
    {u"窗口EX_1", ui::ControlKind::Window, u"Pendrok V1.4  -ByYessel", u"", 613, 342, 1296, 650, false},
    {u"分组框EX_反编译", ui::ControlKind::GroupBox, u"1.反编译", kKitWindow, 10, 50, 428, 58, false},
    {u"编辑框EX_APK路径", ui::ControlKind::EditBox, u"", kStage1, 10, 24, 273, 21, true},
    {u"按钮EX_apk选择", ui::ControlKind::Button, u"选择", kStage1, 298, 23, 50, 23, false},
    {u"按钮EX_反编译", ui::ControlKind::Button, u"反编译", kStage1, 360, 23, 60, 23, true},
    {u"分组框EX_APK信息修改", ui::ControlKind::GroupBox, u"2.APK信息修改", kKitWindow, 10, 105, 428, 465, false},
    {u"标签EX_热更IP", ui::ControlKind::Label, u"热更 I P:", kStage2, 10, 60, 60, 20, false},
    {u"标签EX_APP名称", ui::ControlKind::Label, u"APP 名称:", kStage2, 10, 30, 60, 20, false},
    {u"标签EX_补丁地址", ui::ControlKind::Label, u"补丁地址:", kStage2, 10, 120, 60, 20, false},
    {u"标签EX_SDK域名", ui::ControlKind::Label, u"SDK 域名:", kStage2, 10, 180, 60, 20, false},
    {u"标签EX_注册地址", ui::ControlKind::Label, u"注册地址:", kStage2, 10, 210, 60, 20, false},
    {u"编辑框EX_app名称", ui::ControlKind::EditBox, u"", kStage2, 70, 29, 100, 21, false},
    {u"编辑框EX_热更ip", ui::ControlKind::EditBox, u"", kStage2, 70, 60, 215, 21, false},
    {u"标签EX_包名", ui::ControlKind::Label, u"包名:", kStage2, 176, 30, 35, 20, false},
    {u"标签EX_端口", ui::ControlKind::Label, u"端口:", kStage2, 291, 60, 35, 20, false},
    {u"编辑框EX_包名", ui::ControlKind::EditBox, u"", kStage2, 211, 30, 164, 21, false},
    {u"编辑框EX_端口", ui::ControlKind::EditBox, u"", kStage2, 326, 59, 49, 21, false},
    {u"编辑框EX_补丁地址", ui::ControlKind::EditBox, u"", kStage2, 70, 120, 305, 21, false},
    {u"编辑框EX_SDK域名", ui::ControlKind::EditBox, u"", kStage2, 70, 180, 305, 21, false},
    {u"编辑框EX_注册地址", ui::ControlKind::EditBox, u"", kStage2, 70, 210, 305, 21, false},
    {u"按钮EX_名称包名修改", ui::ControlKind::Button, u"改", kStage2, 380, 30, 40, 21, false},
    {u"按钮EX_热更修改", ui::ControlKind::Button, u"改", kStage2, 380, 60, 40, 21, false},
    {u"按钮EX_补丁地址修改", ui::ControlKind::Button, u"改", kStage2, 380, 120, 40, 21, false},
    {u"按钮EX_SDK域名修改", ui::ControlKind::Button, u"改", kStage2, 380, 180, 40, 21, false},
    {u"按钮EX_注册地址修改", ui::ControlKind::Button, u"改", kStage2, 380, 210, 40, 21, false},
    {u"标签EX_图标", ui::ControlKind::Label, u"图标:", kStage2, 10, 270, 35, 20, false},
    {u"标签EX_背景", ui::ControlKind::Label, u"背景:", kStage2, 220, 270, 35, 20, false},
    {u"图片框EX_图标", ui::ControlKind::PictureBox, u"", kStage2, 38, 300, 128, 128, false},
    {u"图片框EX_背景", ui::ControlKind::PictureBox, u"", kStage2, 248, 300, 128, 128, false},
    {u"按钮EX_背景选择", ui::ControlKind::Button, u"选择", kStage2, 380, 330, 40, 21, false},
    {u"按钮EX_背景修改", ui::ControlKind::Button, u"改", kStage2, 380, 375, 40, 21, false},
    {u"按钮EX_图标选择", ui::ControlKind::Button, u"选择", kStage2, 170, 330, 40, 21, false},
    {u"按钮EX_图标修改", ui::ControlKind::Button, u"改", kStage2, 170, 375, 40, 21, false},
    {u"标签EX_1", ui::ControlKind::Label, u"背景视频:", kStage2, 10, 435, 67, 21, false},
    {u"编辑框EX_背景视频", ui::ControlKind::EditBox, u"", kStage2, 67, 435, 255, 21, false},
    {u"按钮EX_背景视频选择", ui::ControlKind::Button, u"选择", kStage2, 327, 435, 40, 21, false},
    {u"按钮EX_背景视频修改", ui::ControlKind::Button, u"改", kStage2, 380, 435, 40, 21, false},
    {u"标签EX_中文提示1", ui::ControlKind::Label, u"推荐大小:128 X 128", kStage2, 44, 270, 118, 21, false},
    {u"标签EX_中文提示2", ui::ControlKind::Label, u"推荐大小:1280 X 720", kStage2, 253, 270, 135, 21, false},
    {u"标签EX_备用IP", ui::ControlKind::Label, u"备用 I P:", kStage2, 10, 90, 60, 20, false},
    {u"编辑框EX_备用IP", ui::ControlKind::EditBox, u"", kStage2, 70, 90, 305, 21, false},
    {u"按钮EX_备用IP", ui::ControlKind::Button, u"改", kStage2, 380, 90, 40, 21, false},
    {u"标签EX_备用地址", ui::ControlKind::Label, u"备用地址:", kStage2, 10, 150, 60, 20, false},
    {u"编辑框EX_备用地址", ui::ControlKind::EditBox, u"", kStage2, 70, 150, 305, 21, false},
    {u"按钮EX_备用地址", ui::ControlKind::Button, u"改", kStage2, 380, 150, 40, 21, false},
    {u"标签EX_版本号", ui::ControlKind::Label, u"版 本 号:", kStage2, 10, 240, 60, 20, false},
    {u"编辑框EX_版本号", ui::ControlKind::EditBox, u"", kStage2, 70, 240, 305, 21, false},
    {u"按钮EX_版本号", ui::ControlKind::Button, u"改", kStage2, 380, 240, 40, 21, false},
    {u"分组框EX_编译签名", ui::ControlKind::GroupBox, u"3.编译签名", kKitWindow, 10, 570, 428, 70, false},
    {u"按钮EX_编译", ui::ControlKind::Button, u"编译", kStage3, 15, 25, 60, 30, false},
    {u"按钮EX_签名", ui::ControlKind::Button, u"签名", kStage3, 85, 25, 60, 30, false},
    {u"按钮EX_直接生成", ui::ControlKind::Button, u"直接生成", kStage3, 155, 25, 80, 30, false},
    {u"标签EX_模式", ui::ControlKind::Label, u"未选择apk", kStage3, 245, 30, 175, 20, false},
    {u"编辑框EX_信息显示", ui::ControlKind::EditBox, u"", kKitWindow, 443, 30, 335, 610, false},
    {u"分组框EX_批量", ui::ControlKind::GroupBox, u"4.批量", kKitWindow, 784, 50, 502, 590, false},
    {u"按钮EX_批量变体文件", ui::ControlKind::Button, u"变体文件", kStage4, 10, 22, 70, 23, false},
    {u"按钮EX_批量变体目录", ui::ControlKind::Button, u"变体目录", kStage4, 86, 22, 70, 23, false},
    {u"编辑框EX_批量变体", ui::ControlKind::EditBox, u"", kStage4, 162, 23, 330, 21, true},
    {u"标签EX_批量输出", ui::ControlKind::Label, u"输出目录:", kStage4, 10, 56, 60, 20, false},
    {u"编辑框EX_批量输出", ui::ControlKind::EditBox, u"", kStage4, 72, 54, 290, 21, false},
    {u"按钮EX_批量输出选择", ui::ControlKind::Button, u"选择", kStage4, 370, 53, 50, 23, false},
    {u"标签EX_批量同时", ui::ControlKind::Label, u"同时:", kStage4, 10, 87, 40, 20, false},
    {u"编辑框EX_批量同时", ui::ControlKind::EditBox, u"", kStage4, 50, 85, 40, 21, false},
    {u"按钮EX_批量开始", ui::ControlKind::Button, u"开始批量", kStage4, 382, 83, 110, 27, false},
    {u"列表EX_批量", ui::ControlKind::List, u"变体|状态|秒|安装包或日志", kStage4, 10, 118, 482, 462, false},
}};

// Where a file dropped onto the window goes: picture boxes and single-line
// edit boxes take it themselves (a disabled one too); anywhere else it goes to
// the window.
struct DropTarget {
  // Must also be a name in kExpectedControls, since the Qt test finds the widget to drop onto
  // through the handles reported on loading.
  std::u16string_view onto;
  bool takesTheFile;  // the control itself gets the drop; else the window (0)
};

// Covers both outcomes, with the cases that are easy to get wrong: 编辑框EX_APK路径 takes the file
// although it is disabled, and 编辑框EX_信息显示 does not although it is an edit box, because it has many
// lines. The array takes its size from the rows, so a row can be added without changing a count.
inline constexpr DropTarget kDropTargets[] = {
    {u"图片框EX_图标", true},     {u"图片框EX_背景", true},      {u"编辑框EX_背景视频", true},
    {u"编辑框EX_热更ip", true},   {u"编辑框EX_APK路径", true},   {u"编辑框EX_信息显示", false},
    {u"按钮EX_签名", false},      {u"按钮EX_反编译", false},     {u"标签EX_图标", false},
    {u"分组框EX_编译签名", false},
};

}  // namespace pendrok::test
