/*
 * Frames the measurement text in a window with a copy button; the window keeps no string of its
 * own and passes text to and from its panel.
 */
#include "ui/measurements/measurement_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

// Qt::Window makes this a top-level window despite its parent, which still deletes it along with
// its other children.
MeasurementWindow::MeasurementWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QString::fromLatin1(kTitle));
  text_ = new PanelView(this);
  copy_ = new QPushButton(QStringLiteral("Kopiuj"), this);
  connect(copy_, &QPushButton::clicked, this, &MeasurementWindow::CopyText);
  auto* buttons = new QHBoxLayout;
  // The stretch takes the spare width, which keeps the button at the row's end.
  buttons->addStretch();
  buttons->addWidget(copy_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addLayout(buttons);
}

void MeasurementWindow::SetText(const QString& text) {
  text_->SetText(text);
}

QString MeasurementWindow::Text() const {
  return text_->Text();
}

void MeasurementWindow::CopyText() {
  QGuiApplication::clipboard()->setText(Text());
}

}  // namespace ui
