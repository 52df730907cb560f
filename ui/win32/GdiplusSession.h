// GDI+ for the life of the kit: started when made, shut down when destroyed.
// Every GDI+ object must be gone before the session ends. Window thread.
#pragma once

#include <windows.h>

#include <cstdint>

namespace pendrok::ui::win32 {

class GdiplusSession {
 public:
  GdiplusSession();
  ~GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;

  bool ready() const { return token_ != 0; }

 private:
  ULONG_PTR token_ = 0;
};

}  // namespace pendrok::ui::win32
