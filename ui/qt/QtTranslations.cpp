#include "ui/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace pendrok::ui {

QTranslator* installQtChineseTexts(QString* searched) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return nullptr;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (searched) *searched = folder;
  // Owned by the application: the texts stay installed for its whole life.
  auto* translator = new QTranslator(application);
  if (!translator->load(QLatin1String(kQtChineseCatalogue), folder)) {
    delete translator;
    return nullptr;
  }
  QCoreApplication::installTranslator(translator);
  return translator;
}

}  // namespace pendrok::ui
