// What the tool set asks of every view's presenter: each record the loop takes, and closing
// with the program.
#pragma once

namespace ui {

class ToolPresenter {
 public:
  virtual ~ToolPresenter() = default;
  virtual void RecordTaken() = 0;
  virtual void Close() = 0;
};

}  // namespace ui
