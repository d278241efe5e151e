// Widens check boxes and push buttons whose caption is wider than the place the layout gives them.
// The window's font substitutes a wider face for the original one, so a few captions need it.
#pragma once

class QWidget;

namespace ui {

// Grows each check box and push button in `window` to the right until its caption fits, and
// trims any that reaches past the window's right edge back to it.
void FitControlsToCaptions(QWidget& window);

// The width the style gives the caption of a check box or push button; 0 for other widgets.
int CaptionRoom(const QWidget& control);

}  // namespace ui
