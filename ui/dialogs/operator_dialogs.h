// The message boxes the window shows, and opening the help text; replaceable in tests.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "ui/dialogs/help_text.h"

class QMessageBox;

namespace ui {

// A file name the operator chose in a save dialog, with the filter chosen with it.
struct ChosenFile {
  QString name;    // empty when the operator cancelled
  QString filter;  // one of the dialog's filters, e.g. "Dokument PDF (*.pdf)"
};

inline constexpr char kHelpMessage[] = "Otworz plik \"tryby_pracy.txt\" ";
inline constexpr char kPictureDialogTitle[] = "Zapisz wykres";
inline constexpr char kPictureDefaultName[] = "wykres.png";
inline constexpr char kPictureFilters[] = "Obraz PNG (*.png);;Dokument PDF (*.pdf)";

class OperatorDialogs {
 public:
  virtual ~OperatorDialogs() = default;
  // The error box for a failure's message, in the local 8-bit character set (the period is
  // added here).
  virtual void ShowError(const std::string& message) = 0;
  // Help: the message box, then the help text opened with the desktop's viewer.
  virtual void ShowHelp() = 0;
  // The name to save the chart's picture under, and the filter chosen.
  virtual ChosenFile AskPictureFileName() = 0;
  // The name to save the record under, and the filter (the format) chosen.
  virtual ChosenFile AskRecordFileName() { return {}; }
  // Where and how to keep every record: a first file's name in the folder, and the format.
  virtual ChosenFile AskLoggingFileName() { return {}; }
  // A record file to keep as a reference trace; empty when the operator cancelled.
  virtual QString AskReferenceFileName() { return {}; }
  // A box that tells the operator how something ended (information icon, OK), not modal.
  virtual void ShowInformation(const std::string& text) { (void)text; }
  // Closes the windows these dialogs opened (Help's own window): the main window is closing.
  virtual void CloseWindows() {}
};

// The real boxes, captioned with the application's title.
class QtOperatorDialogs final : public OperatorDialogs {
 public:
  // `helpOpener`: the desktop's opener for Help's text (xdg-open).
  explicit QtOperatorDialogs(QString applicationTitle, QStringList helpOpener = {"xdg-open"})
      : title_(std::move(applicationTitle)), helpViewer_(std::move(helpOpener)) {}
  void ShowError(const std::string& message) override;
  void ShowInformation(const std::string& text) override;
  void ShowHelp() override;
  void CloseWindows() override;
  // A standard save dialog offering PNG and PDF, at wykres.png in the current folder.
  ChosenFile AskPictureFileName() override;
  ChosenFile AskRecordFileName() override;
  ChosenFile AskLoggingFileName() override;
  // An open dialog for any record file the program reads.
  QString AskReferenceFileName() override;

 private:
  QString title_;
  HelpViewer helpViewer_;
  std::unique_ptr<QMessageBox> information_;
};

// The boxes as they are shown: parentless, so centred on the screen and modal to the whole
// application; the caption is set on the box itself.
std::unique_ptr<QMessageBox> MakeErrorBox(const QString& title, const std::string& message);
std::unique_ptr<QMessageBox> MakeHelpBox(const QString& title);
// A box that tells the operator what to do (information icon, OK), not modal.
std::unique_ptr<QMessageBox> MakeAdviceBox(const QString& title, const std::string& text);

}  // namespace ui
