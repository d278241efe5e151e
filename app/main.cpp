// oscyloskop: the operator program of the two-channel oscilloscope card.
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/application_title.h"
#include "app/options.h"
#include "app/start_advice.h"
#include "card/child_process.h"
#include "card/chosen_ports.h"
#include "card/hardware/card_ids.h"
#include "card/hardware/raw_port_access.h"
#include "card/simulated/clock.h"
#include "card/startup.h"
#include "errors/runtime_error.h"
#include "formats/record_file.h"
#include "settings/calibration_file.h"
#include "ui/dialogs/operator_dialogs.h"
#include "ui/main_window/qt_translations.h"
#include "ui/main_window/tform1.h"
#include "ui/main_window/window_look.h"

int main(int argc, char** argv) {
  // The process has one thread until Qt starts: capability changes made now hold for every
  // thread created later.
  card::KeepRawIoPermittedOnly();

  const app::ParsedOptions parsed = app::ParseOptions({argv + 1, argv + argc});
  if (!parsed.options) {
    std::fprintf(stderr, "oscyloskop: %s\n\n%s", parsed.error.c_str(), app::Usage().c_str());
    return 2;
  }
  const app::Options& options = *parsed.options;
  // The simulated card needs no port access: the right goes before any file or HOME is touched.
  if (options.simulatedBase) card::DropRawIoForGood();
  if (options.help) {
    std::fputs(app::Usage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("oscyloskop " OSCYLOSKOP_VERSION);
    return 0;
  }
  // A record to play is read before anything starts: a file that is not one ends the program.
  std::optional<formats::Replay> replay;
  if (options.replayFile) {
    std::string why;
    replay = formats::ReadReplay(*options.replayFile,
                                 settings::LoadCalibration(settings::DefaultCalibrationFile()),
                                 options.replayPart, why);
    if (!replay) {
      std::fprintf(stderr, "oscyloskop: %s\n", why.c_str());
      return 2;
    }
    for (const std::string& notice : replay->notices) {
      std::fprintf(stderr, "oscyloskop: %s: %s\n", options.replayFile->c_str(), notice.c_str());
    }
  }
  if (options.homeFolder) {
    if (const auto why = app::EnterHomeFolder(std::getenv("HOME"))) {
      std::fprintf(stderr, "oscyloskop: %s\n", why->c_str());
      // Started from the menu, nobody reads standard error: the window says it too.
      card::DropRawIoForGood();
      QApplication application(argc, argv);
      ui::ApplyApplicationIdentity();
      ui::InstallQtTranslations();
      ui::MakeAdviceBox(app::kAdviceTitle, app::NoFolderAdvice(*why))->exec();
      return 2;
    }
  }

  card::SteadyClock clock;
  std::vector<card::CardId> cardIds;
  if (!options.simulatedBase) {
    cardIds = card::ReadConfiguredIds(card::ProgramFolder(), std::cerr, "oscyloskop: ");
  }
  const std::unique_ptr<card::PortIo> ports =
      card::ChosenPorts(clock, options.simulatedBase,
                        replay ? std::optional(std::move(replay->samples)) : std::nullopt, cardIds);

  // The card is located (finder, bar.txt, access to its ports) before the window exists and
  // before Qt starts any thread; then the right to raw port I/O goes for good, whatever the
  // outcome. The window's start-up takes the located base, or shows the error.
  card::EarlyLocation located = card::LocateCard(*ports, options.simulatedBase);
  card::DropRawIoForGood();

  QApplication application(argc, argv);
  ui::ApplyApplicationIdentity();
  ui::InstallQtTranslations();
  const std::string title =
      app::ApplicationTitle(QCoreApplication::applicationFilePath().toStdString());
  ui::QtOperatorDialogs dialogs(QString::fromStdString(title));

  ui::Tform1 form1(*ports, located, dialogs);
  if (replay) form1.PlayingFile(replay->sampleRateHz, replay->units);
  form1.show();
  // Started from the menu without a card address: why, and the ways on, beside the window.
  std::unique_ptr<QMessageBox> advice;
  if (options.homeFolder && !options.simulatedBase && located.Failed()) {
    app::StartFacts facts;
    facts.folder = std::filesystem::current_path().string();
    facts.folderWritable = ::access(".", W_OK) == 0;
    facts.barFileExists = std::filesystem::exists("bar.txt");
    facts.cardIdsConfigured = !cardIds.empty();
    advice = ui::MakeAdviceBox(app::kAdviceTitle, app::NoAddressAdvice(facts));
    advice->show();
  }
  return application.exec();
}
