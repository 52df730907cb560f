// The pictures of an unpacked project, for comparing them with the ones a
// change copied in.
#pragma once

#include <QImage>

#include <filesystem>
#include <string>

namespace pendrok::cli_test {

// The icon's densities, each a folder drawable-<density>.
inline constexpr const char* kDensities[] = {"ldpi", "mdpi", "hdpi", "xhdpi", "xxhdpi", "xxxhdpi"};

// The picture's pixels as RGB32 (a null image when it cannot be read).
QImage imageAt(const std::filesystem::path& path);

// A picture of an unpacked project: in drawable-<density>, or in
// drawable-<density>-v4 once apktool's default packer has repacked it.
std::filesystem::path pictureIn(const std::filesystem::path& project, const std::string& density,
                                const std::string& name);

}  // namespace pendrok::cli_test
