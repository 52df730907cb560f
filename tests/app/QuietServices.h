// Form services for tests that build the form without the real program
// around it: no program directory, a shell that opens nothing, and a fixed
// keystore password.
#pragma once

#include "app/MainForm.h"

namespace pendrok::test {

inline FormServices quietServices() { return FormServices{[] { return Text(); }, [](const Text&) {}, u"password"}; }

}  // namespace pendrok::test
