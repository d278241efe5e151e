// "XY": one trace against another (INP1 across, INP2 up unless chosen otherwise), with equal
// scales on both axes as an option and the last records fading behind the newest.
#pragma once

#include <QWidget>
#include <deque>
#include <vector>

#include "traces/xy_trace.h"

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QLabel;
class QPushButton;
class QSpinBox;

namespace ui {

class XyPoints;

enum class XySource { Inp1, Inp2, AverageInp1, AverageInp2, Math };

class XyWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr char kTitle[] = "XY";

  explicit XyWindow(QWidget* parent = nullptr);

  XySource Horizontal() const;
  XySource Vertical() const;
  int Persistence() const;
  bool EqualScales() const;

  // The frames, oldest first, and the axes' titles; `note` says what could not be drawn.
  void Show(const std::deque<std::vector<traces::XyPoint>>& frames, const QString& horizontal,
            const QString& vertical, const QString& note);
  QString NoteText() const;

  QComboBox* HorizontalBox() const { return horizontal_; }
  QComboBox* VerticalBox() const { return vertical_; }
  QSpinBox* PersistenceBox() const { return persistence_; }
  QCheckBox* EqualScalesBox() const { return equal_; }
  QPushButton* ClearButton() const { return clear_; }
  QCustomPlot* Chart() const { return chart_; }
  // The records drawn, oldest first.
  const std::deque<std::vector<traces::XyPoint>>& Drawn() const;

 signals:
  void ChoiceChanged();
  void Cleared();

 private:
  QComboBox* horizontal_;
  QComboBox* vertical_;
  QSpinBox* persistence_;
  QCheckBox* equal_;
  QPushButton* clear_;
  QLabel* note_;
  QCustomPlot* chart_;
  XyPoints* points_;
};

}  // namespace ui
