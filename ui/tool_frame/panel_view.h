// The text every tool window shows its numbers in.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace ui {

// Lines of text in a fixed-pitch font, painted as they are: replacing them costs no layout, so
// the window keeps up with every record of the loop. Its least size is the largest text it has
// shown, so the window grows with its text and never cuts it; it asks for a layout only when
// the text outgrows that.
class PanelView : public QWidget {
 public:
  explicit PanelView(QWidget* parent = nullptr);
  void SetText(const QString& text);
  QString Text() const { return text_; }
  // The size it asks for beyond its text, in characters and lines (84 by 34 unless set).
  void SetRoomFor(int columns, int lines);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QSize TextSize() const;

  QString text_;
  QStringList lines_;
  int columns_ = 84;
  int rows_ = 34;
  QSize least_;
};

}  // namespace ui
