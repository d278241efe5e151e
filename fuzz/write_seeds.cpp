// Writes the seeds this program's own writers make, into FOLDER/csv, results, wav and sigrok:
// a few small records in every format (and flavour) whose writer takes them, so that the
// corpus follows the writers as they change.
// Usage: fuzz_write_seeds FOLDER
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "card/control_word.h"
#include "errors/runtime_error.h"
#include "formats/record_file.h"

namespace {

using formats::Format;
using formats::RecordData;

formats::TakenAt Utc(int year, int month, int day, int h, int m, int s, int ms) {
  return formats::TakenAt(std::chrono::milliseconds(
      QDateTime(QDate(year, month, day), QTime(h, m, s, ms), Qt::UTC).toMSecsSinceEpoch()));
}

struct Seed {
  std::string name;
  RecordData record;
  formats::ChannelUnits units{};
};

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  // The card's whole counts at one of its rates, both ends of the converter reached.
  Seed counts{"counts", {}, {}};
  for (int i = 0; i < 32; ++i) {
    counts.record.inp1.push_back(std::round(1500 * std::sin(i * M_PI / 8)));
    counts.record.inp2.push_back(i % 8 < 4 ? 2048 : -2047);
  }
  counts.record.sampleRateHz = card::SampleRateHz(3);
  counts.record.takenAt = Utc(2026, 12, 16, 12, 50, 10, 123);
  seeds.push_back(counts);
  // An average's fractions in volts, with the math trace beside them.
  Seed volts{"volts", {}, {}};
  volts.units = {measurements::ValueUnit{0.005, measurements::Unit::Volts},
                 measurements::ValueUnit{0.0125, measurements::Unit::Volts}};
  for (int i = 0; i < 24; ++i) {
    volts.record.inp1.push_back(i * 37.25 - 400);
    volts.record.inp2.push_back(-i * 11.5);
  }
  volts.record.sampleRateHz = 44100;
  formats::DerivedColumn difference{"INP1 - INP2", "V", {}};
  for (int i = 0; i < 24; ++i) {
    difference.values.push_back((volts.record.inp1[static_cast<std::size_t>(i)] -
                                 volts.record.inp2[static_cast<std::size_t>(i)]) *
                                0.005);
  }
  volts.record.derived.push_back(difference);
  seeds.push_back(volts);
  // One sample: its rate has no times to come from.
  Seed one{"one-sample", {{7}, {-7}, 12.5e6, std::nullopt, {}}, {}};
  seeds.push_back(one);
  Seed unknown{"unknown-rate", {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}, 0, {}, {}}, {}};
  seeds.push_back(unknown);
  // Times past the system clock's nanoseconds (2262) and before 1970, to the millisecond.
  Seed late{"year-2300", {{1, 2, 3, 4}, {4, 3, 2, 1}, 1e3, Utc(2300, 1, 1, 0, 0, 0, 0), {}}, {}};
  seeds.push_back(late);
  Seed early{
      "before-1970", {{1, 2, 3, 4}, {4, 3, 2, 1}, 1e3, Utc(1969, 12, 31, 23, 59, 59, 250), {}}, {}};
  seeds.push_back(early);
  return seeds;
}

struct Output {
  Format format;
  const char* folder;
  const char* flavour;  // in the name, for formats written more than one way
  QLocale locale;       // the results file's date and time
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: fuzz_write_seeds FOLDER\n", stderr);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const QDateTime now(QDate(2026, 12, 16), QTime(12, 50, 10));
  const Output outputs[] = {
      {Format::CsvComma, "csv", "comma", QLocale::c()},
      {Format::CsvSemicolon, "csv", "semicolon", QLocale::c()},
      {Format::ResultsText, "results", "pl", QLocale(QLocale::Polish, QLocale::Poland)},
      {Format::ResultsText, "results", "c", QLocale::c()},
      {Format::Wav, "wav", "", QLocale::c()},
      {Format::Sigrok, "sigrok", "", QLocale::c()}};
  int written = 0;
  for (const Seed& seed : Seeds()) {
    for (const Output& output : outputs) {
      QByteArray bytes;
      try {
        bytes = formats::RecordBytes(seed.record, seed.units, output.format, now, output.locale);
      } catch (const errors::RuntimeError&) {
        continue;  // a record the format cannot keep (fractions in .txt, no rate in WAV)
      }
      std::filesystem::create_directories(folder / output.folder);
      const std::string name = seed.name + (*output.flavour ? "-" : "") + output.flavour +
                               formats::ExtensionOf(output.format);
      std::ofstream file(folder / output.folder / name, std::ios::binary | std::ios::trunc);
      file.write(bytes.constData(), bytes.size());
      if (!file) {
        std::fprintf(stderr, "fuzz_write_seeds: cannot write %s\n", name.c_str());
        return 1;
      }
      ++written;
    }
  }
  std::printf("fuzz_write_seeds: %d seeds in %s\n", written, folder.c_str());
  return 0;
}
