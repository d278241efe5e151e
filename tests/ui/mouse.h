// Mouse events delivered through the application, as the window system would deliver them.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace testing_support {

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// Press at `from`, move through the straight line to `to` in a few steps, release there.
inline void Drag(QWidget* widget, Qt::MouseButton button, QPoint from, QPoint to, int steps = 4) {
  SendMouse(widget, QEvent::MouseButtonPress, from, button, button);
  for (int i = 1; i <= steps; ++i) {
    SendMouse(widget, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, button);
  }
  SendMouse(widget, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

}  // namespace testing_support
