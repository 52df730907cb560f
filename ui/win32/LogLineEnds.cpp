#include "ui/win32/LogLineEnds.h"

namespace pendrok::ui::win32 {

Text withCrLfLineEnds(TextView appended, char16_t lastUnitBefore) {
  Text shown;
  shown.reserve(appended.size() + appended.size() / 8);
  char16_t previous = lastUnitBefore;
  for (char16_t unit : appended) {
    if (unit == u'\n') {
      if (previous != u'\r') shown += u'\r';
    } else if (previous == u'\r') {
      shown += u'\n';  // the CR before this unit was a lone one
    }
    shown += unit;
    previous = unit;
  }
  return shown;
}

}  // namespace pendrok::ui::win32
