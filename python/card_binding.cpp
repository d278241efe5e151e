// The card behind the module's Card: a headless acquisition session whose records are taken on
// a thread of its own, so that the caller waits with the GIL released and still hears Ctrl+C
// (the interpreter's signal handlers run only when its main thread checks for them).
#include "python/card_binding.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/record_settings.h"
#include "card/control_word.h"
#include "errors/runtime_error.h"
#include "python/records_binding.h"
#include "session/acquisition_session.h"

namespace py = pybind11;

namespace python_module {
namespace {

using Trigger = session::CardSettings::Trigger;

// How often a wait looks at the interpreter's signals and the timeout.
constexpr auto kSignalCheck = std::chrono::milliseconds(10);

const char* TriggerName(Trigger trigger) {
  switch (trigger) {
    case Trigger::Level:
      return "level";
    case Trigger::External:
      return "external";
    case Trigger::Both:
      return "both";
    case Trigger::Free:
      break;
  }
  return "free";
}

Trigger TriggerNamed(const std::string& name) {
  if (name == "level") return Trigger::Level;
  if (name == "external") return Trigger::External;
  if (name == "both") return Trigger::Both;
  if (name == "free") return Trigger::Free;
  throw py::value_error("unknown trigger '" + name + "'");
}

py::dict SettingsDict(const session::CardSettings& s) {
  py::dict d;
  d["rate_code"] = s.rateCode;
  d["length_code"] = s.lengthCode;
  d["trigger"] = TriggerName(s.trigger);
  d["level_channel"] = s.levelChannel;
  d["level_falling"] = s.levelFalling;
  d["external_falling"] = s.externalFalling;
  d["level"] = s.level;
  d["input_range"] = s.inputRange;
  d["x100"] = s.x100;
  d["show_trigger"] = s.showTrigger;
  return d;
}

session::CardSettings SettingsOf(const py::dict& d, session::CardSettings s) {
  s.rateCode = d["rate_code"].cast<int>();
  s.lengthCode = d["length_code"].cast<int>();
  s.trigger = TriggerNamed(d["trigger"].cast<std::string>());
  s.levelChannel = d["level_channel"].cast<int>();
  s.levelFalling = d["level_falling"].cast<bool>();
  s.externalFalling = d["external_falling"].cast<bool>();
  s.level = d["level"].cast<int>();
  s.inputRange = d["input_range"].cast<bool>();
  s.x100 = d["x100"].cast<bool>();
  s.showTrigger = d["show_trigger"].cast<bool>();
  return s;
}

[[noreturn]] void RaiseTimeout(double seconds) {
  std::ostringstream text;
  text << "no record within the timeout of " << seconds << " s (the trigger never came)";
  PyErr_SetString(PyExc_TimeoutError, text.str().c_str());
  throw py::error_already_set();
}

class Card {
 public:
  explicit Card(std::unique_ptr<session::Session> session)
      : session_(std::move(session)), worker_([this] { Work(); }) {}

  ~Card() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    stop_.store(true);
    wake_.notify_all();
    worker_.join();
  }
  Card(const Card&) = delete;
  Card& operator=(const Card&) = delete;

  py::dict Settings() const {
    Idle();
    return SettingsDict(session_->Settings());
  }
  void Apply(const py::dict& settings) {
    Idle();
    session_->Apply(SettingsOf(settings, session_->Settings()));
  }
  std::string Caption() const { return session_->Caption(); }
  int Base() const { return session_->CardBase(); }
  bool Replaying() const { return session_->Replaying(); }

  // Each channel's factor and unit for a record of "zakres" `inputRange`.
  py::tuple UnitsFor(bool inputRange) const {
    const formats::ChannelUnits units = session_->UnitsFor(inputRange);
    return py::make_tuple(
        py::make_tuple(units[0].perCount, units[1].perCount),
        py::make_tuple(units[0].volts() ? "V" : "counts", units[1].volts() ? "V" : "counts"));
  }

  // (counts1, counts2, per_count, units, rate, taken_ms, trigger_index, marker) of the next
  // record; TimeoutError after `timeout` seconds, KeyboardInterrupt (or what another signal
  // handler raises) on a signal, OSError for what the card's ports refuse.
  py::tuple Acquire(std::optional<double> timeout) {
    Idle();
    // Only ever touched with the GIL held: another thread's call sees it while this one waits.
    busy_ = true;
    struct ClearBusy {
      bool& busy;
      ~ClearBusy() { busy = false; }
    } clearBusy{busy_};
    {
      std::lock_guard lock(mutex_);
      stop_.store(false);
      done_ = false;
      error_ = nullptr;
      record_.reset();
      requested_ = true;
    }
    wake_.notify_all();
    const auto begin = std::chrono::steady_clock::now();
    while (true) {
      bool done = false;
      {
        py::gil_scoped_release released;
        std::unique_lock lock(mutex_);
        done = finished_.wait_for(lock, kSignalCheck, [this] { return done_; });
      }
      if (done) break;
      if (PyErr_CheckSignals() != 0) {
        Abandon();
        throw py::error_already_set();
      }
      if (timeout &&
          std::chrono::steady_clock::now() - begin >= std::chrono::duration<double>(*timeout)) {
        Abandon();
        RaiseTimeout(*timeout);
      }
    }
    if (error_) {
      try {
        std::rethrow_exception(error_);
      } catch (const errors::RuntimeError& error) {
        PyErr_SetString(PyExc_OSError, errors::WithFinalPeriod(error.what()).c_str());
        throw py::error_already_set();
      }
    }
    session::Record& record = *record_;
    const acquisition::RecordSettings& settings = record.settings;
    py::object trigger = py::none();
    // A triggered record knows the trigger's sample: its post-trigger samples follow it.
    if (settings.trigger != acquisition::TriggerSource::Free &&
        settings.postTriggerSamples <= settings.samples) {
      trigger = py::int_(settings.samples - settings.postTriggerSamples);
    }
    py::object marker = py::none();
    if (const auto index = acquisition::TriggerMarkerIndex(settings)) marker = py::int_(*index);
    py::object takenMs = py::none();
    if (record.data.takenAt) takenMs = py::int_(record.data.takenAt->time_since_epoch().count());
    const formats::ChannelUnits units = record.units.value_or(formats::ChannelUnits{});
    return py::make_tuple(
        ArrayOf(std::move(record.data.inp1)), ArrayOf(std::move(record.data.inp2)),
        py::make_tuple(units[0].perCount, units[1].perCount),
        py::make_tuple(units[0].volts() ? "V" : "counts", units[1].volts() ? "V" : "counts"),
        record.data.sampleRateHz, takenMs, trigger, marker);
  }

  // RESET + KONF: the card leaves any wait and stays idle.
  void Stop() {
    Idle();
    py::gil_scoped_release released;
    session_->Stop();
  }

 private:
  // The session drives the card from one thread at a time: a call from another thread while a
  // record is being taken is refused rather than raced.
  void Idle() const {
    if (busy_) {
      PyErr_SetString(PyExc_RuntimeError,
                      "the card is taking a record for another thread: wait for its acquire");
      throw py::error_already_set();
    }
  }

  // Ends the wait under way, and leaves the card idle, as the window's STOP does.
  void Abandon() {
    stop_.store(true);
    py::gil_scoped_release released;
    {
      std::unique_lock lock(mutex_);
      finished_.wait(lock, [this] { return done_; });
    }
    session_->Stop();
  }

  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return requested_ || quit_; });
      if (quit_) return;
      requested_ = false;
      lock.unlock();
      std::optional<session::Record> record;
      std::exception_ptr error;
      try {
        record = session_->Take(stop_);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      record_ = std::move(record);
      error_ = error;
      done_ = true;
      finished_.notify_all();
    }
  }

  std::unique_ptr<session::Session> session_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  bool requested_ = false, done_ = false, quit_ = false;
  std::optional<session::Record> record_;
  std::exception_ptr error_;
  std::atomic<bool> stop_{false};
  bool busy_ = false;
  std::thread worker_;  // last: it starts with everything above made
};

// The session started; its messages (a replay's notices, the card IDs read) returned with it.
py::tuple Open(std::optional<int> simulatedBase, std::optional<std::filesystem::path> replay) {
  session::Source source;
  if (simulatedBase) source.simulatedBase = static_cast<card::Port>(*simulatedBase);
  source.replayFile = replay;
  source.replayPart.most = formats::kMostSamples;
  std::ostringstream messages;
  std::unique_ptr<session::Session> started;
  try {
    py::gil_scoped_release released;
    started = session::Session::Open(source, {}, false, messages, "oscyloskop");
  } catch (const session::StartFailure& failure) {
    PyErr_SetString(PyExc_OSError, failure.what());
    throw py::error_already_set();
  }
  std::vector<std::string> lines;
  std::istringstream said(messages.str());
  for (std::string line; std::getline(said, line);) lines.push_back(line);
  return py::make_tuple(std::make_unique<Card>(std::move(started)), lines);
}

py::list Rates() {
  py::list rates;
  for (int code = 0; code < 8; ++code) rates.append(card::SampleRateHz(code));
  return rates;
}

py::list PostTriggerLengths() {
  py::list lengths;
  for (int code = 0; code < 4; ++code) lengths.append(card::PostTriggerSamples(code));
  return lengths;
}

py::list KeptLengths() {
  py::list lengths;
  for (int code = 0; code < 4; ++code) lengths.append(session::KeptSamples(code));
  return lengths;
}

}  // namespace

void AddCardFunctions(py::module_& module) {
  py::class_<Card>(module, "Card")
      .def("settings", &Card::Settings)
      .def("apply", &Card::Apply, py::arg("settings"))
      .def("units_for", &Card::UnitsFor, py::arg("input_range"))
      .def("acquire", &Card::Acquire, py::arg("timeout"))
      .def("stop", &Card::Stop)
      .def_property_readonly("caption", &Card::Caption)
      .def_property_readonly("base", &Card::Base)
      .def_property_readonly("replaying", &Card::Replaying);
  module.def("open_card", &Open, py::arg("simulated_base"), py::arg("replay"),
             "(card, messages): the card, the simulated card or a replay through it");
  module.def("rates", &Rates, "The card's sample rates in Hz, by rate code");
  module.def("post_trigger_lengths", &PostTriggerLengths,
             "The samples kept after the trigger, by length code");
  module.def("kept_lengths", &KeptLengths, "The samples a record holds, by length code");
}

}  // namespace python_module
