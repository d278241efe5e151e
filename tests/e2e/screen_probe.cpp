// screen_probe X Y WIDTH HEIGHT [PNG]: the rectangle of the X server's screen ($DISPLAY) as the
// operator sees it. Prints the WCAG relative luminance of its darkest and lightest pixel, their
// contrast ratio, and a checksum of its pixels; with PNG, also saves the rectangle there.
// screen_probe --trace blue|red|green|violet X Y WIDTH HEIGHT: where a trace of that colour is
// drawn in the rectangle: its pixels, the columns it is in, and the highest and the median of its
// topmost pixel per column (rows from the rectangle's top).
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Luminance(const QColor& c) {
  const auto channel = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QImage Grab(char** rectangle) {
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, std::atoi(rectangle[0]), std::atoi(rectangle[1]), std::atoi(rectangle[2]),
                   std::atoi(rectangle[3]))
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

enum class Colour { Blue, Red, Green, Violet };

// A pixel of the trace's colour, antialiased edges and faded ones included: its own channels
// well above the others.
bool OfColour(QRgb pixel, Colour colour) {
  const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
  switch (colour) {
    case Colour::Blue:
      return b > 150 && std::max(r, g) < b - 80;
    case Colour::Red:
      return r > 150 && std::max(g, b) < r - 80;
    case Colour::Green:
      return g > 60 && std::max(r, b) < g - 40;
    case Colour::Violet:
      return std::min(r, b) > 120 && g < std::min(r, b) - 80;
  }
  return false;
}

int Trace(const QImage& image, Colour colour) {
  long pixels = 0;
  std::vector<int> tops;
  for (int x = 0; x < image.width(); ++x) {
    int top = -1;
    for (int y = 0; y < image.height(); ++y) {
      if (!OfColour(image.pixel(x, y), colour)) continue;
      ++pixels;
      if (top < 0) top = y;
    }
    if (top >= 0) tops.push_back(top);
  }
  if (tops.empty()) {
    std::printf("0 0 -1 -1\n");
    return 0;
  }
  const int highest = *std::min_element(tops.begin(), tops.end());
  std::nth_element(tops.begin(), tops.begin() + static_cast<long>(tops.size() / 2), tops.end());
  std::printf("%ld %zu %d %d\n", pixels, tops.size(), highest, tops[tops.size() / 2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool trace = argc == 7 && std::strcmp(argv[1], "--trace") == 0;
  if (!trace && argc != 5 && argc != 6) {
    std::fprintf(stderr,
                 "usage: screen_probe X Y WIDTH HEIGHT [PNG]\n"
                 "       screen_probe --trace blue|red|green|violet X Y WIDTH HEIGHT\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication application(argc, argv);
  const QImage image = Grab(argv + (trace ? 3 : 1));
  if (image.isNull()) return 1;
  if (trace) {
    const std::string name = argv[2];
    const Colour colour = name == "blue"    ? Colour::Blue
                          : name == "red"   ? Colour::Red
                          : name == "green" ? Colour::Green
                                            : Colour::Violet;
    return Trace(image, colour);
  }
  if (argc == 6 && !image.save(argv[5])) return 1;
  double darkest = 1, lightest = 0;
  std::uint64_t checksum = 14695981039346656037u;  // FNV-1a
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      const double luminance = Luminance(QColor(pixel));
      darkest = std::min(darkest, luminance);
      lightest = std::max(lightest, luminance);
      for (int shift = 0; shift < 24; shift += 8) {
        checksum = (checksum ^ ((pixel >> shift) & 0xFF)) * 1099511628211u;
      }
    }
  }
  std::printf("%.4f %.4f %.2f %016llx\n", darkest, lightest, (lightest + 0.05) / (darkest + 0.05),
              static_cast<unsigned long long>(checksum));
  return 0;
}
