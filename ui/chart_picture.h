// The chart as a picture for a report: saved as PNG or PDF, or copied to the clipboard.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace ui {

class ScopeChart;

// The chart exactly as shown (its present zoom and pan) at twice the on-screen resolution.
QImage ChartImage(ScopeChart& chart);
// That picture as PNG.
QByteArray ChartPng(ScopeChart& chart);
// The chart as vectors, on a PDF page of its on-screen size in points.
QByteArray ChartPdf(ScopeChart& chart);

// Saves the picture under `fileName`: PDF when the name ends in ".pdf" (any case), else PNG.
// The file is written to a temporary file renamed into place, so it is complete or not there
// and an old file of that name is kept on failure. Throws card::RuntimeError with the
// runtime's message for the system's error.
void SaveChartPicture(ScopeChart& chart, const QString& fileName);

// Puts the picture on the clipboard as an image.
void CopyChartPicture(ScopeChart& chart);

}  // namespace ui
