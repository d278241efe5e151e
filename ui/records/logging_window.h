// "Zapis rekordow": while the window keeps every record, where they go and how many were kept
// and dropped; in a window of its own, with a button that stops it.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace ui {

class LoggingWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr char kTitle[] = "Zapis rekordow";
  explicit LoggingWindow(QWidget* parent = nullptr);

  void ShowCounts(const QString& folder, std::size_t written, std::size_t dropped);
  QString Text() const;
  QPushButton* StopButton() const { return stop_; }

 signals:
  // The button, or the window's close button: the logging is to stop.
  void StopRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* text_;
  QPushButton* stop_;
};

}  // namespace ui
