/*
 * Finds a picture in an unpacked project's res folder and loads it in one fixed pixel format, so
 * that pictures stored differently can be compared.
 */
#include "tests/cli/ProjectPictures.h"

#include <QString>

#include "tests/cli/CliProgram.h"

namespace pendrok::cli_test {

namespace fs = std::filesystem;

QImage imageAt(const fs::path& path) {
  QImage image(QString::fromStdString(utf8Path(path)));
  return image.convertToFormat(QImage::Format_RGB32);
}

fs::path pictureIn(const fs::path& project, const std::string& density, const std::string& name) {
  const fs::path plain = project / "res" / ("drawable-" + density) / name;
  // The -v4 path is returned unchecked.
  return fs::exists(plain) ? plain : project / "res" / ("drawable-" + density + "-v4") / name;
}

}  // namespace pendrok::cli_test
