// The module's card: the headless acquisition session as the Python Card drives it.
#pragma once

#include <pybind11/pybind11.h>

namespace python_module {

void AddCardFunctions(pybind11::module_& module);

}  // namespace python_module
