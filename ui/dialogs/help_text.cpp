/*
 * Locates the help text and shows it through an external opener, with a read-only window as the
 * fallback. Open starts the opener as a child process, and a timer then calls Poll until that
 * child has ended, so the user interface does not block. A failed start or an unsuccessful end
 * leads to ShowOwnWindow, and OpenerFinished reports the outcome.
 */
#include "ui/dialogs/help_text.h"

#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>

#include "card/child_process.h"

namespace ui {
namespace {

constexpr int kPollMs = 100;

std::vector<std::string> ToStd(const QStringList& list) {
  std::vector<std::string> out;
  for (const QString& item : list) out.push_back(item.toStdString());
  return out;
}

}  // namespace

QString InstalledDataFolder() {
  // cleanPath folds the "..": a program in /usr/bin gives /usr/share/oscyloskop.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/../share/oscyloskop"));
}

QString HelpFilePath(const QString& installedFolder) {
  const QString here = QDir::current().absoluteFilePath(kHelpFile);
  if (QFileInfo::exists(here)) return here;
  const QString installed = QDir(installedFolder).absoluteFilePath(kHelpFile);
  if (QFileInfo::exists(installed)) return installed;
  return here;
}

HelpViewer::HelpViewer(QStringList opener) : opener_(std::move(opener)) {
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &HelpViewer::Poll);
}

// Defined here because destroying the unique_ptr needs the complete QPlainTextEdit type, which the
// header just forward-declares.
HelpViewer::~HelpViewer() = default;

void HelpViewer::Open(const QString& file) {
  // Stored before the check below, so if an opener still running then fails, the window shows the
  // file asked for last.
  file_ = file;
  if (pid_ > 0) return;  // the opener from last time is still at work
  std::vector<std::string> arguments = ToStd(opener_.mid(1));
  arguments.push_back(file.toStdString());
  const std::string program = card::FindProgram(opener_.value(0).toStdString());
  pid_ = program.empty() ? -1 : card::StartProgram(program, arguments);
  if (pid_ < 0) {
    ShowOwnWindow();
    emit OpenerFinished(false);
    return;
  }
  poll_.start();
}

void HelpViewer::Poll() {
  int status = 0;
  // WNOHANG makes this return at once, with 0 while the child runs. When the child has ended, the
  // call also reaps it, so no zombie process remains.
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == 0) return;  // still running: a viewer may keep it until it closes
  poll_.stop();
  // Cleared before the signal is emitted, so a slot connected to it can call Open again.
  pid_ = -1;
  // An error from waitpid, an end by a signal and a nonzero exit code all count as failure.
  const bool succeeded = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!succeeded) ShowOwnWindow();
  emit OpenerFinished(succeeded);
}

void HelpViewer::CloseOwnWindow() {
  if (ownWindow_) ownWindow_->close();
}

void HelpViewer::ShowOwnWindow() {
  QFile text(file_);
  if (!ownWindow_) {
    ownWindow_ = std::make_unique<QPlainTextEdit>();
    ownWindow_->setReadOnly(true);
    ownWindow_->setLineWrapMode(QPlainTextEdit::NoWrap);
    ownWindow_->resize(640, 480);
  }
  const QFileInfo about(file_);
  ownWindow_->setWindowTitle(about.fileName() + QStringLiteral(" - ") + about.absolutePath());
  // If the file cannot be opened, the reason takes the place of the text.
  ownWindow_->setPlainText(text.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(text.readAll())
                                                          : text.errorString());
  ownWindow_->show();
  ownWindow_->raise();
  ownWindow_->activateWindow();
}

}  // namespace ui
