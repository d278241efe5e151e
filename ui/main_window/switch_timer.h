// A timer switched on and off like the window framework's: switching on a running timer changes
// nothing (QTimer::start would restart its interval).
#pragma once

#include <QTimer>

namespace ui {

class SwitchTimer : public QTimer {
 public:
  SwitchTimer(QObject* parent, int intervalMs) : QTimer(parent) {
    setInterval(intervalMs);
    setTimerType(Qt::PreciseTimer);
  }
  void SwitchOn() {
    if (!isActive()) start();
  }
  void SwitchOff() { stop(); }
};

}  // namespace ui
