// Help's text: found in the current folder or the installed copy, opened with the desktop's
// viewer, or shown in a window of the program's own when the desktop has none.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class QPlainTextEdit;

namespace ui {

inline constexpr char kHelpFile[] = "tryby_pracy.txt";

// Where an installation keeps the text: <prefix>/share/oscyloskop, beside the program's bin.
QString InstalledDataFolder();

// tryby_pracy.txt in the current folder when it is there, else the copy in `installedFolder`;
// the current folder's name when neither exists.
QString HelpFilePath(const QString& installedFolder = InstalledDataFolder());

// Opens a text file with the desktop's opener (xdg-open), started without the card's ports.
// When the opener cannot be started or ends with a failure (no program for text files), the
// text is shown in a plain read-only window instead.
class HelpViewer : public QObject {
  Q_OBJECT

 public:
  explicit HelpViewer(QStringList opener = {"xdg-open"});
  ~HelpViewer() override;

  void Open(const QString& file);

  // The program's own window, once it was needed.
  QPlainTextEdit* OwnWindow() const { return ownWindow_.get(); }
  // Closes the program's own window, if it is open.
  void CloseOwnWindow();

 signals:
  // The opener has ended (true when it succeeded), or could not be started (false).
  void OpenerFinished(bool succeeded);

 private:
  void ShowOwnWindow();
  void Poll();

  QStringList opener_;
  std::unique_ptr<QPlainTextEdit> ownWindow_;
  QTimer poll_;
  pid_t pid_ = -1;
  QString file_;  // the text last asked for
};

}  // namespace ui
