// A record written to a file of any format the program writes, without Qt in the caller: for
// the faces over the engines (the Python module) that hold no Qt of their own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "formats/record_data.h"

namespace formats {

// Why a record's file was not written: the record holds what the format cannot keep (a results
// file's fractions or length, a factor or rate no file keeps; `errorNumber` 0), or the system
// refused the file (`errorNumber`, with the runtime's message). The file is then untouched.
struct NotWritten {
  std::string what;
  int errorNumber = 0;
};

// The record in the format the file's extension names (.sr, .csv with commas, .wav, .txt, any
// case), complete or not at all; nothing when written. An extension of no format is refused.
std::optional<NotWritten> WriteRecordFile(const std::filesystem::path& file,
                                          const RecordData& record, const ChannelUnits& units);

}  // namespace formats
