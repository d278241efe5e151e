// What every fuzz target does with its input: reads it as the program reads a record file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The input as a file with `extension` (".csv", ".txt", ".wav", ".sr"), read as the record
// tool and the reference traces read it, then as --replay reads it from its middle sample.
// Whatever the bytes, a reader refuses them with a reason or gives a record: a crash, a
// sanitizer's report or an exception escaping (no caller catches one) is a fault.
void ReadAsRecordFile(const char* extension, const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
