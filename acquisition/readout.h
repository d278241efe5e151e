// Reading a record out of the card's memory port, and putting it on the chart.
#pragma once

#include <cstdint>

#include "acquisition/sample_buffers.h"
#include "acquisition/sample_chart.h"
#include "card/ports.h"

namespace acquisition {

// n + 2 reads of the memory port, n at most 32767: the first word is dropped, then the words
// land from index n down to 0. Entries above n are left alone. Throws what the ports throw.
void ReadSampleMemory(card::PortIo& ports, card::Port cardBase, SampleBuffers& buffers,
                      std::uint16_t n);

// Clears series 0 and 1, then appends points 0..n: Inp1 to series 0 in red, Inp2 to series 1 in
// blue.
void PlotSamples(SampleChart& chart, const SampleBuffers& buffers, std::uint16_t n);

// "Pokaz pamiec": the first 512 memory words, read and drawn, without a new acquisition.
void ShowMemoryPreview(card::PortIo& ports, card::Port cardBase, SampleBuffers& buffers,
                       SampleChart& chart);

}  // namespace acquisition
