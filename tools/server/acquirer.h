// The acquisition on a thread of its own, so that the socket stays answered while the card
// waits for a trigger: one record (INIT), records until told otherwise (INIT:CONT ON), or none
// (ABOR). The session is touched only by that thread while it takes a record.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "session/acquisition_session.h"

namespace server {

class Acquirer {
 public:
  // `wake` is written (8 bytes, an eventfd) whenever a record comes in, a take starts or ends,
  // or a take fails.
  Acquirer(session::Session& card, int wake);
  ~Acquirer();  // abandons a record in progress, leaves the card idle

  // What the protocol thread sees; every call takes the lock briefly.
  enum class Mode { Idle, Single, Continuous };
  struct State {
    Mode mode = Mode::Idle;
    bool taking = false;        // a take is in progress
    bool armed = false;         // ... and waits for a trigger
    std::uint16_t seen = 0;     // kTakingBit / kArmedBit raised since the last look
    std::uint64_t records = 0;  // records taken since the start
    std::shared_ptr<const session::Record> last;
    std::optional<std::string> failure;  // a take that threw, taken out by this look
  };
  static constexpr std::uint16_t kTakingBit = 1u << 4;  // STAT:OPER MEASuring
  static constexpr std::uint16_t kArmedBit = 1u << 5;   // STAT:OPER waiting for TRIGger
  State Look();

  // The settings the next take uses.
  void SetSettings(const session::CardSettings& settings);
  session::CardSettings Settings();

  // Starts one record; false when a take is already asked for (the mode stays).
  bool Single();
  void Continuous(bool on);
  // Ends any take at once; the card left idle.
  void Abort();
  // Whether a single record asked for is not yet in; whether INIT:CONT ON runs.
  bool Pending();
  bool RunsContinuously();

 private:
  void Run(std::stop_token done);
  void Wake();

  session::Session& card_;
  int wake_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  Mode mode_ = Mode::Idle;
  bool taking_ = false;
  bool armed_ = false;
  std::uint16_t seen_ = 0;
  std::uint64_t records_ = 0;
  std::shared_ptr<const session::Record> last_;
  std::optional<std::string> failure_;
  session::CardSettings settings_;
  std::atomic<bool> stop_{false};
  std::jthread thread_;
};

}  // namespace server
