/*
 * Offers a choice of math operation above a text panel and formats the summary of a math trace.
 * The window computes nothing itself: a new choice goes out through ChoiceChanged, and the text
 * comes in through SetText.
 */
#include "ui/math_window.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "measurements/units.h"
#include "ui/measurement_window.h"

namespace ui {

QString MathSummaryText(const traces::MathTrace& trace) {
  const auto number = [](double value) {
    return QString::fromStdString(measurements::NumberText(value, 6));
  };
  QString text = QString::fromLatin1(traces::NameOf(trace.operation)) + " [" +
                 QString::fromStdString(trace.UnitText()) + "]";
  // A trace without levels gives only the heading line with its name and unit.
  if (const auto levels = traces::LevelsOf(trace)) {
    text += QStringLiteral("\nminimum %1, maksimum %2\nsrednia %3, RMS %4")
                .arg(number(levels->minimum), number(levels->maximum), number(levels->mean),
                     number(levels->rms));
  }
  return text;
}

MathWindow::MathWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QString::fromLatin1(kTitle));
  operation_ = new QComboBox(this);
  for (const traces::MathOperation operation :
       {traces::MathOperation::Difference, traces::MathOperation::Sum,
        traces::MathOperation::Product}) {
    operation_->addItem(QString::fromLatin1(traces::NameOf(operation)));
  }
  text_ = new PanelView(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(operation_);
  layout->addWidget(text_, 1);
  // Connected after the items are added, because the first item added becomes current and would
  // already report a change.
  connect(operation_, &QComboBox::currentIndexChanged, this, &MathWindow::ChoiceChanged);
}

// Casts the list index straight to the enum, so the constructor must add Difference, Sum and
// Product in the order of their enum values, starting at 0.
traces::MathOperation MathWindow::Operation() const {
  return static_cast<traces::MathOperation>(operation_->currentIndex());
}

void MathWindow::SetText(const QString& text) {
  text_->SetText(text);
  text_->updateGeometry();
}

QString MathWindow::Text() const {
  return text_->Text();
}

}  // namespace ui
