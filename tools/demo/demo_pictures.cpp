// Renders the demo show's pictures and manifest: photo-like gradients and
// shapes in several sizes and formats, so the demo needs no downloads.
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cstdio>

// Takes the output folder as its one argument and expects it to exist, since nothing here creates
// it. Returns 2 without an argument, 1 as soon as a file cannot be written, leaving the earlier
// ones in place, and 0 at the end.
int main(int argc, char** argv) {
  // Drawing text needs fonts, and those need the application object first.
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: demo-pictures OUTPUT_DIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  struct Picture {
    const char* name;
    int w, h;
    QColor sky, ground;
    const char* caption;
  } pictures[] = {
      {"dawn.jpg", 1600, 1067, QColor(255, 170, 120), QColor(60, 40, 80), "Dawn"},
      {"sea.png", 1024, 768, QColor(90, 170, 230), QColor(20, 70, 140), "Sea"},
      {"forest.bmp", 800, 600, QColor(170, 220, 160), QColor(20, 90, 40), "Forest"},
      {"dunes.jpg", 1920, 1080, QColor(250, 220, 160), QColor(200, 140, 70), "Dunes"},
      {"night.png", 640, 480, QColor(10, 20, 60), QColor(0, 0, 20), "Night"},
      {"field.tiff", 1200, 900, QColor(200, 230, 255), QColor(120, 170, 40), "Field"},
      {"lake.jpg", 2400, 1600, QColor(180, 210, 240), QColor(40, 90, 120), "Lake"},
      {"rocks.jpeg", 500, 700, QColor(200, 200, 210), QColor(90, 80, 70), "Rocks"},
      {"sunset.jpg", 1280, 720, QColor(250, 110, 60), QColor(70, 20, 50), "Sunset"},
      {"snow.png", 900, 900, QColor(230, 240, 255), QColor(250, 250, 250), "Snow"},
      {"city.jpg", 1400, 800, QColor(40, 50, 90), QColor(15, 15, 25), "City"},
      {"meadow.bmp", 320, 240, QColor(160, 210, 250), QColor(80, 160, 60), "Meadow"},
  };
  // A fixed seed gives the same hills on every run.
  QRandomGenerator rng(42);
  QString items;
  for (const Picture& p : pictures) {
    QImage img(p.w, p.h, QImage::Format_RGB32);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, p.h);
    sky.setColorAt(0, p.sky);
    sky.setColorAt(0.6, p.sky.lighter(130));
    sky.setColorAt(1, p.ground);
    g.fillRect(img.rect(), sky);
    // The glow fades to nothing at exactly the radius of the ellipse drawn with it, so no edge
    // shows. For the lake, 2400 by 1600, that is 240 pixels around (1680, 480).
    QRadialGradient sun(p.w * 0.7, p.h * 0.3, p.h * 0.15);
    sun.setColorAt(0, QColor(255, 255, 220, 230));
    sun.setColorAt(1, QColor(255, 255, 220, 0));
    g.setBrush(sun);
    g.setPen(Qt::NoPen);
    g.drawEllipse(QPointF(p.w * 0.7, p.h * 0.3), p.h * 0.15, p.h * 0.15);
    for (int layer = 0; layer < 3; ++layer) {
      QPainterPath hills;
      hills.moveTo(0, p.h);
      // Ridge points stand an eighth of the width apart, at 55, 67 and 79 percent of the height
      // for the three layers, each lowered by a random part of up to a tenth. An uneven width such
      // as 500 steps by 62 and ends at 496; the line to the corner closes the gap.
      for (int x = 0; x <= p.w; x += p.w / 8)
        hills.lineTo(x, p.h * (0.55 + 0.12 * layer) + rng.bounded(p.h / 10));
      hills.lineTo(p.w, p.h);
      hills.closeSubpath();
      // Nearer layers are darker: factors 100, 140 and 180, where 100 leaves the colour as it is.
      g.setBrush(p.ground.darker(100 + 40 * layer));
      g.drawPath(hills);
    }
    // The painter must be done with the image before it is saved.
    g.end();
    // The format follows from the name's ending.
    if (!img.save(dir + "/" + p.name)) {
      std::fprintf(stderr, "demo-pictures: cannot write %s\n", p.name);
      return 1;
    }
    items += QString("%1\n    {\"file\": \"%2\", \"captionText\": \"%3\"}")
                 .arg(items.isEmpty() ? "" : ",", p.name, p.caption);
  }
  // A round logo with a white corner colour made transparent.
  QImage logo(96, 96, QImage::Format_RGB32);
  logo.fill(Qt::white);
  {
    // The block ends this painter before the logo is saved.
    QPainter g(&logo);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(250, 200, 40));
    g.setPen(QPen(QColor(120, 60, 0), 4));
    // Six pixels are left on each side (6 + 84 + 6 = 96), so the pen, 4 wide, stays inside the
    // picture.
    g.drawEllipse(QRectF(6, 6, 84, 84));
    g.setFont(QFont("DejaVu Sans", 26, QFont::Bold));
    g.drawText(QRectF(6, 6, 84, 84), Qt::AlignCenter, "Q");
  }
  if (!logo.save(dir + "/logo.png")) return 1;

  QFile manifest(dir + "/demo.json");
  if (!manifest.open(QIODevice::WriteOnly)) return 1;
  // Every item: fitted on a random gradient, the logo bottom right, the
  // caption at the bottom in a soft shadow.
  items.replace("\"captionText\"",
                "\"captionFontSize\": 28, \"captionColor\": \"#FFFFFF\", "
                "\"captionPosition\": 5, \"captionMarginY\": 40, \"captionShadow\": 1, "
                "\"captionTransparent\": 1, \"captionSmooth\": 1, \"captionText\"");
  // The entries already carry their commas and line breaks, the first without a comma, so they go
  // between the brackets unchanged.
  manifest.write(QString("{\n  \"strings\": {\"title\": \"Demo Show\"},\n"
                         "  \"header\": {\"secondsPerItem\": 2, \"displayOrder\": 0, "
                         "\"sizeMode\": 4, \"randomColors\": true, \"randomGradient\": true, "
                         "\"logoPosition\": 4, \"logoMarginX\": 24, \"logoMarginY\": 24, "
                         "\"logoTransparentColor\": \"#FFFFFF\"},\n"
                         "  \"logo\": \"logo.png\",\n"
                         "  \"items\": [%1\n  ]\n}\n")
                     .arg(items)
                     .toUtf8());
  return 0;
}
