// Text in a trace's colour that stays readable on whatever background the theme gives.
#pragma once

#include <QColor>

namespace ui {

// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// `colour`, its lightness moved (away from the background's: darker on a light one, lighter on
// a dark one) just far enough for text in it to stand 4.5 to 1 against `background`; the hue
// kept, so the text still names its trace.
QColor ReadableOn(const QColor& colour, const QColor& background);

}  // namespace ui
