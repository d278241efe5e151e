// oscyloskop._oscyloskop: the C++ half of the Python module; the package's __init__.py is the
// face users see, with the documentation.
#include <pybind11/pybind11.h>

#include "python/card_binding.h"
#include "python/records_binding.h"

PYBIND11_MODULE(_oscyloskop, module) {
  module.doc() = "The engines behind the oscyloskop package; use oscyloskop itself.";
  python_module::AddRecordFunctions(module);
  python_module::AddCardFunctions(module);
}
