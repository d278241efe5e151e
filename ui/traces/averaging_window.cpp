/*
 * Builds the form where the operator picks how records are averaged, and prints how far the
 * average has come. The window averages nothing itself: a changed field raises ChoiceChanged
 * without values, the listener reads the choices back through the getters, and ShowCount brings
 * the progress in again.
 */
#include "ui/traces/averaging_window.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace ui {

AveragingWindow::AveragingWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QString::fromLatin1(kTitle));
  mode_ = new QComboBox(this);
  mode_->addItems({QStringLiteral("liniowe"), QStringLiteral("wykladnicze")});
  records_ = new QSpinBox(this);
  // Range before value: a spin box clamps what it is given to the range it has at that moment.
  records_->setRange(traces::RecordAverage::kFewest, traces::RecordAverage::kMost);
  records_->setValue(16);
  place_ = new QComboBox(this);
  place_->addItems({QStringLiteral("zamiast przebiegow"), QStringLiteral("obok przebiegow")});
  count_ = new QLabel(this);
  // Its lines as written, no wrapping: a wrapped label's height is not what the window's least
  // size counts, and the note came cut.
  note_ = new QLabel(this);
  auto* layout = new QFormLayout(this);
  layout->addRow(QStringLiteral("Usrednianie:"), mode_);
  layout->addRow(QStringLiteral("Rekordow:"), records_);
  layout->addRow(QStringLiteral("Srednia:"), place_);
  layout->addRow(count_);
  layout->addRow(note_);
  // Connected after the boxes are filled: the first item added moves the index from -1 to 0, which
  // would otherwise raise ChoiceChanged during construction.
  for (QComboBox* box : {mode_, place_}) {
    connect(box, &QComboBox::currentIndexChanged, this, &AveragingWindow::ChoiceChanged);
  }
  connect(records_, &QSpinBox::valueChanged, this, &AveragingWindow::ChoiceChanged);
  ShowCount(0, Records(), false);
}

traces::AverageMode AveragingWindow::Mode() const {
  // Goes by the position in the list, so the order of addItems in the constructor must stay: 0 is
  // linear.
  return mode_->currentIndex() == 0 ? traces::AverageMode::Linear
                                    : traces::AverageMode::Exponential;
}
int AveragingWindow::Records() const {
  return records_->value();
}
bool AveragingWindow::InPlace() const {
  return place_->currentIndex() == 0;
}

void AveragingWindow::ShowCount(int count, int records, bool freeRunning) {
  count_->setText(QStringLiteral("Usrednione rekordy: %1 z %2").arg(count).arg(records));
  note_->setText(freeRunning ? QStringLiteral("Wyzwalanie swobodne: rekordy nie sa wyrownane,\n"
                                              "srednia rozmywa przebieg.")
                             : QString());
}

QString AveragingWindow::CountText() const {
  return count_->text();
}
QString AveragingWindow::NoteText() const {
  return note_->text();
}

}  // namespace ui
