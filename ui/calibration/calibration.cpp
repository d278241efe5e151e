/*
 * Builds the calibration form and turns its text back into a calibration. The constructor fills
 * the fields from the given values, and from then on each edit runs CheckFields, which enables OK
 * by whether Entered accepts the whole form. Entered thus serves both as the validity test and as
 * the way to read the result.
 */
#include "ui/calibration/calibration.h"

#include "settings/calibration_file.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <cmath>

namespace ui {
namespace {

using settings::PositiveNumber;

}  // namespace

CalibrationDialog::CalibrationDialog(const measurements::Calibration& calibration, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Kalibracja"));
  auto* form = new QFormLayout;
  auto* note = new QLabel(QStringLiteral(
      "Wolty na kod przetwornika dla kazdego zakresu wejsciowego; puste pole: wartosci w kodach.\n"
      "Wspolczynnik sondy dla kazdego kanalu (10 dla sondy 10:1)."));
  note->setWordWrap(true);
  form->addRow(note);
  // Index 0 is the range switched off and 1 switched on, the same order as in voltsPerCount.
  const char* rangeLabels[2] = {"Wolty na kod, zakres nap. wej. wylaczony:",
                                "Wolty na kod, zakres nap. wej. wlaczony:"};
  for (int i = 0; i < 2; ++i) {
    voltsPerCount_[i] = new QLineEdit(
        calibration.voltsPerCount[i]
            ? QString::fromStdString(measurements::NumberText(*calibration.voltsPerCount[i], 12))
            : QString());
    voltsPerCount_[i]->setObjectName(QStringLiteral("voltsPerCount%1").arg(i));
    form->addRow(QString::fromLatin1(rangeLabels[i]), voltsPerCount_[i]);
  }
  for (int i = 0; i < 2; ++i) {
    probe_[i] =
        new QLineEdit(QString::fromStdString(measurements::NumberText(calibration.probe[i], 12)));
    probe_[i]->setObjectName(QStringLiteral("probe%1").arg(i));
    form->addRow(QStringLiteral("Sonda INP%1:").arg(i + 1), probe_[i]);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  // Makes the button box a child of the dialog; CheckFields looks it up with findChild, so this
  // must come before the call below.
  setLayout(form);
  for (QLineEdit* field : {voltsPerCount_[0], voltsPerCount_[1], probe_[0], probe_[1]}) {
    connect(field, &QLineEdit::textChanged, this, &CalibrationDialog::CheckFields);
  }
  // The fields were filled before their signals were connected, so OK gets its first state here.
  CheckFields();
}

std::optional<measurements::Calibration> CalibrationDialog::Entered() const {
  measurements::Calibration calibration;
  for (int i = 0; i < 2; ++i) {
    const QString text = voltsPerCount_[i]->text().trimmed();
    // An empty field is valid and leaves the range unset, while text that gives no number fails
    // the whole form, so no partly filled calibration is returned.
    if (!text.isEmpty()) {
      calibration.voltsPerCount[i] = PositiveNumber(text);
      if (!calibration.voltsPerCount[i]) return std::nullopt;
    }
    const auto probe = PositiveNumber(probe_[i]->text());
    if (!probe) return std::nullopt;
    calibration.probe[i] = *probe;
  }
  return calibration;
}

// OK only while every field holds a positive number (or a range's field is empty).
void CalibrationDialog::CheckFields() {
  auto* box = findChild<QDialogButtonBox*>();
  if (box) box->button(QDialogButtonBox::Ok)->setEnabled(Entered().has_value());
}

}  // namespace ui
