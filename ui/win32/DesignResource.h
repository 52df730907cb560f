// The window design as the executable carries it: the RCDATA resource
// kDesignResourceId (500) in the language Chinese (PRC).
#pragma once

#include <windows.h>

#include "platform/Text.h"

namespace pendrok::ui::win32 {

// The resource's bytes, which live as long as the module is loaded; empty
// when the module has no such resource. `module` null is the program itself.
BytesView designResource(HMODULE module = nullptr);

}  // namespace pendrok::ui::win32
