/*
 * Paints lines of text directly and keeps in least_ the room they need. SetText splits and
 * measures the text, then asks for a repaint, and for a new layout only when the text outgrows
 * least_. Both size hints build on least_, so a layout that honours them does not cut the text.
 */
#include "ui/tool_frame/panel_view.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace ui {
namespace {

constexpr int kMargin = 6;  // above and below the lines
constexpr int kIndent = 8;  // left and right of them

}  // namespace

PanelView::PanelView(QWidget* parent) : QWidget(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));  // columns line up
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  least_ = TextSize();
}

void PanelView::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  lines_ = text.split('\n');
  const QSize needed = TextSize();
  if (needed.width() > least_.width() || needed.height() > least_.height()) {
    // Width and height grow separately: a least size of 320 by 180 and a text of 300 by 200 give
    // 320 by 200.
    least_ = least_.expandedTo(needed);
    updateGeometry();
  }
  update();
}

void PanelView::SetRoomFor(int columns, int lines) {
  columns_ = columns;
  rows_ = lines;
  updateGeometry();
}

QSize PanelView::TextSize() const {
  const QFontMetrics metrics(font());
  int widest = 0;
  for (const QString& line : lines_) widest = std::max(widest, metrics.horizontalAdvance(line));
  return {widest + 2 * kIndent,
          static_cast<int>(lines_.size()) * metrics.lineSpacing() + 2 * kMargin};
}

QSize PanelView::sizeHint() const {
  const QFontMetrics metrics(font());
  return QSize(metrics.horizontalAdvance(QLatin1Char('0')) * columns_ + 2 * kIndent,
               metrics.lineSpacing() * rows_ + 2 * kMargin)
      .expandedTo(least_);
}

QSize PanelView::minimumSizeHint() const {
  return least_;
}

void PanelView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    // Measured afresh from the current text alone, so a smaller font may shrink the least size.
    least_ = TextSize();
    updateGeometry();
  }
  QWidget::changeEvent(event);
}

void PanelView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  const QFontMetrics metrics(font());
  // drawText takes the baseline, so the first line starts one ascent below the margin.
  int y = metrics.ascent() + kMargin;
  for (const QString& line : lines_) {
    painter.drawText(kIndent, y, line);
    y += metrics.lineSpacing();
  }
}

}  // namespace ui
