// Arrow and page keys on a horizontal scroll bar, as operators of such instruments expect:
// Left/Up one step down, Right/Down one step up, Page Up/Page Down one page, Home/End the ends.
// Qt's QScrollBar inverts its controls (Right would lower the value), so the keys are mapped here.
#pragma once

#include <QObject>

class QScrollBar;

namespace ui {

class ScrollBarKeys : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Routes `bar`'s key presses through this object; the object must outlive the bar's use.
  void Attach(QScrollBar* bar);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ui
