// Benchmarks of the bitmap helpers on meter-sized images (19 x 52, RGB32), side by side
// with the same work done through QPainter and through per-pixel QImage access.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "util/bitmap.h"

namespace {

constexpr int kW = 19;
constexpr int kH = 52;

QImage Gradient() {
  QImage image(kW, kH, QImage::Format_RGB32);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) image.setPixel(x, y, y % 3 == 0 ? qRgb(0, 0, 0) : qRgb(x * 10, y * 4, 100));
  }
  return image;
}

// One meter paint: the whole lit image, then the unlit tops of both columns.
void BM_MeterPaint_CopyRect(benchmark::State& state) {
  const QImage bright = Gradient(), dark = Gradient().mirrored();
  QImage buffer(kW, kH, QImage::Format_RGB32);
  for (auto _ : state) {
    tavro::util::drawImage(buffer, 0, 0, bright);
    tavro::util::copyReplacingBlack(buffer, 0, 0, dark, 0, 0, 9, 30, qRgb(255, 255, 255));
    tavro::util::copyReplacingBlack(buffer, 10, 0, dark, 10, 0, 9, 20, qRgb(255, 255, 255));
    benchmark::DoNotOptimize(buffer.constBits());
  }
}
BENCHMARK(BM_MeterPaint_CopyRect);

// The same copies through QPainter (without the black replacement, which QPainter lacks).
void BM_MeterPaint_QPainter(benchmark::State& state) {
  const QImage bright = Gradient(), dark = Gradient().mirrored();
  QImage buffer(kW, kH, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&buffer);
    p.drawImage(0, 0, bright);
    p.drawImage(QPoint(0, 0), dark, QRect(0, 0, 9, 30));
    p.drawImage(QPoint(10, 0), dark, QRect(10, 0, 9, 20));
    p.end();
    benchmark::DoNotOptimize(buffer.constBits());
  }
}
BENCHMARK(BM_MeterPaint_QPainter);

// The black replacement done with QImage::pixel / setPixel.
void BM_BrushCopy_PerPixel(benchmark::State& state) {
  const QImage dark = Gradient();
  QImage buffer(kW, kH, QImage::Format_RGB32);
  for (auto _ : state) {
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 9; ++x) {
        const QRgb c = dark.pixel(x, y);
        buffer.setPixel(x, y, (c & 0xFFFFFFu) == 0 ? qRgb(255, 255, 255) : c);
      }
    }
    benchmark::DoNotOptimize(buffer.constBits());
  }
}
BENCHMARK(BM_BrushCopy_PerPixel);

void BM_BrushCopy(benchmark::State& state) {
  const QImage dark = Gradient();
  QImage buffer(kW, kH, QImage::Format_RGB32);
  for (auto _ : state) {
    tavro::util::copyReplacingBlack(buffer, 0, 0, dark, 0, 0, 9, 30, qRgb(255, 255, 255));
    benchmark::DoNotOptimize(buffer.constBits());
  }
}
BENCHMARK(BM_BrushCopy);

}  // namespace

BENCHMARK_MAIN();
