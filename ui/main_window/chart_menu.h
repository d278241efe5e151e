// The chart's right-click menu: the picture, the record, every record kept, then the views
// (Pomiary, Widmo, the cursors) and the calibration.
#pragma once

#include <QMenu>
#include <functional>
#include <memory>

class QAction;
class QWidget;

namespace ui {

struct ChartMenuEntries {
  std::function<void()> savePicture;  // "Zapisz wykres jako obraz..."
  std::function<void()> copyPicture;  // "Kopiuj wykres do schowka"
  std::function<void()> saveRecord;   // "Zapisz rekord jako..."
  QAction* logging;                   // "Zapisuj kazdy rekord...", checkable
  QAction* measurements;              // "Pomiary", checkable
  QAction* spectrum;                  // "Widmo", checkable
  QAction* averaging;                 // "Usrednianie", checkable
  QAction* math;                      // "Matematyka", checkable
  QAction* references;                // "Wzorzec", checkable
  QAction* xy;                        // "XY", checkable
  std::function<void(bool)> cursors;  // "Kursory", checkable
  std::function<void()> calibration;  // "Kalibracja..."
};

// The menu, its entries in that order; each function runs when its entry is chosen.
std::unique_ptr<QMenu> MakeChartMenu(QWidget* parent, const ChartMenuEntries& entries);

}  // namespace ui
