#include "ui/tool_frame/panel_view.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

namespace ui {

PanelView::PanelView(QWidget* parent) : QWidget(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));  // columns line up
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
}

void PanelView::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  lines_ = text.split('\n');
  update();
}

QSize PanelView::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(QLatin1Char('0')) * 84, metrics.lineSpacing() * 34};
}

void PanelView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  const QFontMetrics metrics(font());
  int y = metrics.ascent() + 6;
  for (const QString& line : lines_) {
    painter.drawText(8, y, line);
    y += metrics.lineSpacing();
  }
}

}  // namespace ui
