// A port backend for tests: scripted reads, recorded accesses.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "card/ports.h"

namespace testing_support {

struct PortAccess {
  enum Kind { Out32, In8, In16, In32 } kind;
  card::Port port;
  std::uint32_t value;  // written, or returned
  friend bool operator==(const PortAccess&, const PortAccess&) = default;
};

// Reads come from a per-port queue of scripted values, then from `inner` when set, else from a
// per-port default (all ones unless set); writes go on to `inner`. Every access is recorded in
// order.
class RecordingPorts : public card::PortIo {
 public:
  RecordingPorts() = default;
  explicit RecordingPorts(card::PortIo& backend) : inner(&backend) {}

  card::PortIo* inner = nullptr;
  std::vector<PortAccess> log;
  std::map<card::Port, std::deque<std::uint32_t>> scripted;
  std::map<card::Port, std::uint32_t> fallback;
  std::vector<card::Port> attached;
  std::function<void()> onAccess;  // runs before each access, e.g. to throw

  void AttachCard(card::Port base) override {
    attached.push_back(base);
    if (inner) inner->AttachCard(base);
  }
  void PortOut32(card::Port port, std::uint32_t value) override {
    Touch();
    log.push_back({PortAccess::Out32, port, value});
    if (inner) inner->PortOut32(port, value);
  }
  std::uint8_t PortIn8(card::Port port) override {
    return static_cast<std::uint8_t>(Read(PortAccess::In8, port));
  }
  std::uint16_t PortIn16(card::Port port) override {
    return static_cast<std::uint16_t>(Read(PortAccess::In16, port));
  }
  std::uint32_t PortIn32(card::Port port) override { return Read(PortAccess::In32, port); }

  std::vector<PortAccess> Writes() const {
    std::vector<PortAccess> writes;
    for (const auto& access : log) {
      if (access.kind == PortAccess::Out32) writes.push_back(access);
    }
    return writes;
  }
  std::vector<std::uint32_t> WrittenValues() const {
    std::vector<std::uint32_t> values;
    for (const auto& access : Writes()) values.push_back(access.value);
    return values;
  }
  std::size_t CountReads(card::Port port) const {
    std::size_t count = 0;
    for (const auto& access : log) count += access.kind != PortAccess::Out32 && access.port == port;
    return count;
  }

 private:
  void Touch() {
    if (onAccess) onAccess();
  }
  std::uint32_t Read(PortAccess::Kind kind, card::Port port) {
    Touch();
    std::uint32_t value = 0xFFFFFFFFu;
    if (inner) {
      value = kind == PortAccess::In8    ? inner->PortIn8(port)
              : kind == PortAccess::In16 ? inner->PortIn16(port)
                                         : inner->PortIn32(port);
    } else if (auto it = fallback.find(port); it != fallback.end()) {
      value = it->second;
    }
    if (auto it = scripted.find(port); it != scripted.end() && !it->second.empty()) {
      value = it->second.front();
      it->second.pop_front();
    }
    log.push_back({kind, port, value});
    return value;
  }
};

}  // namespace testing_support
