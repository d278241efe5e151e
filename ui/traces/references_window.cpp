/*
 * Lists the reference traces in a table and turns clicks into signals, keeping no list of its own.
 * Show refills the table from the caller's list, so a row number is the position in that list, and
 * Remove and ShownChanged send it back as such. The presenter then changes its list and calls Show
 * again. FitTable follows each refill and raises the table's least size so that all of it stays in
 * sight.
 */
#include "ui/traces/references_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "measurements/units.h"
#include "ui/chart/chart_traces.h"
#include "ui/tool_frame/readable_colour.h"

namespace ui {
namespace {

// One entry per channel, joined by a comma: 0.005 V per count on the first and no volts on the
// second give "0.005 V/kod, kody".
QString UnitsText(const formats::ChannelUnits& units) {
  QString text;
  for (std::size_t c = 0; c < 2; ++c) {
    if (c > 0) text += ", ";
    text += units[c].volts() ? QStringLiteral("%1 V/kod").arg(units[c].perCount)
                             : QStringLiteral("kody");
  }
  return text;
}

}  // namespace

ReferencesWindow::ReferencesWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QString::fromLatin1(kTitle));
  table_ = new QTableWidget(0, 5, this);
  table_->setHorizontalHeaderLabels({QStringLiteral("Wzorzec"), QStringLiteral("Czestotliwosc"),
                                     QStringLiteral("Probki"), QStringLiteral("Jednostki"),
                                     QStringLiteral("Uwagi")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setStretchLastSection(true);
  // Its least size holds every column and row (FitTable): no scroll bar to hide one behind.
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  take_ = new QPushButton(QStringLiteral("Zapamietaj rekord"), this);
  load_ = new QPushButton(QStringLiteral("Wczytaj z pliku..."), this);
  remove_ = new QPushButton(QStringLiteral("Usun"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(take_);
  buttons->addWidget(load_);
  buttons->addWidget(remove_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addLayout(buttons);
  FitTable();
  connect(take_, &QPushButton::clicked, this, &ReferencesWindow::TakeRecord);
  connect(load_, &QPushButton::clicked, this, &ReferencesWindow::LoadFile);
  connect(remove_, &QPushButton::clicked, this, [this] {
    // With no row selected ChosenRow is -1, and the click does nothing: the signal carries real
    // rows only.
    if (ChosenRow() >= 0) emit Remove(ChosenRow());
  });
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == 0) emit ShownChanged(item->row(), item->checkState() == Qt::Checked);
  });
}

void ReferencesWindow::Show(const std::vector<traces::ReferenceTrace>& references,
                            double recordRateHz) {
  // Putting an item into the table raises itemChanged. Unblocked, each name in column 0 would go
  // out as ShownChanged, which the presenter answers by calling Show again, in the middle of this
  // fill.
  const QSignalBlocker quiet(table_);
  table_->setRowCount(static_cast<int>(references.size()));
  for (std::size_t r = 0; r < references.size(); ++r) {
    const traces::ReferenceTrace& reference = references[r];
    const int row = static_cast<int>(r);
    const double rate = reference.data.sampleRateHz;
    auto* name = new QTableWidgetItem(QString::fromStdString(reference.name));
    name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
    name->setCheckState(reference.shown ? Qt::Checked : Qt::Unchecked);
    // The trace's colour, as readable on a dark theme's table as on a light one's.
    name->setForeground(
        ReadableOn(ChartTraces::kReferenceColours[r], table_->palette().color(QPalette::Base)));
    name->setToolTip(QString::fromStdString(reference.source));
    table_->setItem(row, 0, name);
    table_->setItem(
        row, 1,
        new QTableWidgetItem(
            rate > 0 ? QString::fromStdString(measurements::FormatValue(
                           rate, measurements::Unit::Hertz, measurements::Language::Polish))
                     : QStringLiteral("nieznana")));
    table_->setItem(row, 2, new QTableWidgetItem(QString::number(reference.Samples())));
    table_->setItem(row, 3, new QTableWidgetItem(UnitsText(reference.units)));
    // Noted only when both rates are known, 0 standing for unknown: a reference at 1000000 Hz
    // against a record at 500000 Hz gets the note, against 0 (no record yet) it gets none.
    const bool otherRate = rate > 0 && recordRateHz > 0 && rate != recordRateHz;
    table_->setItem(
        row, 4,
        new QTableWidgetItem(otherRate ? QStringLiteral("inna czestotliwosc niz rekordu: "
                                                        "rysowany we wlasnej skali czasu")
                                       : QString()));
  }
  // Both ways to add close at kMost, the number of rows FitTable also keeps height for.
  take_->setEnabled(references.size() < traces::ReferenceTraces::kMost);
  load_->setEnabled(references.size() < traces::ReferenceTraces::kMost);
  remove_->setEnabled(!references.empty());
  table_->resizeColumnsToContents();
  FitTable();
}

void ReferencesWindow::FitTable() {
  // Every column and row whole, none behind a scroll bar: the window grows with the table.
  const int frame = 2 * table_->frameWidth();
  // isHidden and not isVisible: before the window first shows, the header is not yet visible,
  // though its width will be needed.
  int width =
      frame +
      (!table_->verticalHeader()->isHidden() ? table_->verticalHeader()->sizeHint().width() : 0);
  const QAbstractItemView& view = *table_;  // where the column's size hint is public
  // Each column counts with the wider of its cells and its heading. The last is then topped up to
  // a default section: with a default of 100, a need of 60 gains 40, a need of 130 nothing.
  for (int column = 0; column < table_->columnCount(); ++column) {
    width += std::max(view.sizeHintForColumn(column),
                      table_->horizontalHeader()->sectionSizeHint(column));
  }
  // The last column stretches, never narrower than a default section.
  width += std::max(
      0, table_->horizontalHeader()->defaultSectionSize() -
             std::max(view.sizeHintForColumn(table_->columnCount() - 1),
                      table_->horizontalHeader()->sectionSizeHint(table_->columnCount() - 1)));
  // Room for kMost default rows from the start, so the height does not jump as references are
  // added; taller rows win through the header's real length.
  const int rows = std::max(table_->verticalHeader()->length(),
                            table_->verticalHeader()->defaultSectionSize() *
                                static_cast<int>(traces::ReferenceTraces::kMost));
  const int height = frame + table_->horizontalHeader()->sizeHint().height() + rows;
  // expandedTo can only raise the least size: removing a reference with a long name does not
  // shrink it.
  table_->setMinimumSize(table_->minimumSize().expandedTo(QSize(width, height)));
}

int ReferencesWindow::ChosenRow() const {
  const auto rows = table_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

}  // namespace ui
