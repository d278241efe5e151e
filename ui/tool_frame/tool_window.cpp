/*
 * Makes a tool window when its entry is first checked, then only shows and hides it. Event filters
 * on the window keep the entry in step and turn its Show and Hide into ShownChanged.
 */
#include "ui/tool_frame/tool_window.h"

#include <QEvent>

#include "ui/tool_frame/window_entry.h"
#include "ui/tool_frame/window_placement.h"

namespace ui {

ToolWindow::ToolWindow(QWidget& mainWindow, const QString& entry,
                       std::function<std::unique_ptr<QWidget>(QWidget&)> make)
    : QObject(&mainWindow), mainWindow_(mainWindow), action_(entry), make_(std::move(make)) {
  action_.setCheckable(true);
  connect(&action_, &QAction::toggled, this, [this](bool shown) {
    if (!shown) {
      if (window_) window_->hide();
      return;
    }
    if (!window_) {
      window_ = make_(mainWindow_);
      // First: its filter runs last, when the presenter has filled the window as it shows.
      KeepBeside(*window_, mainWindow_);
      new EntryFollowsWindow(action_, *window_);
      // Qt runs the filter installed last first, so ShownChanged reaches the presenter before the
      // window is placed.
      window_->installEventFilter(this);
    }
    window_->show();
    window_->raise();
  });
}

ToolWindow::~ToolWindow() {
  // window_ is destroyed after this body; with the filter still on, a Hide on the way out could
  // emit ShownChanged from a half-destroyed object.
  if (window_) window_->removeEventFilter(this);
}

void ToolWindow::Close() {
  if (window_) window_->close();
}

bool ToolWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_.get() &&
      (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    emit ShownChanged(event->type() == QEvent::Show);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ui
