/*
 * Runs Qt's modal file dialogs over the kit's window and turns the chosen paths into Text. Each
 * pick method first checks that it is on the application's thread, then sets up a fresh dialog,
 * runs it and returns an empty result unless the operator accepts. The two file pickers share
 * configureOpenDialog, which builds its filter list with qtNameFilter.
 */
#include "ui/qt/QtFileDialog.h"

#include <QCoreApplication>
#include <QThread>

#include "ui/qt/QtText.h"
#include "ui/qt/QtUiKit.h"

namespace pendrok::ui {

QString qtNameFilter(const FileFilter& filter) {
  QString display = toQString(filter.displayName);
  QString pattern = toQString(filter.pattern);
  // Windows separates patterns with ';', Qt with blanks.
  QString patterns = QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' '));
  // Built with the original ';' because that is how a display name would repeat the pattern.
  // "Images (*.png;*.jpg)" loses its last 13 characters and ends as "Images (*.png *.jpg)"; a
  // plain "Images" gets a blank added and gives the same result.
  QString shownPattern = QLatin1Char('(') + pattern + QLatin1Char(')');
  QString base = display.endsWith(shownPattern) ? display.chopped(shownPattern.size())
                                                : display + QLatin1Char(' ');
  return base + QLatin1Char('(') + patterns + QLatin1Char(')');
}

void configureOpenDialog(QFileDialog& dialog, const Text& title, const Text& initialFile,
                         const std::vector<FileFilter>& filters, const Text& initialDirectory,
                         const Text& defaultExtension) {
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (!title.empty()) dialog.setWindowTitle(toQString(title));
  QStringList nameFilters;
  for (const FileFilter& filter : filters) nameFilters << qtNameFilter(filter);
  if (!nameFilters.isEmpty()) dialog.setNameFilters(nameFilters);
  if (!initialDirectory.empty()) dialog.setDirectory(toQString(initialDirectory));
  // Follows setDirectory so that a file name without a path is taken relative to that folder.
  if (!initialFile.empty()) dialog.selectFile(toQString(initialFile));
  if (!defaultExtension.empty()) dialog.setDefaultSuffix(toQString(defaultExtension));
}

Text QtFileDialog::pickFile(const Text& title, const Text& initialFile,
                            const std::vector<FileFilter>& filters, const Text& initialDirectory,
                            const Text& defaultExtension) {
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) return {};
  QFileDialog dialog(kit_.window());
  configureOpenDialog(dialog, title, initialFile, filters, initialDirectory, defaultExtension);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return toText(dialog.selectedFiles().constFirst());
}

std::vector<Text> QtFileDialog::pickFiles(const Text& title, const std::vector<FileFilter>& filters) {
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) return {};
  QFileDialog dialog(kit_.window());
  configureOpenDialog(dialog, title, {}, filters, {}, {});
  // Replaces the single-file mode that configureOpenDialog has just set, so it has to come after
  // that call.
  dialog.setFileMode(QFileDialog::ExistingFiles);
  std::vector<Text> chosen;
  if (dialog.exec() != QDialog::Accepted) return chosen;
  for (const QString& file : dialog.selectedFiles()) chosen.push_back(toText(file));
  return chosen;
}

Text QtFileDialog::pickFolder(const Text& title) {
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) return {};
  QFileDialog dialog(kit_.window());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::Directory);
  // Qt honours ShowDirsOnly only in Directory mode, which the line above selects.
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (!title.empty()) dialog.setWindowTitle(toQString(title));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return toText(dialog.selectedFiles().constFirst());
}

}  // namespace pendrok::ui
