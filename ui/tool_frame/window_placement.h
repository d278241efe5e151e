// Where the program's own tool windows open.
#pragma once

class QWidget;

namespace ui {

// Moves `tool` beside `main`, right of it where it fits, else left of it, else as near as it
// fits, wholly inside the available area of main's screen (taskbars and panels excluded); a
// tool larger than that area is shrunk to it. Call before showing the tool the first time.
void PlaceBeside(QWidget& tool, const QWidget& main);

}  // namespace ui
