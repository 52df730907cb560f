// A UI kit that only records the text appended to its edit boxes. Appends may
// come from several threads; the record is guarded by one mutex.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "ui/UiKit.h"

namespace pendrok::test {

class RecordingUiKit : public ui::UiKit {
 public:
  struct Insert {
    ui::Handle editBox;
    Text text;
  };

  std::vector<Insert> inserts() const {
    std::lock_guard lock(mutex_);
    return inserts_;
  }
  // Everything appended to one box, joined.
  Text textOf(ui::Handle editBox) const {
    std::lock_guard lock(mutex_);
    Text all;
    for (const auto& insert : inserts_) {
      if (insert.editBox == editBox) all += insert.text;
    }
    return all;
  }

  void InsertText_EditBoxEx(ui::Handle editBox, const Text& text) override {
    std::lock_guard lock(mutex_);
    inserts_.push_back({editBox, text});
  }

  void CallInternalFunction_Ex(ui::EventSink*) override {}
  bool LoadControlEx(const ui::Bin&, const ui::CreationCallback&) override { return false; }
  Text GetAttribute_EditBoxEx(ui::Handle) override { return {}; }
  void SetAttribute_EditBoxEx(ui::Handle, const Text&) override {}
  void SetAttribute_PictureBoxEx(ui::Handle, const Bytes&) override {}
  void ControlSetDisabled(ui::Handle, bool) override {}
  void MsgBox_Ex(const Text&, const Text&, const Text&) override {}
  void SetRowCount_ListEx(ui::Handle, std::size_t) override {}
  void SetRow_ListEx(ui::Handle, std::size_t, const std::vector<Text>&) override {}

 private:
  mutable std::mutex mutex_;
  std::vector<Insert> inserts_;
};

}  // namespace pendrok::test
