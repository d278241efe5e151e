// The record writers when their library fails: the library's reason reaches the caller and no
// file is left behind. libzip's and libsndfile's calls are replaced here by ones that can be
// made to fail (this executable's definitions come before the shared libraries').
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <zip.h>

#include <cerrno>
#include <filesystem>

#include "errors/runtime_error.h"
#include "formats/record_file.h"
#include "tests/support/temp_dir.h"

namespace {

// Each flag turns one replacement below from forwarding into failing. They outlive a single test,
// so a flag left set would spoil the next case's first save.
bool failZipClose = false;
bool failSampleWrite = false;
bool failVirtualOpen = false;

// RTLD_NEXT searches the objects after this executable, so it finds the library's function; a
// plain call by name would reach the replacement again and recurse without end. The cast checks
// nothing: `Function` must match the C signature.
template <typename Function>
Function* Real(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int zip_close(zip_t* archive) {
  if (failZipClose) {
    // ZIP_ER_WRITE carries a system error, so libzip's text joins both codes: "Write error: No
    // space left on device".
    zip_error_set(zip_get_error(archive), ZIP_ER_WRITE, ENOSPC);
    return -1;
  }
  return Real<int(zip_t*)>("zip_close")(archive);
}

extern "C" sf_count_t sf_writef_float(SNDFILE* file, const float* frames, sf_count_t count) {
  // Nothing is written; for the test's 4 frames the count returned is 2, a short write.
  if (failSampleWrite) return count / 2;
  return Real<sf_count_t(SNDFILE*, const float*, sf_count_t)>("sf_writef_float")(file, frames,
                                                                                 count);
}

extern "C" SNDFILE* sf_open_virtual(SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* user) {
  // No library call is made, so libsndfile has no error to report.
  if (failVirtualOpen) return nullptr;
  return Real<SNDFILE*(SF_VIRTUAL_IO*, int, SF_INFO*, void*)>("sf_open_virtual")(io, mode, info,
                                                                                 user);
}

namespace {

using formats::Format;
using testing_support::TempDir;

struct FailureCase {
  const char* name;
  // A pointer, so that the test can set the flag its case names and TearDown can clear it.
  bool* failure;
  Format format;
  const char* file;
  const char* message;
};

class WriterFailureTest : public testing::TestWithParam<FailureCase> {
 protected:
  // Runs even when the test body fails or throws.
  void TearDown() override { *GetParam().failure = false; }
};

TEST_P(WriterFailureTest, SaysTheLibrarysReasonAndLeavesNoFile) {
  const FailureCase& c = GetParam();
  TempDir dir;
  formats::RecordData record{{1, 2, 3, 4}, {-1, -2, -3, -4}, 1e3, {}, {}};
  const auto file = dir / c.file;
  // The same writer works before the failure is set: the failure is the library's alone.
  formats::SaveRecordFile(QString::fromStdString(file.string()), record, {}, c.format);
  // Otherwise the good file would remain and the checks at the end could not judge the failed
  // save.
  std::filesystem::remove(file);

  *c.failure = true;
  try {
    formats::SaveRecordFile(QString::fromStdString(file.string()), record, {}, c.format);
    ADD_FAILURE() << "the write was said to succeed";
  } catch (const errors::RuntimeError& error) {
    EXPECT_STREQ(error.what(), c.message);
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  // Also catches a partial file left under another name.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, WriterFailureTest,
    testing::Values(
        FailureCase{"ZipClose", &failZipClose, Format::Sigrok, "r.sr",
                    "sigrok session: writing the archive (Write error: No space left on device)"},
        FailureCase{"SampleWrite", &failSampleWrite, Format::Wav, "r.wav",
                    "WAV: the samples (2 of 4 frames written)"},
        FailureCase{"VirtualOpen", &failVirtualOpen, Format::Wav, "r.wav",
                    "WAV: the file cannot be made (libsndfile gives no reason)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
