// The card's register map and the port interface every part of the program goes through.
#pragma once

#include <cstdint>
#include <span>

namespace card {

// A processor I/O port number; port arithmetic wraps at 65536.
using Port = std::uint16_t;
// One word of the memory or live port: channel 1 in the low half, channel 2 in the high half.
using SampleWord = std::uint32_t;

inline constexpr Port kControlOffset = 0;  // ControlRegister (write) and StatusByte (read)
inline constexpr Port kMemoryOffset = 8;   // MemoryPort: next word of the record per read
inline constexpr Port kLiveOffset = 12;    // LivePort: the converters' present outputs
inline constexpr Port kCardPortCount = 16;

inline constexpr std::uint8_t kCardIdentity = 9;  // bits 4-7 of StatusByte
inline constexpr std::uint8_t kStateMask = 3;     // bits 0-1: acquisition state, 0 when done
inline constexpr std::int32_t kSampleOffset = 2047;
// The samples a half of a sample word can carry.
inline constexpr std::int32_t kLowestSample = -kSampleOffset;
inline constexpr std::int32_t kHighestSample = 0xFFFF - kSampleOffset;

// Command codes, carried in bits 0-1 of the control word.
enum CommandCode : std::uint32_t {
  CmdResetConfig = 0,  // "RESET + KONF"
  CmdStartArm = 1,     // "START DO ARM"
  CmdGo = 2,           // "LET'S GO"
  CmdStartRun = 3,     // "START DO RUN"
};

// The port at offset from base, added in 16 bits.
constexpr Port PortAt(Port base, Port offset) {
  return static_cast<Port>(base + offset);
}

struct SamplePair {
  std::int32_t channel1;
  std::int32_t channel2;
  friend bool operator==(const SamplePair&, const SamplePair&) = default;
};

// Splits a sample word into the two signed samples (each half minus 2047; halves are not
// limited to 12 bits).
constexpr SamplePair DecodeSampleWord(SampleWord word) {
  return {static_cast<std::int32_t>(word & 0xFFFFu) - kSampleOffset,
          static_cast<std::int32_t>(word >> 16) - kSampleOffset};
}

// One bus access per call, no retry, no delay. A backend reports nothing about whether a card
// took part; the only failure is RuntimeError("Privileged instruction") where the system
// refuses port access.
class PortIo {
 public:
  virtual ~PortIo() = default;

  // Names the card's base once it is known, so the backend can obtain access to the card's 16
  // ports. Never throws: a refusal shows at the first access.
  virtual void AttachCard(Port base) = 0;

  virtual void PortOut32(Port port, std::uint32_t value) = 0;
  virtual std::uint8_t PortIn8(Port port) = 0;
  virtual std::uint16_t PortIn16(Port port) = 0;
  virtual std::uint32_t PortIn32(Port port) = 0;

  // words.size() PortIn32 reads of one port, in order; a backend that can do them in one call
  // (the card's driver) does. The words are the same either way.
  virtual void PortIn32Repeated(Port port, std::span<std::uint32_t> words) {
    for (std::uint32_t& word : words) word = PortIn32(port);
  }
};

}  // namespace card
