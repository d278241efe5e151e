/*
 * Renders the chart as a scaled bitmap or as PDF vectors, in memory. PictureTargetOf settles the
 * name and format from the dialog's answer; SaveChartPicture then picks the renderer by that
 * format and writes the finished bytes, so the file is not touched before rendering is done.
 */
#include "ui/chart/chart_picture.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>

#include "errors/runtime_error.h"
#include "files/whole_file.h"
#include "ui/chart/scope_chart.h"

namespace ui {
namespace {

constexpr double kPictureScale = 2.0;

}  // namespace

QImage ChartImage(ScopeChart& chart) {
  return chart.toPixmap(chart.width(), chart.height(), kPictureScale).toImage();
}

QByteArray ChartPng(ScopeChart& chart, const char* format) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ChartImage(chart).save(&buffer, format);
  return png;
}

QByteArray ChartPdf(ScopeChart& chart) {
  QByteArray pdf;
  QBuffer buffer(&pdf);
  buffer.open(QIODevice::WriteOnly);
  {
    // One point per on-screen pixel: the page is the chart's size.
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one device unit is one point, so an 800 by 600 chart fills a page of 800
    // by 600 points.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(chart.width(), chart.height()), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("oscyloskop"));
    QCPPainter painter;
    painter.begin(&writer);
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    chart.toPainter(&painter, chart.width(), chart.height());
    // Finishes the document, so that its closing parts are in pdf before it is returned.
    painter.end();
  }
  return pdf;
}

PictureTarget PictureTargetOf(const QString& name, const QString& filter) {
  const QString suffix = QFileInfo(name).suffix().toLower();
  if (suffix.isEmpty()) {
    // The first pattern in the filter counts: with "(*.jpg *.jpeg)" both "wykres" and "wykres."
    // become "wykres.jpg".
    static const QRegularExpression kPattern(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch match = kPattern.match(filter);
    const QString extension = match.hasMatch() ? match.captured(1).toLower() : "png";
    QString fileName = name;
    if (fileName.endsWith('.')) fileName.chop(1);
    return {fileName + '.' + extension, extension.toLatin1()};
  }
  const QByteArray format = suffix.toLatin1();
  // pdf is tested by itself because it is written through QPdfWriter, not as one of Qt's image
  // formats.
  if (format == "pdf" || QImageWriter::supportedImageFormats().contains(format)) {
    return {name, format};
  }
  throw errors::RuntimeError("Nieznany format obrazu \"." + suffix.toStdString() +
                             "\": zapisz jako .png, .pdf, .jpg albo .bmp");
}

void SaveChartPicture(ScopeChart& chart, const PictureTarget& target) {
  const QByteArray picture =
      target.format == "pdf" ? ChartPdf(chart) : ChartPng(chart, target.format.constData());
  errors::CheckFile(files::SaveWholeFile(target.fileName, picture), files::FileAccess::Create);
}

void CopyChartPicture(ScopeChart& chart) {
  QGuiApplication::clipboard()->setImage(ChartImage(chart));
}

}  // namespace ui
