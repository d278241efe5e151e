/*
 * Turns plain key presses on an attached scroll bar into slider actions by means of an event
 * filter, which sees each key before the bar does.
 */
#include "ui/main_window/scroll_bar_keys.h"

#include <QKeyEvent>
#include <QScrollBar>

namespace ui {

void ScrollBarKeys::Attach(QScrollBar* bar) {
  bar->installEventFilter(this);
}

bool ScrollBarKeys::eventFilter(QObject* watched, QEvent* event) {
  auto* bar = qobject_cast<QScrollBar*>(watched);
  if (!bar || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Arrows on the numeric keypad carry KeypadModifier, so that flag alone is let through; with
  // Shift, Ctrl or Alt the key goes on to the bar.
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
  switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      action = QAbstractSlider::SliderSingleStepSub;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      action = QAbstractSlider::SliderSingleStepAdd;
      break;
    case Qt::Key_PageUp:
      action = QAbstractSlider::SliderPageStepSub;
      break;
    case Qt::Key_PageDown:
      action = QAbstractSlider::SliderPageStepAdd;
      break;
    case Qt::Key_Home:
      action = QAbstractSlider::SliderToMinimum;
      break;
    case Qt::Key_End:
      action = QAbstractSlider::SliderToMaximum;
      break;
    default:
      return false;
  }
  // The action uses the bar's own step sizes and stops at its range; returning true then keeps the
  // bar from handling the same key a second time.
  bar->triggerAction(action);
  return true;
}

}  // namespace ui
