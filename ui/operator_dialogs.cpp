/*
 * Builds the message boxes and runs them and the save dialogs. The Make functions only configure a
 * box and hand over its ownership; ShowError and ShowHelp run one with exec(), which blocks until
 * the operator closes it. The Ask methods block too, each starting at a default name in the
 * current folder and returning the name with the filter picked, the name empty after a cancel.
 */
#include "ui/operator_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "card/runtime_error.h"
#include "ui/record_export.h"

namespace ui {

std::unique_ptr<QMessageBox> MakeErrorBox(const QString& title, const std::string& message) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, title,
                                           QString::fromLocal8Bit(card::WithFinalPeriod(message)),
                                           QMessageBox::Ok);
  // Plain text, as Qt would otherwise guess the format and could render a message containing tags
  // as rich text.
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
  // Leaves the other windows usable while the box is open through show(). The caller must keep the
  // returned pointer that long, since the box is destroyed with it.
  box->setWindowModality(Qt::NonModal);
  return box;
}

void QtOperatorDialogs::ShowError(const std::string& message) {
  MakeErrorBox(title_, message)->exec();
}

ChosenFile QtOperatorDialogs::AskPictureFileName() {
  ChosenFile chosen;
  chosen.name = QFileDialog::getSaveFileName(nullptr, kPictureDialogTitle,
                                             QDir::current().absoluteFilePath(kPictureDefaultName),
                                             kPictureFilters, &chosen.filter);
  return chosen;
}

ChosenFile QtOperatorDialogs::AskRecordFileName() {
  ChosenFile chosen;
  // The dialog writes the picked filter into chosen.filter; RecordTargetOf needs it for a name
  // typed without an extension.
  chosen.name = QFileDialog::getSaveFileName(nullptr, kRecordDialogTitle,
                                             QDir::current().absoluteFilePath(kRecordDefaultName),
                                             kRecordFilters, &chosen.filter);
  return chosen;
}

ChosenFile QtOperatorDialogs::AskLoggingFileName() {
  ChosenFile chosen;
  // No overwrite question: RecordLogging takes only the folder and format from this name, not the
  // file itself.
  chosen.name = QFileDialog::getSaveFileName(
      nullptr, QStringLiteral("Zapisuj kazdy rekord: folder i format"),
      QDir::current().absoluteFilePath(kRecordDefaultName), kRecordFilters, &chosen.filter,
      QFileDialog::DontConfirmOverwrite);
  return chosen;
}

void QtOperatorDialogs::CloseWindows() {
  helpViewer_.CloseOwnWindow();
}

void QtOperatorDialogs::ShowHelp() {
  MakeHelpBox(title_)->exec();
  // Reached only once the box is closed, because exec() waits for it.
  helpViewer_.Open(HelpFilePath());
}

}  // namespace ui
