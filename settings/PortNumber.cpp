#include "settings/PortNumber.h"

namespace pendrok {

bool isValidPort(TextView port) {
  if (port.empty() || port.size() > 5) return false;
  long value = 0;
  for (const char16_t unit : port) {
    if (unit < u'0' || unit > u'9') return false;
    value = value * 10 + (unit - u'0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace pendrok
