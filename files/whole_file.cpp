#include "files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSaveFile>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

namespace files {
namespace {

constexpr int kEmptyNameError = 105;

// An error number for a failure that left errno unset.
int ErrorOr(int error) {
  return error != 0 ? error : EIO;
}

}  // namespace

struct SaveFileOutput::File {
  explicit File(const QString& name) : file(name) { file.setDirectWriteFallback(true); }
  QSaveFile file;
};

SaveFileOutput::SaveFileOutput(QString fileName) : fileName_(std::move(fileName)) {}

SaveFileOutput::~SaveFileOutput() {
  // An uncommitted QSaveFile removes its temporary by itself.
  if (directFd_ >= 0) ::close(directFd_);
}

int SaveFileOutput::Open() {
  // QSaveFile opens an empty name without complaint, and fails on a folder with errno 0.
  if (fileName_.isEmpty()) return kEmptyNameError;
  if (QFileInfo(fileName_).isDir()) return EISDIR;
  const QByteArray name = QFile::encodeName(fileName_);
  struct stat existing {};
  if (::stat(name.constData(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    directFd_ = ::open(name.constData(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (directFd_ < 0) return errno;
    // Non-blocking only to open: the writes wait for the device or the reader as usual.
    ::fcntl(directFd_, F_SETFL, ::fcntl(directFd_, F_GETFL) & ~O_NONBLOCK);
    return 0;
  }
  file_ = std::make_unique<File>(fileName_);
  errno = 0;
  if (!file_->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return ErrorOr(errno);
  return 0;
}

int SaveFileOutput::Write(const char* data, std::size_t size) {
  if (directFd_ >= 0) {
    while (size > 0) {
      const ssize_t written = ::write(directFd_, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return ErrorOr(written < 0 ? errno : 0);
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return 0;
  }
  errno = 0;
  if (file_->file.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
    const int error = ErrorOr(errno);
    file_->file.cancelWriting();
    return error;
  }
  return 0;
}

int SaveFileOutput::Commit() {
  if (directFd_ >= 0) {
    const int closed = ::close(directFd_);
    directFd_ = -1;
    return closed == 0 ? 0 : errno;
  }
  errno = 0;
  return file_->file.commit() ? 0 : ErrorOr(errno);
}

int SaveWholeFile(const QString& fileName, const QByteArray& bytes) {
  SaveFileOutput output(fileName);
  if (const int error = output.Open()) return error;
  if (const int error = output.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
    return error;
  }
  return output.Commit();
}

int SaveNewWholeFile(const QString& fileName, const QByteArray& bytes) {
  if (fileName.isEmpty()) return kEmptyNameError;
  const std::string name = QFile::encodeName(fileName).toStdString();
  // The temporary beside the file, so that taking its name is a rename within one folder.
  static std::atomic<unsigned> made{0};
  std::string temporary;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    temporary = name + "." + std::to_string(::getpid()) + "-" + std::to_string(made++) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return ErrorOr(errno);
  }
  if (fd < 0) return EEXIST;
  const auto fail = [&](int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return ErrorOr(error);
  };
  const char* data = bytes.constData();
  for (auto left = static_cast<std::size_t>(bytes.size()); left > 0;) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return fail(written < 0 ? errno : 0);
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(fd) != 0) return fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  // Taken only if still free: a file that appeared meanwhile stays as it is.
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return fail(errno);
  // A file system without RENAME_NOREPLACE: a hard link is made only where no name is.
  if (::link(temporary.c_str(), name.c_str()) != 0) return fail(errno);
  ::unlink(temporary.c_str());
  return 0;
}

}  // namespace files
