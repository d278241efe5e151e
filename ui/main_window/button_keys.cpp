/*
 * Filters the key presses of attached push buttons so that Enter clicks them.
 */
#include "ui/main_window/button_keys.h"

#include <QKeyEvent>
#include <QPushButton>

namespace ui {

void ButtonKeys::Attach(QPushButton* button) {
  button->installEventFilter(this);
}

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QPushButton*>(watched);
  if (!button || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  // The keypad's Enter carries KeypadModifier, so that one is allowed; with Ctrl, Shift or Alt the
  // key goes on to the button.
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  if (!key->isAutoRepeat()) button->click();
  // Consumes the repeats of a held key too, so they do not reach the button.
  return true;
}

}  // namespace ui
