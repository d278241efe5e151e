// The engines behind the module's record functions: the files read and written, the
// measurements and the spectrum, on numpy arrays of counts. The Python part (oscyloskop/) holds
// the Record and checks the user's arguments; these take what it has checked.
#include "python/records_binding.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "card/ports.h"
#include "formats/read_record.h"
#include "formats/record_data.h"
#include "formats/write_record.h"
#include "measurements/measure.h"
#include "measurements/report.h"
#include "measurements/units.h"
#include "spectrum/converter_figures.h"
#include "spectrum/levels.h"
#include "spectrum/spectrum.h"
#include "spectrum/window_function.h"

namespace py = pybind11;

namespace python_module {

// Takes the vector over and leaves the caller's moved from. It creates Python objects, so the GIL
// must be held.
py::array_t<double> ArrayOf(std::vector<double>&& values) {
  // The vector's memory becomes the array's: the samples are not copied again.
  auto* owned = new std::vector<double>(std::move(values));
  // The capsule is the array's base object: numpy keeps a reference to it, and the vector is
  // deleted when the last array or view on its memory is gone. Without a base, pybind11 would copy
  // the data.
  const py::capsule release(owned,
                            [](void* vector) { delete static_cast<std::vector<double>*>(vector); });
  return py::array_t<double>(static_cast<py::ssize_t>(owned->size()), owned->data(), release);
}

// A view of the array's own memory, so the array must outlive the span. The c_style flag makes the
// samples contiguous, which a span needs; size() counts the elements of the whole array.
std::span<const double> SpanOf(const py::array_t<double, py::array::c_style>& values) {
  return {values.data(), static_cast<std::size_t>(values.size())};
}

// Turns the Python side's pairs, factors and unit names, into a factor with its unit for each
// channel. Any name but "V" means counts, and the factor is kept as given even then.
formats::ChannelUnits UnitsOf(const std::pair<double, double>& perCount,
                              const std::pair<std::string, std::string>& units) {
  formats::ChannelUnits channelUnits{};
  const std::pair<double, std::string> given[2] = {{perCount.first, units.first},
                                                   {perCount.second, units.second}};
  for (std::size_t c = 0; c < 2; ++c) {
    channelUnits[c].perCount = given[c].first;
    channelUnits[c].unit =
        given[c].second == "V" ? measurements::Unit::Volts : measurements::Unit::Counts;
  }
  return channelUnits;
}

namespace {

const char* UnitText(const measurements::ValueUnit& unit) {
  return unit.volts() ? "V" : "counts";
}

// A file that could not be read: OSError with the system's error number when the system refused
// it (missing, not readable, a directory), else ValueError, both with the tools' text.
[[noreturn]] void RaiseUnreadable(const std::filesystem::path& file,
                                  const formats::NotARecord& why) {
  const std::string what = (why.where.empty() ? "" : why.where + ": ") + why.what;
  struct stat status {};
  int errorNumber = 0;
  // The reader reports no system error number, so the file is asked again after the failure. stat
  // comes first, for a missing file or a closed path; a directory gets EISDIR by hand, because
  // access may well allow reading one. If nothing is refused, the number stays 0 and the contents
  // are to blame.
  if (::stat(file.c_str(), &status) != 0) {
    errorNumber = errno;
  } else if (S_ISDIR(status.st_mode)) {
    errorNumber = EISDIR;
  } else if (::access(file.c_str(), R_OK) != 0) {
    errorNumber = errno;
  }
  if (errorNumber != 0) {
    // Given a number, a text and a file name, Python's OSError picks its own subclass: ENOENT
    // becomes FileNotFoundError, EISDIR becomes IsADirectoryError. Callers can then catch those as
    // with open().
    PyErr_SetObject(PyExc_OSError, py::make_tuple(errorNumber, what, file.string()).ptr());
    throw py::error_already_set();
  }
  // ValueError has no field for the file name, so the name goes into the text.
  throw py::value_error(file.string() + ": " + what);
}

// Reads with the GIL released, then builds the result tuple with it held again. The tuple's order
// is what the Python side unpacks, so it must match the text given for read_file.
py::tuple Read(const std::filesystem::path& file, const std::vector<std::string>& channels,
               std::size_t start) {
  formats::ReadRecordFile read;
  {
    py::gil_scoped_release released;
    // A file is taken whole from `start` on, as oscyloskop-record takes it.
    read = formats::ReadRecord(file, {}, {channels, start, formats::kAllSamples});
  }
  // Outside the released block on purpose: raising sets Python's error state, which needs the GIL.
  if (!read.record) RaiseUnreadable(file, read.problem);
  formats::RecordData& record = *read.record;
  py::object takenMs = py::none();
  // The time goes to Python as a bare integer count, or None when the record has no time.
  if (record.takenAt) takenMs = py::int_(record.takenAt->time_since_epoch().count());
  return py::make_tuple(ArrayOf(std::move(record.inp1)), ArrayOf(std::move(record.inp2)),
                        py::make_tuple(read.units[0].perCount, read.units[1].perCount),
                        py::make_tuple(UnitText(read.units[0]), UnitText(read.units[1])),
                        record.sampleRateHz, takenMs, read.notices);
}

// Returns nothing, or (error number, message): 0 for a record the format cannot keep.
std::optional<std::pair<int, std::string>> Write(
    const std::filesystem::path& file, const py::array_t<double, py::array::c_style>& inp1,
    const py::array_t<double, py::array::c_style>& inp2, const std::pair<double, double>& perCount,
    const std::pair<std::string, std::string>& units, double rateHz,
    std::optional<long long> takenMs) {
  // Copies the arrays and the time into a RecordData, and hands a failure back as a value instead
  // of raising it, so the Python side chooses the exception.
  formats::RecordData record;
  // The writers take vectors: the one copy a write makes, into the file's bytes after it.
  record.inp1.assign(inp1.data(), inp1.data() + inp1.size());
  record.inp2.assign(inp2.data(), inp2.data() + inp2.size());
  record.sampleRateHz = rateHz;
  if (takenMs) record.takenAt = formats::TakenAt(std::chrono::milliseconds(*takenMs));
  std::optional<formats::NotWritten> failed;
  {
    // From here the writer reads the copies alone, so other Python threads may run, and even
    // change the arrays, while the disk is busy.
    py::gil_scoped_release released;
    failed = formats::WriteRecordFile(file, record, UnitsOf(perCount, units));
  }
  if (!failed) return std::nullopt;
  return std::pair(failed->errorNumber, failed->what);
}

// A quantity that could not be measured becomes None, never 0, and the factor is applied to
// present values alone.
py::object Value(const std::optional<double>& value, double factor = 1) {
  if (!value) return py::none();
  return py::float_(*value * factor);
}

// The measurements arrive in counts, and the levels are scaled here: a peak to peak of 100 counts
// at 0.02 V per count becomes 2 V. Scaling is by factor alone, with no offset, so count 0 is 0 V.
py::dict ChannelDict(const measurements::ChannelMeasurements& m,
                     const measurements::ValueUnit& unit) {
  const double k = unit.perCount;  // levels in the channel's unit; times, frequency as they are
  py::dict d;
  d["minimum"] = Value(m.minimum, k);
  d["maximum"] = Value(m.maximum, k);
  d["peak_to_peak"] = Value(m.peakToPeak, k);
  d["mean"] = Value(m.mean, k);
  d["rms"] = Value(m.rms, k);
  d["ac_rms"] = Value(m.acRms, k);
  d["base"] = Value(m.base, k);
  d["top"] = Value(m.top, k);
  d["frequency"] = Value(m.frequency);
  d["period"] = Value(m.period);
  d["duty_cycle"] = Value(m.dutyCycle);
  d["rise_time"] = Value(m.riseTime);
  d["fall_time"] = Value(m.fallTime);
  // When this flag is set, the rise time above is an upper bound and not a measured value; the
  // text report puts "<" before it. The fall time has the same pair.
  d["rise_time_below_resolution"] = m.riseBelowResolution;
  d["fall_time_below_resolution"] = m.fallBelowResolution;
  d["periods"] = m.periods;
  d["clipped"] = m.clipped;
  d["unit"] = UnitText(unit);
  return d;
}

// Converts the units first, measures both channels without the GIL, then builds one dict per
// channel. The units go to MeasureRecord and again to ChannelDict, which does the scaling.
py::tuple Measure(const py::array_t<double, py::array::c_style>& inp1,
                  const py::array_t<double, py::array::c_style>& inp2, double rateHz,
                  const std::pair<double, double>& perCount,
                  const std::pair<std::string, std::string>& units,
                  std::optional<std::size_t> inp1Marker) {
  const formats::ChannelUnits channelUnits = UnitsOf(perCount, units);
  measurements::RecordReport report;
  {
    // The spans point into numpy's memory, which lives through the block because the arguments
    // hold references to the arrays. Nothing inside may create or release a Python object.
    py::gil_scoped_release released;
    report =
        measurements::MeasureRecord(SpanOf(inp1), SpanOf(inp2), rateHz, channelUnits, inp1Marker);
  }
  return py::make_tuple(ChannelDict(report.channels[0], channelUnits[0]),
                        ChannelDict(report.channels[1], channelUnits[1]));
}

// Describes one peak, for the peak list, the fundamental and the harmonics alike. Its level is
// worked out from the mean square in the unit asked for, with the channel's factor.
py::dict PeakDict(const spectrum::Peak& peak, spectrum::LevelUnit unit, double perCount,
                  double rateHz) {
  py::dict d;
  // Without a sample rate there is no frequency in hertz, and the bin below is what places the
  // peak. Both branches are made py::object because the conditional needs one common type.
  d["frequency"] = rateHz > 0 ? py::object(py::float_(peak.frequencyHz)) : py::object(py::none());
  d["bin"] = peak.bin;
  d["level"] = spectrum::LevelIn(peak.meanSquare, unit, perCount);
  return d;
}

py::dict FiguresDict(const spectrum::ConverterFigures& figures, spectrum::LevelUnit unit,
                     double perCount, double rateHz) {
  py::dict d;
  d["fundamental"] = figures.fundamental
                         ? py::object(PeakDict(*figures.fundamental, unit, perCount, rateHz))
                         : py::object(py::none());
  // The values are matched to the keys by position. The assertion catches a changed number of
  // figures at build time but not a changed order, so the keys must be kept in step with
  // FigureValues by hand.
  const auto values = spectrum::FigureValues(figures);
  const char* keys[] = {"thd", "thd_plus_n", "snr", "sinad", "sfdr", "enob"};
  static_assert(std::size(keys) == spectrum::kFigureColumns.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    // An infinite or NaN figure becomes None, so Python code can test for a missing figure in one
    // way.
    d[keys[k]] =
        std::isfinite(values[k]) ? py::object(py::float_(values[k])) : py::object(py::none());
  }
  py::list harmonics;
  // Unresolved figures leave the list empty, and "withheld" below then carries the reason as text.
  // With resolved figures "withheld" is None.
  if (figures.resolved()) {
    for (const spectrum::Harmonic& harmonic : figures.harmonics) {
      py::dict h = PeakDict(harmonic, unit, perCount, rateHz);
      h["orders"] = harmonic.orders;
      harmonics.append(h);
    }
  }
  d["harmonics"] = harmonics;
  d["withheld"] = figures.resolved() ? py::object(py::none())
                                     : py::object(py::str(spectrum::WithheldText(figures)));
  return d;
}

// Works in two stages: everything numeric goes into plain C++ arrays without the GIL, then a
// second loop turns them into Python objects. New results should follow the same split.
py::dict Spectrum(const py::array_t<double, py::array::c_style>& inp1,
                  const py::array_t<double, py::array::c_style>& inp2, double rateHz,
                  const std::pair<double, double>& perCount, const std::string& windowName,
                  const std::string& unitName, std::size_t peakCount) {
  // Looked up before any work, so an unknown name costs no transform and the exception is raised
  // with the GIL held.
  const auto window = spectrum::WindowNamed(windowName);
  if (!window) throw py::value_error("unknown window '" + windowName + "'");
  // Any name other than "dBV" and "Vrms" selects Dbfs; no error is raised here.
  const spectrum::LevelUnit unit = unitName == "dBV"    ? spectrum::LevelUnit::Dbv
                                   : unitName == "Vrms" ? spectrum::LevelUnit::Vrms
                                                        : spectrum::LevelUnit::Dbfs;
  const double factors[2] = {perCount.first, perCount.second};
  const std::span<const double> channels[2] = {SpanOf(inp1), SpanOf(inp2)};
  std::vector<double> levels[2];
  std::vector<spectrum::Peak> peaks[2];
  spectrum::ConverterFigures figures[2];
  std::vector<double> frequencies;
  {
    py::gil_scoped_release released;
    // One analyzer serves both channels, for the spectrum and again for the figures.
    spectrum::SpectrumAnalyzer analyzer;
    for (std::size_t c = 0; c < 2; ++c) {
      const spectrum::Spectrum s = analyzer.Of(channels[c], factors[c], rateHz, *window);
      levels[c].reserve(s.power.size());
      for (const double power : s.power) {
        levels[c].push_back(spectrum::LevelIn(power, unit, factors[c]));
      }
      // The axis is built once, from the first channel, and stands for both, so the two arrays
      // must be equally long for it to fit the second channel's levels.
      if (c == 0) {
        for (std::size_t k = 0; k < s.power.size(); ++k) {
          // With bins 500 Hz apart, bin 3 lies at 1500 Hz; with no rate the axis holds the bin
          // number, 3. "frequency_unit" below makes the same test and must agree with this one.
          frequencies.push_back(rateHz > 0 ? static_cast<double>(k) * s.binHz
                                           : static_cast<double>(k));
        }
      }
      peaks[c] = spectrum::HighestPeaks(s, peakCount);
      figures[c] = spectrum::FiguresOf(channels[c], factors[c], rateHz, *window, analyzer);
    }
  }
  py::dict result;
  result["frequencies"] = ArrayOf(std::move(frequencies));
  result["frequency_unit"] = rateHz > 0 ? "Hz" : "bins";
  result["unit"] = unitName;
  result["window"] = std::string(spectrum::NameOf(*window));
  py::list channelResults;
  for (std::size_t c = 0; c < 2; ++c) {
    py::dict channel;
    // Moves the levels out, so levels[c] must not be used after this line.
    channel["levels"] = ArrayOf(std::move(levels[c]));
    py::list peakList;
    for (const spectrum::Peak& peak : peaks[c]) {
      peakList.append(PeakDict(peak, unit, factors[c], rateHz));
    }
    channel["peaks"] = peakList;
    channel["figures"] = FiguresDict(figures[c], unit, factors[c], rateHz);
    channelResults.append(channel);
  }
  result["channels"] = channelResults;
  return result;
}

py::list WindowNames() {
  py::list names;
  // The list is written out by hand: a window function added to the enum has to be added here to
  // be offered to Python. The names come from NameOf, so that WindowNamed can be given the same
  // spelling.
  for (const auto window :
       {spectrum::WindowFunction::Rectangular, spectrum::WindowFunction::Hann,
        spectrum::WindowFunction::Hamming, spectrum::WindowFunction::BlackmanHarris,
        spectrum::WindowFunction::FlatTop}) {
    names.append(std::string(spectrum::NameOf(window)));
  }
  return names;
}

}  // namespace

void AddRecordFunctions(py::module_& module) {
  // The limits are published from the C++ constants, so that checks on the Python side need no
  // copies of the numbers.
  module.attr("LOWEST_COUNT") = measurements::kLowestCount;
  module.attr("HIGHEST_COUNT") = measurements::kHighestCount;
  module.attr("LOWEST_SAMPLE") = card::kLowestSample;
  module.attr("HIGHEST_SAMPLE") = card::kHighestSample;
  module.attr("LEAST_FACTOR") = formats::kLeastFactor;
  module.attr("MOST_FACTOR") = formats::kMostFactor;
  // The py::arg names are the keywords Python callers may use, matched to the C++ parameters by
  // position, so reordering one list means reordering the other. None has a default: the caller
  // passes each argument, with None for an absent optional one.
  module.def("read_file", &Read, py::arg("path"), py::arg("channels"), py::arg("start"),
             "(counts1, counts2, per_count, units, rate, taken_ms, notices) of a record file");
  module.def("write_file", &Write, py::arg("path"), py::arg("inp1"), py::arg("inp2"),
             py::arg("per_count"), py::arg("units"), py::arg("rate"), py::arg("taken_ms"),
             "Writes a record of counts; None, or (errno or 0, message)");
  module.def("measure_channels", &Measure, py::arg("inp1"), py::arg("inp2"), py::arg("rate"),
             py::arg("per_count"), py::arg("units"), py::arg("inp1_marker"),
             "Both channels' measurements as dicts");
  module.def("spectrum_channels", &Spectrum, py::arg("inp1"), py::arg("inp2"), py::arg("rate"),
             py::arg("per_count"), py::arg("window"), py::arg("unit"), py::arg("peaks"),
             "Both channels' spectra, peaks and converter figures");
  module.def("window_names", &WindowNames, "The window functions' names");
}

}  // namespace python_module
