// "Matematyka": the math trace's operation, and its values in its unit.
#pragma once

#include <QWidget>

#include "traces/math_trace.h"

class QComboBox;

namespace ui {

class PanelView;

class MathWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr char kTitle[] = "Matematyka";

  explicit MathWindow(QWidget* parent = nullptr);

  traces::MathOperation Operation() const;
  void SetText(const QString& text);
  QString Text() const;
  QComboBox* OperationBox() const { return operation_; }

 signals:
  void ChoiceChanged();

 private:
  QComboBox* operation_;
  PanelView* text_;
};

}  // namespace ui
