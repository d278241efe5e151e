// screen_probe X Y WIDTH HEIGHT [PNG]: the rectangle of the X server's screen ($DISPLAY) as the
// operator sees it. Prints the WCAG relative luminance of its darkest and lightest pixel, their
// contrast ratio, and a checksum of its pixels; with PNG, also saves the rectangle there.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

double Luminance(const QColor& c) {
  const auto channel = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: screen_probe X Y WIDTH HEIGHT [PNG]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication application(argc, argv);
  const QImage image = application.primaryScreen()
                           ->grabWindow(0, std::atoi(argv[1]), std::atoi(argv[2]),
                                        std::atoi(argv[3]), std::atoi(argv[4]))
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return 1;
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
