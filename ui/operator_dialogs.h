// The message boxes the window shows, and opening the help text; replaceable in tests.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "ui/help_text.h"

class QMessageBox;

namespace ui {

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
  // The name to save the chart's picture under; empty when the operator cancelled.
  virtual QString AskPictureFileName() = 0;
};

// The real boxes, captioned with the application's title.
class QtOperatorDialogs final : public OperatorDialogs {
 public:
  explicit QtOperatorDialogs(QString applicationTitle) : title_(std::move(applicationTitle)) {}
  void ShowError(const std::string& message) override;
  void ShowHelp() override;
  // A standard save dialog offering PNG and PDF, at wykres.png in the current folder.
  QString AskPictureFileName() override;

 private:
  QString title_;
  HelpViewer helpViewer_;
};

// The boxes as they are shown: parentless, so centred on the screen and modal to the whole
// application; the caption is set on the box itself.
std::unique_ptr<QMessageBox> MakeErrorBox(const QString& title, const std::string& message);
std::unique_ptr<QMessageBox> MakeHelpBox(const QString& title);

}  // namespace ui
