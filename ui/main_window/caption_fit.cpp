/*
 * Compares each caption's width in the control's own font with the room the style leaves for it,
 * and resizes the controls where the two disagree. It works on current sizes, so the layout and
 * fonts must be set before it runs.
 */
#include "ui/main_window/caption_fit.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace ui {
namespace {

int CaptionWidth(const QAbstractButton& control) {
  return control.fontMetrics().horizontalAdvance(control.text());
}

}  // namespace

int CaptionRoom(const QWidget& control) {
  QStyleOptionButton option;
  option.initFrom(&control);
  if (const auto* box = qobject_cast<const QCheckBox*>(&control)) {
    // The style subtracts the indicator and its spacing, so this is less than the widget's width.
    return control.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
  }
  if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
    return control.style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
  }
  return 0;
}

void FitControlsToCaptions(QWidget& window) {
  for (QLabel* label : window.findChildren<QLabel*>()) label->adjustSize();
  for (QAbstractButton* control : window.findChildren<QAbstractButton*>()) {
    if (!qobject_cast<QCheckBox*>(control) && !qobject_cast<QPushButton*>(control)) continue;
    const int missing = CaptionWidth(*control) - CaptionRoom(*control);
    // Grows by the shortfall, up to the window's right edge. In a window 640 wide, a button at x
    // 500, 100 wide, with a 120 caption and room for 90, becomes 130; at x 540 the limit keeps it
    // at 100.
    const int width =
        std::min(control->width() + std::max(0, missing), window.width() - control->x());
    if (width != control->width()) control->resize(width, control->height());
  }
}

}  // namespace ui
