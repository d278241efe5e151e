// Enter on a push button with the keyboard focus presses it, as Space does: operators tab to
// "START" or "Zapisz wyniki" and press Enter. Qt gives Enter to buttons only inside dialogs.
#pragma once

#include <QObject>

class QPushButton;

namespace ui {

class ButtonKeys : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Routes `button`'s key presses through this object; the object must outlive the button's use.
  void Attach(QPushButton* button);

 protected:
  // Return and the keypad's Enter click the button once per key press; a held key's repeats
  // do nothing. Every other key goes on to the button as before.
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ui
