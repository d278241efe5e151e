// "Usrednianie": how records are averaged (linear over N or exponential, the average in place
// of the live traces or beside them), the count so far and whether the records are aligned.
#pragma once

#include <QWidget>

#include "traces/record_average.h"

class QComboBox;
class QLabel;
class QSpinBox;

namespace ui {

class AveragingWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr char kTitle[] = "Usrednianie";

  explicit AveragingWindow(QWidget* parent = nullptr);

  traces::AverageMode Mode() const;
  int Records() const;
  bool InPlace() const;  // "zamiast przebiegow"; else beside them
  // The count so far, and whether the trigger runs free (the records are then not aligned).
  void ShowCount(int count, int records, bool freeRunning);
  QString CountText() const;
  QString NoteText() const;

  QComboBox* ModeBox() const { return mode_; }
  QSpinBox* RecordsBox() const { return records_; }
  QComboBox* PlaceBox() const { return place_; }

 signals:
  void ChoiceChanged();

 private:
  QComboBox* mode_;
  QSpinBox* records_;
  QComboBox* place_;
  QLabel* count_;
  QLabel* note_;
};

}  // namespace ui
