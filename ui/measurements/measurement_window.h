// "Pomiary": the record's measurements and the cursors' readout, in a window of its own beside
// the main window; not modal.
#pragma once

#include <QWidget>

#include "ui/tool_frame/panel_view.h"

class QPushButton;

namespace ui {

class MeasurementWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr char kTitle[] = "Pomiary";

  explicit MeasurementWindow(QWidget* parent = nullptr);

  void SetText(const QString& text);
  QString Text() const;
  // "Kopiuj": the text to the clipboard.
  void CopyText();
  QPushButton* CopyButton() const { return copy_; }

 private:
  PanelView* text_;
  QPushButton* copy_;
};

}  // namespace ui
