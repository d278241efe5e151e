/*
 * Lets the operator pick the math operation and shows a text handed in from outside; the window
 * computes no trace, it raises ChoiceChanged for the listener to read Operation again.
 */
#include "ui/traces/math_window.h"

#include <QComboBox>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/tool_frame/panel_view.h"

namespace ui {

MathWindow::MathWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QString::fromLatin1(kTitle));
  operation_ = new QComboBox(this);
  // Rows follow kMathOperations, so a row's index is also the index into that array.
  for (const traces::MathOperation operation : traces::kMathOperations) {
    operation_->addItem(QString::fromLatin1(traces::NameOf(operation)));
  }
  text_ = new PanelView(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(operation_);
  layout->addWidget(text_, 1);
  connect(operation_, &QComboBox::currentIndexChanged, this, &MathWindow::ChoiceChanged);
}

traces::MathOperation MathWindow::Operation() const {
  // With nothing selected the index is -1, which max turns into 0, the first operation.
  return traces::kMathOperations[static_cast<std::size_t>(std::max(0, operation_->currentIndex()))];
}

void MathWindow::SetText(const QString& text) {
  text_->SetText(text);
}

QString MathWindow::Text() const {
  return text_->Text();
}

}  // namespace ui
