// Draws the map's marker icons into PNG files: the vehicle kinds (plain and alarm), the track dots
// and the begin and end markers. Every icon is 36 x 36 with its anchor, pixel 18, 18, at the centre.
//   mirvale-makeicons <output folder>
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

constexpr int Size = 36;

// A QImage made from a size starts with undefined pixels, so it has to be cleared before anything
// is drawn on it.
QImage Canvas()
{
    QImage img(Size, Size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The white rim reaches radius 16, and the faint dark ring covers 16 to 17, leaving one pixel free
// inside the 36 pixel canvas. The painter is left with that faint pen and no brush, so whatever
// draws next must set its own.
void Badge(QPainter& p, const QColor& fill)
{
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.setBrush(fill);
    p.drawEllipse(QPointF(18, 18), 15, 15);
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(18, 18), 16.5, 16.5);
}

// Changes the painter's pen and brush and does not restore them, which is why the vehicle
// functions draw their wheels last.
void Wheel(QPainter& p, double x, double y, double r)
{
    p.setBrush(QColor(40, 40, 40));
    p.setPen(QPen(Qt::white, 1.2));
    p.drawEllipse(QPointF(x, y), r, r);
}

// The body ends at y = 21 and the wheels are centred at 22, so they overlap its lower edge and
// must come after it.
void Car(QPainter& p)
{
    QPainterPath body;
    body.moveTo(8, 21);
    body.lineTo(10, 15);
    body.lineTo(13, 12);
    body.lineTo(23, 12);
    body.lineTo(26, 15);
    body.lineTo(28, 16.5);
    body.lineTo(28, 21);
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(body);
    p.setBrush(QColor(120, 170, 220));
    p.drawRect(QRectF(14, 13.5, 4, 3));
    p.drawRect(QRectF(19, 13.5, 4, 3));
    Wheel(p, 12.5, 22, 2.6);
    Wheel(p, 23.5, 22, 2.6);
}

// The box ends at x = 21 and the cab starts at 22, so a strip of the badge colour separates them.
// Both use the white brush set here.
void Truck(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 10, 14, 11));
    QPainterPath cab;
    cab.moveTo(22, 13);
    cab.lineTo(26, 13);
    cab.lineTo(29, 17);
    cab.lineTo(29, 21);
    cab.lineTo(22, 21);
    cab.closeSubpath();
    p.drawPath(cab);
    p.setBrush(QColor(120, 170, 220));
    p.drawRect(QRectF(23, 14.5, 3, 2.5));
    Wheel(p, 11, 22.5, 2.5);
    Wheel(p, 17, 22.5, 2.5);
    Wheel(p, 25.5, 22.5, 2.5);
}

void Bus(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(7, 10, 22, 12), 2.5, 2.5);
    p.setBrush(QColor(120, 170, 220));
    // The windows start every 5 pixels from x = 9; the last spans 24 to 27.5, inside the body's
    // right edge at 29.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(9 + i * 5, 12, 3.5, 4));
    Wheel(p, 12, 22.5, 2.5);
    Wheel(p, 24, 22.5, 2.5);
}

void Bike(QPainter& p)
{
    // Without a brush the wheels stay open rings and the frame is only stroked; a brush would also
    // fill the open parts of the path.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(QPointF(11.5, 21), 4.5, 4.5);
    p.drawEllipse(QPointF(24.5, 21), 4.5, 4.5);
    QPainterPath frame;
    frame.moveTo(11.5, 21);
    frame.lineTo(16, 14);
    frame.lineTo(22, 14);
    frame.lineTo(24.5, 21);
    frame.moveTo(16, 14);
    frame.lineTo(19, 21);
    frame.lineTo(22, 14);
    frame.moveTo(21, 11);
    frame.lineTo(24, 11);
    p.drawPath(frame);
}

// Reports a failed write and returns false instead of stopping, so the remaining icons are still
// tried. The extension is upper case because the map demo asks for ".PNG", which matters on
// case-sensitive file systems.
bool Save(const QImage& img, const QString& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".PNG");
    if (img.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is built, as Qt picks its platform plugin there.
    // The offscreen plugin lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object is built, because Qt removes the options it recognises
    // from argc and argv. Wrong usage ends with 2, a failed save with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: mirvale-makeicons <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Creates missing parent folders too and accepts an existing folder. If it fails, the saves
    // below report it.
    QDir().mkpath(folder);
    bool ok = true;

    // The kind becomes the end of the file name, so changing one here changes the file that is
    // written: "Car" gives IconCar.PNG and IconAlarmCar.PNG.
    const struct {
        const char* kind;
        void (*draw)(QPainter&);
        QColor colour;
    } kinds[] = {{"Bike", Bike, QColor(0x2E, 0x8B, 0x57)},
                 {"Car", Car, QColor(0x1E, 0x5A, 0xA8)},
                 {"Truck", Truck, QColor(0x8A, 0x5A, 0x1E)},
                 {"Bus", Bus, QColor(0x6A, 0x3D, 0x9A)}};
    for (const auto& k : kinds) {
        for (bool alarm : {false, true}) {
            QImage img = Canvas();
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            Badge(p, alarm ? QColor(0xD0, 0x20, 0x20) : k.colour);
            k.draw(p);
            if (alarm) {
                p.setPen(QPen(Qt::white, 2.2));
                // With its square caps the stroke ends at about y = 9.6, just above the tallest
                // drawing, which starts at 10.
                p.drawLine(QPointF(18, 5.5), QPointF(18, 8.5));
            }
            // The painter is still in scope here, so it is ended explicitly to finish drawing
            // before the image is saved.
            p.end();
            // &= always calls Save, even after an earlier failure, and ok stays false once one
            // save has failed.
            ok &= Save(img, folder, QStringLiteral("Icon") + (alarm ? QStringLiteral("Alarm") : QString()) +
                                        QLatin1String(k.kind));
        }
    }

    {
        QImage img = Canvas();
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(QColor(0x1E, 0x5A, 0xD8));
        // Centred on the anchor without a badge; with its rim the dot is about 10.5 pixels across.
        p.drawEllipse(QPointF(18, 18), 4.5, 4.5);
        p.end();
        ok &= Save(img, folder, QStringLiteral("IconPoint"));
    }
    {
        QImage img = Canvas();
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(QColor(0xD0, 0x20, 0x20));
        // The square runs from 12.5 to 23.5, centred on 18, and the two bars lie 2 pixels either
        // side of that centre.
        p.drawRect(QRectF(12.5, 12.5, 11, 11));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(16, 16), QPointF(16, 20));
        p.drawLine(QPointF(20, 16), QPointF(20, 20));
        p.end();
        ok &= Save(img, folder, QStringLiteral("IconPointStop"));
    }
    for (bool finish : {false, true}) {
        QImage img = Canvas();
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        Badge(p, finish ? QColor(0x20, 0x20, 0x20) : QColor(0x20, 0x9A, 0x40));
        if (finish) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            // Squares with an even r + c are white, five of the nine: the corners and the middle.
            // The others show the dark badge, and the outline at 12 to 24 closes the board.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    if ((r + c) % 2 == 0)
                        p.drawRect(QRectF(12 + c * 4, 12 + r * 4, 4, 4));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::white, 1));
            p.drawRect(QRectF(12, 12, 12, 12));
        } else {
            QPainterPath play;
            // The tip reaches further right than the base does left, so that the triangle's centre
            // of mass, x about 17.7, sits near the badge's centre.
            play.moveTo(14, 11);
            play.lineTo(25, 18);
            play.lineTo(14, 25);
            play.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawPath(play);
        }
        p.end();
        ok &= Save(img, folder, finish ? QStringLiteral("FinishMini") : QStringLiteral("StartMini"));
    }
    return ok ? 0 : 1;
}
