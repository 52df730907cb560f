/*
 * Checks the Qt file dialog in three steps: how a filter is written for Qt, how a dialog is
 * configured, and what a full pick returns. The first two look at results directly. The last opens
 * a real modal dialog, which a timer queued beforehand answers from inside the dialog's own event
 * loop.
 */
#include "ui/qt/QtFileDialog.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "tests/support/TestSupport.h"
#include "tests/ui/QtTestApplication.h"
#include "ui/qt/QtText.h"
#include "ui/qt/QtUiKit.h"

namespace pendrok::ui {
namespace {

struct NameFilterCase {
  const char16_t* display;
  const char16_t* pattern;
  const char16_t* shown;
};

// A display text that already ends in its patterns keeps its form, and only ';' becomes a space;
// otherwise the patterns are added in parentheses. So "Pictures" with "*.png;*.jpg" becomes
// "Pictures (*.png *.jpg)".
TEST(QtNameFilter, ShowsEachFilterAsQtListsIt) {
  const NameFilterCase cases[] = {
      {u"apk文件(*.apk)", u"*.apk", u"apk文件(*.apk)"},
      {u"png(*.png)", u"*.png", u"png(*.png)"},
      {u"Pictures", u"*.png;*.jpg", u"Pictures (*.png *.jpg)"},
      {u"Pictures(*.png;*.jpg)", u"*.png;*.jpg", u"Pictures(*.png *.jpg)"},
      {u"apk文件", u"*.apk", u"apk文件 (*.apk)"},
  };
  for (const NameFilterCase& c : cases) {
    EXPECT_EQ(qtNameFilter(FileFilter{c.display, c.pattern}), toQString(c.shown)) << test::utf8(c.display);
  }
}

TEST(QtFileDialogSetup, AcceptsOnlyOneExistingFileWithTheGivenTitleFiltersAndExtension) {
  test::qtApplication();
  test::TempDir directory;
  QFileDialog dialog;
  configureOpenDialog(dialog, u"选择apk", u"", {{u"apk文件(*.apk)", u"*.apk"}}, directory.text(), u"apk");
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("选择apk"));
  EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("apk文件(*.apk)")});
  EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("apk文件(*.apk)"));
  EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("apk"));
  EXPECT_EQ(toText(dialog.directory().absolutePath()), directory.text());
}

// Answers the next modal file dialog: chooses `path`, or cancels when empty.
void answerNextDialog(const QString& path) {
  QTimer::singleShot(0, [path] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    if (path.isEmpty()) {
      dialog->reject();
    } else {
      dialog->selectFile(path);
      // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the file
      // dialog's own version still runs.
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog checks the file exists
    }
  });
}

TEST(QtFileDialogPick, GivesTheChosenFilesFullPathOrEmptyTextWhenCancelled) {
  test::qtApplication();
  test::TempDir directory;
  // The file must really exist, because the dialog accepts existing files only.
  test::writeRaw(directory.path() / "client.apk", "PK");
  QtUiKit kit(QtUiKit::Options{.runModalLoop = false});
  QtFileDialog dialog(kit);
  std::vector<FileFilter> filters{{u"apk文件(*.apk)", u"*.apk"}};

  answerNextDialog(toQString(directory.file("client.apk")));
  EXPECT_EQ(dialog.pickFile(u"选择apk", u"", filters, directory.text(), u"apk"), directory.file("client.apk"));

  answerNextDialog(QString());
  EXPECT_EQ(dialog.pickFile(u"选择apk", u"", filters, directory.text(), u"apk"), u"");
}

}  // namespace
}  // namespace pendrok::ui
