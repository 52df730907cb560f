/*
 * Finds the design among the module's resources and returns a view straight into the loaded image,
 * without copying it.
 */
#include "ui/win32/DesignResource.h"

#include "ui/DesignData.h"

namespace pendrok::ui::win32 {

namespace {
const WORD kChinesePrc = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);  // 2052
}

BytesView designResource(HMODULE module) {
  const wchar_t* name = MAKEINTRESOURCEW(kDesignResourceId);
  HRSRC found = FindResourceExW(module, RT_RCDATA, name, kChinesePrc);
  // When that exact language is absent, the system's own language search picks an entry.
  if (!found) found = FindResourceW(module, name, RT_RCDATA);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return {};
  return BytesView(static_cast<const char*>(bytes), SizeofResource(module, found));
}

}  // namespace pendrok::ui::win32
