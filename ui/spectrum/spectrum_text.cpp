/*
 * Writes a channel's converter figures and peaks as lines of text. ChannelFiguresText makes one
 * level formatter for the channel's scale and unit and hands it to FiguresText, then uses it again
 * for the peaks, so all levels in the block read alike. LevelUnitText supplies a unit text that
 * callers can pass in. Nothing is kept between calls.
 */
#include "ui/spectrum/spectrum_text.h"

#include <cmath>
#include <functional>

#include "ui/spectrum/spectrum_marker.h"

namespace ui {
namespace {

QString Hz(double hz) {
  // With 0 for the bin, FrequencyText writes hertz even for a frequency of 0 and never names a
  // bin.
  return FrequencyText(hz, 0);
}

// The fundamental's line and the figures' line, or why the figures are withheld.
QString FiguresText(const QString& name, const spectrum::ConverterFigures& figures,
                    const std::function<QString(double)>& level) {
  // Has to precede the other cases, which all read the fundamental.
  if (!figures.fundamental) {
    return name + (figures.withheld == spectrum::Withheld::UnderOnePeriod
                       ? QStringLiteral(": mniej niz jeden okres podstawowej w rekordzie\n")
                       : QStringLiteral(": brak tonu ponad szumem\n"));
  }
  const QString fundamental =
      QStringLiteral(": podstawowa %1, %2\n")
          .arg(Hz(figures.fundamental->frequencyHz), level(figures.fundamental->meanSquare));
  // Here and in the next case the fundamental is still reported; only the ratios give way to the
  // reason.
  if (figures.withheld == spectrum::Withheld::NoNoise) {
    return name + fundamental +
           QStringLiteral(
               "  THD, SNR, SINAD...: rekord jest dokladnym sinusem,\n  brak szumu do "
               "porownania\n");
  }
  if (!figures.resolved()) {
    return name + fundamental +
           QStringLiteral(
               "  THD, SNR, SINAD...: harmoniczna %1 pada na podstawowa\n  (blizej niz "
               "pol prazka), nie do rozdzielenia\n")
               .arg(figures.harmonicOnFundamental);
  }
  // THD is missing where the harmonics are below the noise. The figures in two lines, as narrow
  // as the rest.
  const QString thd = std::isfinite(figures.thdDb)
                          ? QString::number(figures.thdDb, 'f', 1) + QStringLiteral(" dB")
                          : QStringLiteral("ponizej szumu");
  // Each arg fills the lowest number left in its own literal, which is why the second literal
  // starts again at %1.
  return name + fundamental +
         QStringLiteral("  THD %1, THD+N %2 dB, SNR %3 dB, ")
             .arg(thd)
             .arg(figures.thdPlusNDb, 0, 'f', 1)
             .arg(figures.snrDb, 0, 'f', 1) +
         QStringLiteral("SINAD %1 dB,\n  SFDR %2 dB, ENOB %3 bit\n")
             .arg(figures.sinadDb, 0, 'f', 1)
             .arg(figures.sfdrDb, 0, 'f', 1)
             .arg(figures.enob, 0, 'f', 2);
}

}  // namespace

QString LevelUnitText(spectrum::LevelUnit unit, bool squared) {
  // Squaring changes the text only for volts: a product in dBV reads "dB (V^2)", while in dBFS it
  // falls through to the plain symbol.
  if (squared && unit == spectrum::LevelUnit::Vrms) return QStringLiteral("V^2 rms");
  if (squared && unit != spectrum::LevelUnit::Dbfs) return QStringLiteral("dB (V^2)");
  return unit == spectrum::LevelUnit::Vrms ? QStringLiteral("V rms")
                                           : QString::fromLatin1(spectrum::SymbolOf(unit));
}

QString ChannelFiguresText(const spectrum::ChannelPicture& channel, spectrum::LevelUnit unit,
                           const QString& unitText) {
  // Takes a mean square, not a level: LevelIn converts it with the channel's own perCount. Volts
  // get six decimals, decibels two. It captures by reference and is used only during this call.
  const auto level = [&](double meanSquare) {
    return QString::number(spectrum::LevelIn(meanSquare, unit, channel.perCount), 'f',
                           unit == spectrum::LevelUnit::Vrms ? 6 : 2) +
           " " + unitText;
  };
  QString text;
  if (!channel.figures) return text;
  text += FiguresText(QString::fromStdString(channel.name), *channel.figures, level);
  text += QStringLiteral("  szczyty:");
  // Two peaks a line, the rest under them: no line wider than the window beside the main window
  // on a common screen.
  for (std::size_t p = 0; p < channel.peaks.size(); ++p) {
    // With three peaks, the break comes before index 2, leaving the third on a line of its own.
    if (p > 0 && p % 2 == 0) text += QStringLiteral("\n           ");
    const spectrum::Peak& peak = channel.peaks[p];
    text += QStringLiteral("  %1 %2").arg(Hz(peak.frequencyHz), level(peak.meanSquare));
  }
  // The closing line break lets the blocks of several channels be joined as they are.
  return text + "\n";
}

}  // namespace ui
