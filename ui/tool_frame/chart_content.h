// What the chart shows beyond the record, as every view takes it: the average of records
// ("Usrednianie", while it holds one) and the math trace ("Matematyka", while it is on). A view
// that measures what is on the chart takes the average in place of the record.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "traces/math_trace.h"

namespace ui {

class ChartContent {
 public:
  virtual ~ChartContent() = default;
  // The average, each channel in counts with its fractions; nothing while averaging is off.
  virtual const std::array<std::vector<double>, 2>* AverageValues() const = 0;
  // The math trace of the record (or of the average); nothing while it is off.
  virtual const traces::MathTrace* MathValues() const = 0;
  // The math trace's operation while it is on.
  virtual std::optional<traces::MathOperation> ShownMathOperation() const = 0;
};

}  // namespace ui
