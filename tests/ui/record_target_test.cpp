// The save dialog's filters and what a chosen name and filter give: the file and its format, or
// the error naming what is written.
#include "ui/dialogs/record_target.h"

#include <gtest/gtest.h>

#include "errors/runtime_error.h"

namespace {

using formats::Format;

// Both strings are compared whole, so the order, the wording and the ";;" that Qt expects between
// filters are fixed here. The list for reading also has *.w64, which the list for saving lacks.
TEST(RecordTargetTest, TheFiltersAreTheFormatsList) {
  EXPECT_EQ(ui::RecordFilters().toStdString(),
            "Sesja sigrok (*.sr);;CSV, przecinek i kropka dziesietna (*.csv);;"
            "CSV, srednik i przecinek dziesietny (*.csv);;WAV, 32-bitowe float (*.wav);;"
            "Plik wynikow (*.txt)");
  EXPECT_EQ(ui::ReadableRecordsFilter().toStdString(), "Rekordy (*.sr *.csv *.wav *.txt *.w64)");
}

// An extension in the name comes before the filter, in either case of letters: a.TXT stays as
// typed and gives ResultsText under the sigrok filter. Without one the filter supplies the
// extension and the format, and an empty filter gives .sr.
TEST(RecordTargetTest, ANameAndAFilterGiveTheFileAndFormat) {
  const QString semicolon = QStringLiteral("CSV, srednik i przecinek dziesietny (*.csv)");
  const QString wav = QStringLiteral("WAV, 32-bitowe float (*.wav)");
  struct Case {
    QString name, filter, file;
    Format format;
  };
  // Two formats share .csv, so the filter still picks between them: the semicolon filter gives
  // CsvSemicolon, while a filter of another kind gives CsvComma. A trailing dot is not doubled.
  const Case cases[] = {
      {"/tmp/a", semicolon, "/tmp/a.csv", Format::CsvSemicolon},
      {"/tmp/a.csv", semicolon, "/tmp/a.csv", Format::CsvSemicolon},
      {"/tmp/a.csv", wav, "/tmp/a.csv", Format::CsvComma},  // the extension decides
      {"/tmp/a.", wav, "/tmp/a.wav", Format::Wav},
      {"/tmp/a", "", "/tmp/a.sr", Format::Sigrok},
      {"/tmp/a.TXT", "Sesja sigrok (*.sr)", "/tmp/a.TXT", Format::ResultsText},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::RecordTargetOf(c.name, c.filter), (ui::RecordTarget{c.file, c.format}))
        << c.name.toStdString() << " " << c.filter.toStdString();
  }
  // A format only read is no target.
  for (const char* name : {"/tmp/a.w64", "/tmp/a.mp3"}) {
    try {
      ui::RecordTargetOf(QString::fromLatin1(name), wav);
      ADD_FAILURE() << name;
    } catch (const errors::RuntimeError& error) {
      // The message quotes the extension with its dot, so the cut starts at the last dot:
      // "/tmp/a.w64" gives ".w64".
      const std::string suffix = std::string(name).substr(std::string(name).rfind('.'));
      EXPECT_EQ(std::string(error.what()), "Nieznany format rekordu \"" + suffix +
                                               "\": zapisz jako .sr, .csv, .wav albo .txt");
    }
  }
}

}  // namespace
