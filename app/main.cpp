// oscyloskop: the operator program of the two-channel oscilloscope card.
#include <QApplication>
#include <cstdio>
#include <memory>

#include "app/options.h"
#include "card/hardware/hardware_ports.h"
#include "card/hardware/raw_port_access.h"
#include "card/runtime_error.h"
#include "card/simulated/clock.h"
#include "card/simulated/simulated_card.h"
#include "ui/operator_dialogs.h"
#include "ui/tform1.h"

int main(int argc, char** argv) {
  // Taken before Qt starts any thread: threads inherit the capability sets of their creator.
  card::KeepRawIoPermittedOnly();

  const app::ParsedOptions parsed = app::ParseOptions({argv + 1, argv + argc});
  if (!parsed.options) {
    std::fprintf(stderr, "oscyloskop: %s\n\n%s", parsed.error.c_str(), app::kUsage);
    return 2;
  }
  const app::Options& options = *parsed.options;
  if (options.help) {
    std::fputs(app::kUsage, stdout);
    return 0;
  }

  QApplication application(argc, argv);

  card::SteadyClock clock;
  std::unique_ptr<card::PortIo> ports;
  std::vector<std::string> finderArguments;
  if (options.simulatedBase) {
    ports = std::make_unique<card::SimulatedCard>(clock, *options.simulatedBase);
    char base[16];
    std::snprintf(base, sizeof base, "0x%04X", static_cast<unsigned>(*options.simulatedBase));
    finderArguments.push_back(std::string("--simulate=") + base);
  } else {
    ports = std::make_unique<card::HardwarePorts>();
  }
  card::ProcessFinderLauncher finder(card::FinderProgram(), finderArguments);

  const std::string title =
      card::ApplicationTitle(QCoreApplication::applicationFilePath().toStdString());
  ui::QtOperatorDialogs dialogs(QString::fromStdString(title));

  ui::Tform1 form1(*ports, finder, dialogs);
  form1.show();
  return application.exec();
}
