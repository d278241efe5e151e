// The text every tool window shows its numbers in.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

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

}  // namespace ui
