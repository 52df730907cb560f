// Conversions between Pendrok's UTF-16 text and Qt strings (both UTF-16, so
// nothing is re-encoded).
#pragma once

#include <QString>

#include "platform/Text.h"

namespace pendrok::ui {

inline QString toQString(TextView text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline Text toText(const QString& text) { return text.toStdU16String(); }

}  // namespace pendrok::ui
