// A tool window of one type behind its entry of the chart's menu: the ToolWindow that makes,
// places, shows and hides it, and the window itself with its type, for its presenter.
#pragma once

#include <QAction>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

#include "ui/tool_frame/tool_window.h"

namespace ui {

template <class View>
class ToolView {
 public:
  // `make` makes the window the first time the entry is checked.
  ToolView(QWidget& mainWindow, const QString& entry,
           std::function<std::unique_ptr<View>(QWidget& mainWindow)> make)
      : tool_(new ToolWindow(mainWindow, entry, [this, make = std::move(make)](QWidget& main) {
          std::unique_ptr<View> made = make(main);
          view_ = made.get();
          return std::unique_ptr<QWidget>(std::move(made));
        })) {}
  ToolView(const ToolView&) = delete;
  ToolView& operator=(const ToolView&) = delete;

  // The checkable entry: checked while the window shows.
  QAction* Entry() const { return tool_->Action(); }
  // The window, once the entry first made it.
  View* Window() const { return view_; }
  bool Shown() const { return tool_->Shown(); }
  void Close() const { tool_->Close(); }
  // For its ShownChanged signal.
  ToolWindow& Tool() const { return *tool_; }

 private:
  ToolWindow* tool_;  // a child of the main window
  View* view_ = nullptr;
};

}  // namespace ui
