/*
 * Renders the chart off screen, as a bitmap or as PDF drawing commands, and hands the result to a
 * file or the clipboard. Both formats are built whole in memory first, so SaveChartPicture passes
 * on finished bytes.
 */
#include "ui/chart_picture.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>

#include "results/results_file.h"
#include "ui/scope_chart.h"

namespace ui {
namespace {

constexpr double kPictureScale = 2.0;

}  // namespace

QImage ChartImage(ScopeChart& chart) {
  return chart.toPixmap(chart.width(), chart.height(), kPictureScale).toImage();
}

QByteArray ChartPng(ScopeChart& chart) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ChartImage(chart).save(&buffer, "PNG");
  return png;
}

QByteArray ChartPdf(ScopeChart& chart) {
  QByteArray pdf;
  QBuffer buffer(&pdf);
  buffer.open(QIODevice::WriteOnly);
  {
    // One point per on-screen pixel: the page is the chart's size.
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one point, so a 600 by 400 chart fills a page of 600
    // by 400 points.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(chart.width(), chart.height()), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("oscyloskop"));
    QCPPainter painter;
    painter.begin(&writer);
    painter.setMode(QCPPainter::pmVectorized);
    // setMode switches one flag on and leaves the others, so both modes hold.
    painter.setMode(QCPPainter::pmNoCaching);
    chart.toPainter(&painter, chart.width(), chart.height());
    painter.end();
  }
  return pdf;
}

void SaveChartPicture(ScopeChart& chart, const QString& fileName) {
  // Any other ending gets PNG content, whatever the name says.
  const QByteArray picture = fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)
                                 ? ChartPdf(chart)
                                 : ChartPng(chart);
  results::SaveWholeFile(fileName, picture);
}

void CopyChartPicture(ScopeChart& chart) {
  QGuiApplication::clipboard()->setImage(ChartImage(chart));
}

}  // namespace ui
