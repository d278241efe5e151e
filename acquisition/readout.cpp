/*
 * Moves a record from the card's memory port into the two channel buffers, and from the buffers
 * onto the chart. The length passed around is the last index, not a count.
 */
#include "acquisition/readout.h"

#include <array>
#include <span>
#include <stdexcept>

namespace acquisition {

void ReadSampleMemory(card::PortIo& ports, card::Port cardBase, SampleBuffers& buffers,
                      std::uint16_t n) {
  if (n >= kBufferLength) throw std::out_of_range("record longer than the sample buffers");
  // The stale word first, then the record newest first.
  std::array<card::SampleWord, kBufferLength + 1> words;
  const std::span<card::SampleWord> record(words.data(), n + 2u);
  // The whole block is read before anything is stored, so a throwing port leaves the buffers as
  // they were.
  ports.PortIn32Repeated(card::PortAt(cardBase, card::kMemoryOffset), record);
  for (std::size_t k = 0; k <= n; ++k) {
    // Turns the order round: with n = 2 there are four words, index 0 takes word 3, index 2 takes
    // word 1, and word 0 is skipped.
    const card::SamplePair sample = card::DecodeSampleWord(record[n + 1 - k]);
    buffers.Inp1[k] = sample.channel1;
    buffers.Inp2[k] = sample.channel2;
  }
}

void PlotSamples(SampleChart& chart, const SampleBuffers& buffers, std::uint16_t n) {
  if (n >= kBufferLength) throw std::out_of_range("record longer than the sample buffers");
  chart.ClearSeries(0);
  chart.ClearSeries(1);
  for (std::size_t i = 0; i <= n; ++i) {
    chart.AddPoint(0, buffers.Inp1[i], clRed);
    chart.AddPoint(1, buffers.Inp2[i], clBlue);
  }
}

void ShowMemoryPreview(card::PortIo& ports, card::Port cardBase, SampleBuffers& buffers,
                       SampleChart& chart) {
  ReadSampleMemory(ports, cardBase, buffers, 511);
  PlotSamples(chart, buffers, 511);
}

}  // namespace acquisition
