/*
 * Shows the folder and counts it is given and reports the wish to stop; it ends no logging itself.
 * The button and the closing of the window emit the same signal, so the owner needs one handler.
 */
#include "ui/records/logging_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

LoggingWindow::LoggingWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QString::fromLatin1(kTitle));
  text_ = new QLabel(this);
  // A folder name is shown literally, even if it looks like markup.
  text_->setTextFormat(Qt::PlainText);
  stop_ = new QPushButton(QStringLiteral("Zatrzymaj zapis"), this);
  connect(stop_, &QPushButton::clicked, this, &LoggingWindow::StopRequested);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(stop_, 0, Qt::AlignRight);
}

void LoggingWindow::ShowCounts(const QString& folder, std::size_t written, std::size_t dropped) {
  text_->setText(QStringLiteral("Zapisuje kazdy rekord w\n  %1\nZapisane rekordy: %2\nPominiete "
                                "(dysk nie nadazal): %3")
                     .arg(folder)
                     .arg(written)
                     .arg(dropped));
}

void LoggingWindow::closeEvent(QCloseEvent* event) {
  // Emitted as well when the owner calls close(), as RecordLogging::Stop does, so the handler must
  // bear a second request.
  emit StopRequested();
  QWidget::closeEvent(event);
}

QString LoggingWindow::Text() const {
  return text_->text();
}

}  // namespace ui
