/*
 * Builds the program's message boxes and runs its file dialogs. The Make functions return boxes
 * that are not yet shown, and QtOperatorDialogs decides how each appears: errors and Help block in
 * exec, while information stays open beside the main window. The save dialogs share AskSaveName
 * and differ in title, default name, filters and options.
 */
#include "ui/dialogs/operator_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "errors/runtime_error.h"
#include "ui/dialogs/record_target.h"

namespace ui {

std::unique_ptr<QMessageBox> MakeErrorBox(const QString& title, const std::string& message) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, title,
                                           QString::fromLocal8Bit(errors::WithFinalPeriod(message)),
                                           QMessageBox::Ok);
  // Plain text keeps Qt from reading a message that contains tags as rich text.
  box->setTextFormat(Qt::PlainText);
  return box;
}

std::unique_ptr<QMessageBox> MakeHelpBox(const QString& title) {
  auto box =
      std::make_unique<QMessageBox>(QMessageBox::NoIcon, title, kHelpMessage, QMessageBox::Ok);
  box->setTextFormat(Qt::PlainText);
  box->setDefaultButton(QMessageBox::Ok);
  box->setEscapeButton(QMessageBox::Ok);
  return box;
}

std::unique_ptr<QMessageBox> MakeAdviceBox(const QString& title, const std::string& text) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Information, title,
                                           QString::fromStdString(text), QMessageBox::Ok);
  box->setTextFormat(Qt::PlainText);
  // Keeps the main window usable while the advice is on screen; the caller must show the box with
  // show and keep it alive.
  box->setWindowModality(Qt::NonModal);
  return box;
}

void QtOperatorDialogs::ShowError(const std::string& message) {
  // The temporary box lives until exec returns, which is when the operator has closed it.
  MakeErrorBox(title_, message)->exec();
}

void QtOperatorDialogs::ShowInformation(const std::string& text) {
  // show returns at once, so the member has to own the box. Assigning a new one destroys the
  // previous, which leaves at most one information box.
  information_ = MakeAdviceBox(title_, text);
  information_->show();
}

namespace {

// The standard save dialog, at `defaultName` in the current folder.
ChosenFile AskSaveName(const QString& title, const char* defaultName, const QString& filters,
                       QFileDialog::Options options = {}) {
  ChosenFile chosen;
  // On cancel Qt returns an empty name, which callers must check before using the result. The
  // chosen filter comes back through the pointer.
  chosen.name =
      QFileDialog::getSaveFileName(nullptr, title, QDir::current().absoluteFilePath(defaultName),
                                   filters, &chosen.filter, options);
  return chosen;
}

}  // namespace

ChosenFile QtOperatorDialogs::AskPictureFileName() {
  return AskSaveName(kPictureDialogTitle, kPictureDefaultName, kPictureFilters);
}

ChosenFile QtOperatorDialogs::AskRecordFileName() {
  return AskSaveName(kRecordDialogTitle, kRecordDefaultName, RecordFilters());
}

// Any name in the folder will do: the records are numbered there, nothing is overwritten.
ChosenFile QtOperatorDialogs::AskLoggingFileName() {
  // The chosen name just stands for a folder and a format, so Qt's question about replacing an
  // existing file would mislead.
  return AskSaveName(QStringLiteral("Zapisuj kazdy rekord: folder i format"), kRecordDefaultName,
                     RecordFilters(), QFileDialog::DontConfirmOverwrite);
}

QString QtOperatorDialogs::AskReferenceFileName() {
  return QFileDialog::getOpenFileName(
      nullptr, QStringLiteral("Wzorzec z pliku"), QString(),
      ReadableRecordsFilter() + QStringLiteral(";;Wszystkie pliki (*)"));
}

void QtOperatorDialogs::CloseWindows() {
  // Reaches the fallback help window; a viewer started by the desktop's opener is a separate
  // program and stays open.
  helpViewer_.CloseOwnWindow();
  if (information_) information_->close();
}

void QtOperatorDialogs::ShowHelp() {
  // The box blocks, so the help text opens after the operator has dismissed it.
  MakeHelpBox(title_)->exec();
  helpViewer_.Open(HelpFilePath());
}

}  // namespace ui
