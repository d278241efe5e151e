/*
 * Assembles the chart's context menu from callbacks and from actions made elsewhere. Callbacks
 * become new entries of the menu, while the given actions are inserted as they are, so their
 * checked state is shared with their owners.
 */
#include "ui/main_window/chart_menu.h"

#include <QAction>

#include "ui/main_window/window_look.h"

namespace ui {

std::unique_ptr<QMenu> MakeChartMenu(QWidget* parent, const ChartMenuEntries& entries) {
  auto menu = std::make_unique<QMenu>(parent);
  menu->setPalette(LightPalette());  // the window's, not the desktop theme's
  const auto add = [&](const char* text, const std::function<void()>& chosen) {
    // The lambda holds a copy of the function, so the entries struct may go away after the call.
    // With the menu as context, the connection ends when the menu is destroyed.
    QObject::connect(menu->addAction(QString::fromLatin1(text)), &QAction::triggered, menu.get(),
                     [chosen] { chosen(); });
  };
  add("Zapisz wykres jako obraz...", entries.savePicture);
  add("Kopiuj wykres do schowka", entries.copyPicture);
  add("Zapisz rekord jako...", entries.saveRecord);
  // addAction does not take ownership, so the action must be kept alive by its owner. This one and
  // the two views below must not be null; the four in the loop may be.
  menu->addAction(entries.logging);
  menu->addSeparator();
  menu->addAction(entries.measurements);
  menu->addAction(entries.spectrum);
  for (QAction* entry : {entries.averaging, entries.math, entries.references, entries.xy}) {
    if (entry) menu->addAction(entry);
  }
  QAction* cursors = menu->addAction(QStringLiteral("Kursory"));
  cursors->setCheckable(true);
  // toggled passes the new state and also fires when code changes the check mark, unlike
  // triggered.
  QObject::connect(cursors, &QAction::toggled, menu.get(),
                   [shown = entries.cursors](bool on) { shown(on); });
  add("Kalibracja...", entries.calibration);
  return menu;
}

}  // namespace ui
