/*
 * Takes records from the card on a worker thread, so that the caller's thread stays free
 * meanwhile. Run waits until mode_ leaves Idle, copies the settings, works the card without the
 * lock and puts the result back under it; Look hands that state to the caller. mutex_ guards the
 * shared fields, while stop_ is atomic because a take watches it unlocked. Abort and the
 * destructor call the card themselves once no take is running.
 */
#include "tools/server/acquirer.h"

#include <unistd.h>

#include "errors/runtime_error.h"

namespace server {

Acquirer::Acquirer(session::Session& card, int wake)
    : card_(card), wake_(wake), settings_(card.Settings()) {
  thread_ = std::jthread([this](std::stop_token done) { Run(done); });
}

Acquirer::~Acquirer() {
  // The flag ends a take and the stop request ends the wait in Run; the join comes before Stop, so
  // two threads do not use the card at once.
  stop_.store(true);
  thread_.request_stop();
  changed_.notify_all();
  thread_.join();
  try {
    card_.Stop();
  } catch (const errors::RuntimeError&) {
    // The card is gone: nothing is left to make idle.
  }
}

void Acquirer::Wake() {
  const std::uint64_t one = 1;
  if (::write(wake_, &one, sizeof one) < 0) {
    // The counter is full: the protocol thread is woken already.
  }
}

void Acquirer::Run(std::stop_token done) {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, done, [this] { return mode_ != Mode::Idle; });
    if (done.stop_requested()) return;
    // A copy: settings changed during this take count from the next one.
    const session::CardSettings settings = settings_;
    taking_ = true;
    armed_ = settings.trigger != session::CardSettings::Trigger::Free;
    seen_ |= static_cast<std::uint16_t>(kTakingBit | (armed_ ? kArmedBit : 0));
    lock.unlock();
    Wake();
    std::optional<session::Record> record;
    std::optional<std::string> failure;
    try {
      card_.Apply(settings);
      record = card_.Take(stop_);
      if (!record) card_.Stop();  // aborted: the card leaves its wait
    } catch (const errors::RuntimeError& error) {
      failure = errors::WithFinalPeriod(error.what());
      try {
        card_.Stop();
      } catch (const errors::RuntimeError&) {
      }
    }
    lock.lock();
    taking_ = armed_ = false;
    if (record) {
      last_ = std::make_shared<const session::Record>(std::move(*record));
      ++records_;
    }
    if (failure) failure_ = failure;
    // Only Continuous after a good record goes round again without a new request.
    if (mode_ == Mode::Single || failure || !record) mode_ = Mode::Idle;
    lock.unlock();
    Wake();
    lock.lock();
  }
}

Acquirer::State Acquirer::Look() {
  std::lock_guard lock(mutex_);
  State state{mode_, taking_, armed_, seen_, records_, last_, failure_};
  seen_ = 0;
  failure_.reset();
  return state;
}

void Acquirer::SetSettings(const session::CardSettings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
}

session::CardSettings Acquirer::Settings() {
  std::lock_guard lock(mutex_);
  return settings_;
}

bool Acquirer::Single() {
  std::lock_guard lock(mutex_);
  if (mode_ != Mode::Idle) return false;
  mode_ = Mode::Single;
  changed_.notify_all();
  return true;
}

void Acquirer::Continuous(bool on) {
  std::lock_guard lock(mutex_);
  if (on) {
    mode_ = Mode::Continuous;
    changed_.notify_all();
  } else if (mode_ == Mode::Continuous) {
    // The record in progress still comes in.
    mode_ = taking_ ? Mode::Single : Mode::Idle;
  }
}

void Acquirer::Abort() {
  std::unique_lock lock(mutex_);
  mode_ = Mode::Idle;
  if (taking_) {
    stop_.store(true);
    // The take ends within a few milliseconds of the flag.
    while (taking_) {
      // Run needs the lock to clear taking_, so it is let go while sleeping.
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.lock();
    }
    // Lowered only once the take has ended; left raised, it would abort the next one too.
    stop_.store(false);
  } else {
    try {
      card_.Stop();
    } catch (const errors::RuntimeError& error) {
      failure_ = errors::WithFinalPeriod(error.what());
    }
  }
}

bool Acquirer::Pending() {
  std::lock_guard lock(mutex_);
  return mode_ == Mode::Single;
}

}  // namespace server

namespace server {

bool Acquirer::RunsContinuously() {
  std::lock_guard lock(mutex_);
  return mode_ == Mode::Continuous;
}

}  // namespace server
