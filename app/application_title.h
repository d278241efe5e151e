// The window's title and the dialogs' caption, from the program's own file name.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The application's title from the program file's path: the name without its folder and
// without everything from its first dot, every character after the first in lower case.
std::string ApplicationTitle(std::string_view programPath);

}  // namespace app
