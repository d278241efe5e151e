// "Pomiary": the record's measurements and the cursors' readout, in a window of its own beside
// the main window; not modal.
#pragma once

#include <QWidget>

class QPushButton;

namespace ui {

// Lines of text in a fixed-pitch font, painted as they are: replacing them costs no layout, so
// the window keeps up with every record of the loop.
class PanelView : public QWidget {
 public:
  explicit PanelView(QWidget* parent = nullptr);
  void SetText(const QString& text);
  QString Text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QStringList lines_;
};

class MeasurementWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr char kTitle[] = "Pomiary";

  explicit MeasurementWindow(QWidget* parent = nullptr);

  void SetText(const QString& text);
  QString Text() const;
  // "Kopiuj": the text to the clipboard.
  void CopyText();
  QPushButton* CopyButton() const { return copy_; }

 private:
  PanelView* text_;
  QPushButton* copy_;
};

}  // namespace ui
