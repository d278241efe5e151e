// A view that follows every record, refreshed at most once every interval: a request within the
// interval is kept for its end (the newest record then), so the loop never waits on the view
// and the view always ends on the last record.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

namespace ui {

class RefreshThrottle : public QObject {
 public:
  RefreshThrottle(QObject* parent, int intervalMs, std::function<void()> refresh)
      : QObject(parent), intervalMs_(intervalMs), refresh_(std::move(refresh)) {
    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, [this] { Now(); });
  }

  // Refreshes now when the last refresh is an interval old (true), else once it is.
  bool Request() {
    if (due_.isActive()) return false;
    const qint64 age = since_.isValid() ? since_.elapsed() : intervalMs_;
    if (age >= intervalMs_) {
      Now();
      return true;
    }
    due_.start(static_cast<int>(intervalMs_ - age));
    return false;
  }
  // Refreshes at once (a new choice), whatever the time.
  void Now() {
    due_.stop();
    since_.start();
    refresh_();
  }
  // Whether a refresh is waiting for the interval's end.
  bool Waiting() const { return due_.isActive(); }

 private:
  int intervalMs_;
  std::function<void()> refresh_;
  QTimer due_;
  QElapsedTimer since_;
};

}  // namespace ui
