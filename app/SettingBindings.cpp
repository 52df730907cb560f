#include "app/SettingBindings.h"

namespace pendrok {

const std::array<SettingBinding, kSettingCount>& settingBindings() {
  static const std::array<SettingBinding, kSettingCount> bindings = {{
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
  return bindings;
}

ui::Handle MainForm::*boxOf(Setting setting) { return settingBindings()[static_cast<std::size_t>(setting)].box; }

const std::array<ChangeBinding, kSettingChangeCount>& changeBindings() {
  using enum SettingChange;
  static const std::array<ChangeBinding, kSettingChangeCount> bindings = {{
      {Identity, &MainForm::按钮EX_名称包名修改, &MainForm::changeAppNameAndPackage, nullptr},
      {HotUpdateServer, &MainForm::按钮EX_热更修改, &MainForm::changeHotUpdateServer, nullptr},
      {PatchAddress, &MainForm::按钮EX_补丁地址修改, &MainForm::changePatchAddress, nullptr},
      {BackupIp, &MainForm::按钮EX_备用IP, &MainForm::changeBackupIp, nullptr},
      {BackupAddress, &MainForm::按钮EX_备用地址, &MainForm::changeBackupAddress, nullptr},
      {Version, &MainForm::按钮EX_版本号, &MainForm::changeVersion, nullptr},
      {SdkDomain, &MainForm::按钮EX_SDK域名修改, &MainForm::changeSdkDomain, nullptr},
      {RegistrationAddress, &MainForm::按钮EX_注册地址修改, &MainForm::changeRegistrationAddress, nullptr},
      {Icon, &MainForm::按钮EX_图标修改, &MainForm::changeIcon, &MainForm::按钮EX_图标选择},
      {Background, &MainForm::按钮EX_背景修改, &MainForm::changeBackground, &MainForm::按钮EX_背景选择},
      {LoginVideo, &MainForm::按钮EX_背景视频修改, &MainForm::changeLoginVideo, &MainForm::按钮EX_背景视频选择},
  }};
  return bindings;
}

}  // namespace pendrok
