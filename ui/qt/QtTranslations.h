// Qt's own texts (the file dialogs' buttons, labels and context menus, the
// standard buttons of message boxes) in Simplified Chinese, so that they speak
// the window's language.
#pragma once

#include <QString>
#include <QTranslator>

namespace pendrok::ui {

// Qt's Simplified Chinese catalogue: "qtbase_zh_CN" in Qt's translations folder.
inline constexpr char kQtChineseCatalogue[] = "qtbase_zh_CN";

// Installs Qt's Simplified Chinese texts into the running application (call it
// once, after the application object exists) and gives the installed texts,
// owned by the application. Null, with the folder looked in in `searched`, when
// the catalogue is not installed: Qt then speaks English.
QTranslator* installQtChineseTexts(QString* searched = nullptr);

}  // namespace pendrok::ui
