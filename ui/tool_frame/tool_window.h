// A tool window behind a checkable entry of the chart's menu: made the first time the entry is
// checked, kept beside and above the main window (KeepBeside), shown and hidden with the entry, and
// the entry unchecked when the window is closed by its own button. Says when it shows or hides.
#pragma once

#include <QAction>
#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>

namespace ui {

class ToolWindow : public QObject {
  Q_OBJECT

 public:
  ToolWindow(QWidget& mainWindow, const QString& entry,
             std::function<std::unique_ptr<QWidget>(QWidget& mainWindow)> make);
  ~ToolWindow() override;

  QAction* Action() { return &action_; }
  QWidget* Window() const { return window_.get(); }
  bool Shown() const { return window_ && window_->isVisible(); }
  void Close();

 signals:
  // The window showed (true) or hid, from the entry or by its own button.
  void ShownChanged(bool shown);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& mainWindow_;
  QAction action_;
  std::function<std::unique_ptr<QWidget>(QWidget&)> make_;
  std::unique_ptr<QWidget> window_;
};

}  // namespace ui
