/*
 * Paints ready-made text line by line and frames it in a window with a copy button. PanelView
 * keeps the whole string for Text() and the clipboard, and the same string split into lines for
 * painting.
 */
#include "ui/measurement_window.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

PanelView::PanelView(QWidget* parent) : QWidget(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));  // columns line up
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
}

void PanelView::SetText(const QString& text) {
  // Unchanged text costs neither a split nor a repaint; otherwise text_ and lines_ change
  // together, so the copied text matches the painted one.
  if (text == text_) return;
  text_ = text;
  lines_ = text.split('\n');
  update();
}

// Room for 84 digits by 34 lines, from the font alone, so new text does not alter the preferred
// size.
QSize PanelView::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(QLatin1Char('0')) * 84, metrics.lineSpacing() * 34};
}

void PanelView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  const QFontMetrics metrics(font());
  // drawText takes the baseline, hence the ascent below a margin of 6: with ascent 12 and spacing
  // 16 the baselines are 18, 34, 50.
  int y = metrics.ascent() + 6;
  for (const QString& line : lines_) {
    painter.drawText(8, y, line);
    y += metrics.lineSpacing();
  }
}

MeasurementWindow::MeasurementWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QString::fromLatin1(kTitle));
  text_ = new PanelView(this);
  copy_ = new QPushButton(QStringLiteral("Kopiuj"), this);
  connect(copy_, &QPushButton::clicked, this, &MeasurementWindow::CopyText);
  auto* buttons = new QHBoxLayout;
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
