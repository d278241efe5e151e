// The same full record plotted with Qt Charts, for comparison with the chart's own benchmark in
// the same run: two line series of 32768 points replaced and the view repainted once.
#include <benchmark/benchmark.h>

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>

#include "bench/bench_records.h"

namespace {

void BM_PlotSamplesQtCharts(benchmark::State& state) {
  const auto lastIndex = static_cast<std::uint16_t>(state.range(0));
  const auto buffers = bench::SimulatedRecord(lastIndex);
  auto* chart = new QChart;
  auto* inp1 = new QLineSeries;
  auto* inp2 = new QLineSeries;
  inp1->setColor(Qt::red);
  inp2->setColor(Qt::blue);
  chart->addSeries(inp1);
  chart->addSeries(inp2);
  auto* x = new QValueAxis;
  auto* y = new QValueAxis;
  y->setRange(-2100, 2100);
  x->setRange(0, lastIndex);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QLineSeries* series : {inp1, inp2}) {
    series->attachAxis(x);
    series->attachAxis(y);
  }
  chart->legend()->hide();
  QChartView view(chart);  // owns the chart
  view.resize(529, 401);
  view.show();
  QList<QPointF> points1(lastIndex + 1), points2(lastIndex + 1);
  for (auto _ : state) {
    for (int i = 0; i <= lastIndex; ++i) {
      points1[i] = QPointF(i, buffers->Inp1[static_cast<std::size_t>(i)]);
      points2[i] = QPointF(i, buffers->Inp2[static_cast<std::size_t>(i)]);
    }
    inp1->replace(points1);
    inp2->replace(points2);
    view.repaint();
  }
  state.SetItemsProcessed(state.iterations() * (lastIndex + 1));
}
BENCHMARK(BM_PlotSamplesQtCharts)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace
