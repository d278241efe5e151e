// A checkable menu entry that follows a tool window, as a dock's toggleViewAction does: checked
// while the window shows, unchecked when it hides or is closed by its own button.
#pragma once

#include <QAction>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace ui {

class EntryFollowsWindow : public QObject {
 public:
  // Lives as long as the window, whose child it is.
  EntryFollowsWindow(QAction& entry, QWidget& window) : QObject(&window), entry_(entry) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide || event->type() == QEvent::Show) {
      const QSignalBlocker quiet(&entry_);  // following, not asking the window to show or hide
      entry_.setChecked(event->type() == QEvent::Show);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QAction& entry_;
};

}  // namespace ui
