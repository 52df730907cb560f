// Ownership of one kernel handle: closed when the owner goes away.
#pragma once

#include <windows.h>

#include <utility>

namespace pendrok::platform::win32 {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  // The source is left holding null, so just one owner closes the handle.
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return handle_; }
  // Win32 calls report failure in two ways, CreateFileW with INVALID_HANDLE_VALUE and CreateEventW
  // with null; neither may reach CloseHandle.
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

  // The old handle is closed before the new one is stored, so the argument must not be the handle
  // already owned.
  void reset(HANDLE handle = nullptr) {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }
  HANDLE release() { return std::exchange(handle_, nullptr); }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace pendrok::platform::win32
