#include "ui/win32/OpenFileRequest.h"

#include <algorithm>

#include "platform/win32/WideText.h"

namespace pendrok::ui::win32 {

namespace {

// Room for the longest path Windows knows.
constexpr std::size_t kPathCapacity = 32768;

std::wstring wideString(const Text& text) { return std::wstring(text.begin(), text.end()); }

const wchar_t* orNull(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

OpenFileRequest::OpenFileRequest(HWND owner, const Text& title, const Text& initialFile,
                                 const std::vector<FileFilter>& filters, const Text& initialDirectory,
                                 const Text& defaultExtension)
    : title_(wideString(title)),
      initialDirectory_(wideString(initialDirectory)),
      defaultExtension_(wideString(defaultExtension)),
      path_(kPathCapacity, L'\0') {
  for (const FileFilter& filter : filters) {
    filter_ += wideString(filter.displayName);
    filter_ += L'\0';
    filter_ += wideString(filter.pattern);
    filter_ += L'\0';
  }
  if (!filter_.empty()) filter_ += L'\0';
  std::copy_n(initialFile.begin(), std::min(initialFile.size(), kPathCapacity - 1), path_.begin());

  dialog_.lStructSize = sizeof dialog_;
  dialog_.hwndOwner = owner;
  dialog_.lpstrFilter = orNull(filter_);
  dialog_.nFilterIndex = 1;
  dialog_.lpstrFile = path_.data();
  dialog_.nMaxFile = static_cast<DWORD>(path_.size());
  dialog_.lpstrInitialDir = orNull(initialDirectory_);
  dialog_.lpstrTitle = orNull(title_);
  dialog_.Flags = kFlags;
  dialog_.lpstrDefExt = orNull(defaultExtension_);
}

Text OpenFileRequest::chosenPath() const { return platform::win32::fromWide(path_.data()); }

std::vector<Text> OpenFileRequest::chosenPaths() const {
  std::vector<Text> parts;
  for (const wchar_t* part = path_.data(); *part && part < path_.data() + path_.size(); part += wcslen(part) + 1) {
    parts.push_back(platform::win32::fromWide(part));
  }
  if (parts.size() <= 1) return parts;
  Text folder = parts.front();
  if (folder.back() != u'\\') folder += u'\\';
  std::vector<Text> paths;
  for (std::size_t i = 1; i < parts.size(); ++i) paths.push_back(folder + parts[i]);
  return paths;
}

}  // namespace pendrok::ui::win32
