// The chart as a picture for a report: saved as PNG or PDF, or copied to the clipboard.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace ui {

class ScopeChart;

// The chart exactly as shown (its present zoom and pan) at twice the on-screen resolution.
QImage ChartImage(ScopeChart& chart);
// That picture as PNG, or in another image format Qt writes ("jpg", "bmp", ...).
QByteArray ChartPng(ScopeChart& chart, const char* format = "png");
// The chart as vectors, on a PDF page of its on-screen size in points.
QByteArray ChartPdf(ScopeChart& chart);

// Where and how a picture is saved.
struct PictureTarget {
  QString fileName;
  QByteArray format;  // "pdf", or an image format Qt writes: "png", "jpg", "bmp", ...
  friend bool operator==(const PictureTarget&, const PictureTarget&) = default;
};

// The file and format for a name chosen with a dialog's filter ("Dokument PDF (*.pdf)"): a
// name without an extension takes the filter's (PNG when there is none); an extension decides
// the format, whatever the filter: PDF, or any image format Qt can write. Throws
// errors::RuntimeError naming the extension when nothing writes it.
PictureTarget PictureTargetOf(const QString& name, const QString& filter);

// The picture in the target's format, written to a temporary file renamed into place, so it is
// complete or not there and an old file of that name is kept on failure. Throws
// errors::RuntimeError with the runtime's message for the system's error.
void SaveChartPicture(ScopeChart& chart, const PictureTarget& target);

// Puts the picture on the clipboard as an image.
void CopyChartPicture(ScopeChart& chart);

}  // namespace ui
