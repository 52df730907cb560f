/*
 * Two constant tables tie settings and changes to the main form through pointers to members, so
 * they hold no form object and the caller applies them to its own. The accessors return the tables
 * by reference, and boxOf indexes by the enum's value instead of searching. That shortcut is sound
 * because a compile-time check walks both tables and stops the build on a misplaced or incomplete
 * row.
 */
#include "app/SettingBindings.h"

namespace pendrok {

namespace {

// Too many rows do not compile, but a missing one does: std::array fills the tail with null
// members, and the null box then fails the check below.
constexpr std::array<SettingBinding, kSettingCount> kSettingBindings = {{
    {Setting::AppName, &MainForm::编辑框EX_app名称},
    {Setting::Version, &MainForm::编辑框EX_版本号},
    {Setting::PackageName, &MainForm::编辑框EX_包名},
    {Setting::HotUpdateIp, &MainForm::编辑框EX_热更ip},
    {Setting::Port, &MainForm::编辑框EX_端口},
    {Setting::BackupIp, &MainForm::编辑框EX_备用IP},
    {Setting::PatchAddress, &MainForm::编辑框EX_补丁地址},
    {Setting::BackupAddress, &MainForm::编辑框EX_备用地址},
    {Setting::RegistrationAddress, &MainForm::编辑框EX_注册地址},
    {Setting::SdkDomain, &MainForm::编辑框EX_SDK域名},
    {Setting::Icon, &MainForm::图片框EX_图标},
    {Setting::Background, &MainForm::图片框EX_背景},
    {Setting::LoginVideo, &MainForm::编辑框EX_背景视频},
}};

using enum SettingChange;
constexpr std::array<ChangeBinding, kSettingChangeCount> kChangeBindings = {{
    {Identity, &MainForm::按钮EX_名称包名修改, nullptr, nullptr},
    {HotUpdateServer, &MainForm::按钮EX_热更修改, nullptr, nullptr},
    {PatchAddress, &MainForm::按钮EX_补丁地址修改, nullptr, nullptr},
    {BackupIp, &MainForm::按钮EX_备用IP, nullptr, nullptr},
    {BackupAddress, &MainForm::按钮EX_备用地址, nullptr, nullptr},
    {Version, &MainForm::按钮EX_版本号, nullptr, nullptr},
    {SdkDomain, &MainForm::按钮EX_SDK域名修改, nullptr, nullptr},
    {RegistrationAddress, &MainForm::按钮EX_注册地址修改, nullptr, nullptr},
    {Icon, &MainForm::按钮EX_图标修改, &MainForm::按钮EX_图标选择, &MainForm::takeIcon},
    {Background, &MainForm::按钮EX_背景修改, &MainForm::按钮EX_背景选择,
     &MainForm::takeBackground},
    {LoginVideo, &MainForm::按钮EX_背景视频修改, &MainForm::按钮EX_背景视频选择,
     &MainForm::takeVideo},
}};

// Every setting has its box, in the settings table's order; every change its
// button in the changes' order, and a picker and a take
// operation exactly when it copies a file.
constexpr bool bindingsAreComplete() {
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    if (kSettingBindings[i].setting != static_cast<Setting>(i) || kSettingBindings[i].box == nullptr) return false;
  }
  for (std::size_t i = 0; i < kSettingChangeCount; ++i) {
    const ChangeBinding& binding = kChangeBindings[i];
    if (binding.change != static_cast<SettingChange>(i) || binding.button == nullptr) return false;
    const bool copiesFile = kindOf(binding.change) != SettingKind::Text;
    // Icon copies a file, so a null picker or a null take fails here; Version is typed text, so
    // either one being set fails.
    if ((binding.picker != nullptr) != copiesFile || (binding.take != nullptr) != copiesFile) return false;
  }
  return true;
}
static_assert(bindingsAreComplete(), "every setting needs its box, every change its button (and its file's picker)");

}  // namespace

const std::array<SettingBinding, kSettingCount>& settingBindings() { return kSettingBindings; }

// The index is unchecked: `setting` must be a real enumerator, below kSettingCount.
ui::Handle MainForm::*boxOf(Setting setting) { return kSettingBindings[static_cast<std::size_t>(setting)].box; }

const std::array<ChangeBinding, kSettingChangeCount>& changeBindings() { return kChangeBindings; }

}  // namespace pendrok
