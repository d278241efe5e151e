// "Wzorzec": the reference traces, each with its name, its visibility and the settings it was
// taken with; the present record taken as one, one read from a file, one removed.
#pragma once

#include <QWidget>
#include <vector>

#include "traces/reference_traces.h"

class QPushButton;
class QTableWidget;

namespace ui {

class ReferencesWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr char kTitle[] = "Wzorzec";

  explicit ReferencesWindow(QWidget* parent = nullptr);

  // The references as kept; `recordRateHz` the present record's rate, which a reference taken at
  // another rate is compared with.
  void Show(const std::vector<traces::ReferenceTrace>& references, double recordRateHz);
  // The row chosen, when there is one.
  int ChosenRow() const;
  QTableWidget* Table() const { return table_; }
  QPushButton* TakeButton() const { return take_; }
  QPushButton* LoadButton() const { return load_; }
  QPushButton* RemoveButton() const { return remove_; }

 signals:
  void TakeRecord();
  void LoadFile();
  void Remove(int row);
  void ShownChanged(int row, bool shown);

 private:
  void FitTable();

  QTableWidget* table_;
  QPushButton* take_;
  QPushButton* load_;
  QPushButton* remove_;
};

}  // namespace ui
