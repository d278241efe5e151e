// Files written complete or not at all: a temporary file renamed over the old one once whole,
// so a failure (a full disk, a pulled stick) never leaves half a file under the name.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <memory>

namespace files {

// Where the file's bytes go. Each call returns 0 or a Linux error number.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual int Open() = 0;
  virtual int Write(const char* data, std::size_t size) = 0;
  // Makes the written file the one under the name; the old file stays whole until then.
  virtual int Commit() = 0;
};

// The file named `fileName` (relative to the current directory), written through QSaveFile: a
// temporary file renamed over the old one once complete; a folder that cannot take the
// temporary file but a file that is writable gets written directly. A name that is an existing
// file of another kind (a device, a FIFO) is written into directly: renaming over it would
// replace it. A FIFO nobody reads fails at once (ENXIO) rather than waiting for a reader.
class SaveFileOutput final : public OutputFile {
 public:
  explicit SaveFileOutput(QString fileName);
  ~SaveFileOutput() override;
  int Open() override;
  int Write(const char* data, std::size_t size) override;
  int Commit() override;

 private:
  struct File;
  QString fileName_;
  std::unique_ptr<File> file_;
  int directFd_ = -1;  // a device or FIFO, written without a temporary file
};

// Saves `bytes` as the named file that way (complete or not there; a device written into).
// Returns 0, or the Linux error number of the first failure (105 for an empty name).
int SaveWholeFile(const QString& fileName, const QByteArray& bytes);
// Saves `bytes` as a new file of that name, complete or not there, never over another: EEXIST
// when the name is taken, also by a file made while these bytes were being written.
int SaveNewWholeFile(const QString& fileName, const QByteArray& bytes);

}  // namespace files
