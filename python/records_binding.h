// The module's record functions (read, write, measure, spectrum) and what the card's part shares
// with them: numpy arrays that own a vector's samples, and units from the Python side's form.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/record_data.h"

namespace python_module {

// An array that takes the vector's memory over, without copying the samples.
pybind11::array_t<double> ArrayOf(std::vector<double>&& values);

std::span<const double> SpanOf(const pybind11::array_t<double, pybind11::array::c_style>& values);

// Each channel's volts or counts per count, from the factors and unit names ("V", "counts").
formats::ChannelUnits UnitsOf(const std::pair<double, double>& perCount,
                              const std::pair<std::string, std::string>& units);

void AddRecordFunctions(pybind11::module_& module);

}  // namespace python_module
