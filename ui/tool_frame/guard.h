// How a tool's handler is run so that a failure reaches the operator.
#pragma once

#include <functional>

namespace ui {

// Runs a handler so that a failure reaches the operator (the window's error box).
using Guard = std::function<void(const std::function<void()>&)>;

}  // namespace ui
