// Draws the program's images (src/desktop/resources/images). Not part of the
// build: run it by hand when the artwork changes, then commit the images.
//
//   g++ -std=c++20 -fPIC makeartwork.cpp -o /tmp/makeartwork $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/makeartwork <images folder>
//
// The busy animation's frames are joined into a GIF by ImageMagick's convert.
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// The palette the drawings share. Orange also serves as a fixed accent inside several glyphs whose
// main colour is passed in.
const QColor kOrange(0xff, 0x66, 0x00);
const QColor kBlue(0x45, 0x7a, 0xc6);
const QColor kGreen(0x2e, 0x9e, 0x44);
const QColor kAmber(0xf2, 0xa9, 0x00);
const QColor kRed(0xd9, 0x30, 0x25);
const QColor kGray(0x8b, 0x8b, 0x8b);
const QColor kDark(0x4a, 0x4a, 0x4a);
const QColor kLight(0xc8, 0xc8, 0xc8);

// Set once by main from the command line before the first image is made; make() puts it in front
// of each file name.
QString g_folder;
// These must equal the family names inside the font files that main registers. Qt silently picks a
// substitute for an unknown family, which would change the lettering in the images.
QString g_regular = QStringLiteral("Roboto");
QString g_condensed = QStringLiteral("Roboto Condensed");

// Paints on a transparent image of w x h pixels in a unit square of the given
// size (the drawing's own coordinates), and saves it.
void make(const QString& name, int w, int h, qreal units, const std::function<void(QPainter&)>& draw,
          const QColor& background = Qt::transparent)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the fill is needed even for a transparent background.
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Both axes use the width's factor, so shapes keep their proportions and the height in units
    // is h * units / w. A 32-pixel icon drawn in 48 units is scaled by 0.67; the 480 x 300 splash
    // in 480 units gets a factor of 1 and is 300 units high.
    p.scale(w / units, w / units);
    draw(p);
    // The painter has to let go of the image before it is saved.
    p.end();
    const QString path = g_folder + QLatin1Char('/') + name;
    // A failed save is reported and the run goes on with the next image.
    if (!image.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

QFont font(const QString& family, qreal pixels, bool bold = false)
{
    QFont f(family);
    // The size is in drawing units, since the painter's scale applies to text too. Qt takes whole
    // pixel sizes above zero, hence the rounding and the lower bound: a mark of 16 * 0.72 = 11.52
    // becomes 12.
    f.setPixelSize(qMax(1, qRound(pixels)));
    f.setBold(bold);
    return f;
}

// Leaves the painter without a pen and with the brush set. Text or lines drawn afterwards need
// their pen set again, which is why callers do so after a disc.
void disc(QPainter& p, QPointF centre, qreal radius, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
}

// The counterpart of disc(): sets the pen and clears the brush, so that shapes drawn next are
// outlines. It draws nothing itself, and the setting stays until something changes it.
void stroke(QPainter& p, const QColor& colour, qreal width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

// The points and the pen width are fractions of the side s, so one shape serves the 16-unit and
// the 32-unit marks. At 32 the pen is 4.16 wide.
void check(QPainter& p, qreal s, const QColor& colour)
{
    stroke(p, colour, s * 0.13);
    p.drawPolyline(QPolygonF({QPointF(s * 0.28, s * 0.52), QPointF(s * 0.44, s * 0.68), QPointF(s * 0.72, s * 0.36)}));
}

void cross(QPainter& p, qreal s, const QColor& colour)
{
    stroke(p, colour, s * 0.12);
    p.drawLine(QPointF(s * 0.33, s * 0.33), QPointF(s * 0.67, s * 0.67));
    p.drawLine(QPointF(s * 0.67, s * 0.33), QPointF(s * 0.33, s * 0.67));
}

// The text is centred in a square of side s that top shifts down. The alert triangle uses this to
// move its sign by 1.5 units into the wider lower part.
void mark(QPainter& p, qreal s, const QString& text, const QColor& colour, qreal top = 0)
{
    p.setPen(colour);
    p.setFont(font(g_regular, s * 0.72, true));
    p.drawText(QRectF(0, top, s, s), Qt::AlignCenter, text);
}

// The diagnostic socket: a D-shaped connector with two rows of pins.
QPainterPath connector(QRectF r)
{
    QPainterPath path;
    // The lower edge is drawn in by 12% of the width on both sides. For a socket 30 wide starting
    // at x = 9 that is 3.6, so the edge runs from 12.6 to 35.4.
    const qreal inset = r.width() * 0.12;
    QPolygonF shape(
        {r.topLeft(), r.topRight(), QPointF(r.right() - inset, r.bottom()), QPointF(r.left() + inset, r.bottom())});
    path.addPolygon(shape);
    // Closing adds the left edge and gives the first corner a proper join instead of two line
    // ends.
    path.closeSubpath();
    return path;
}

// Needs at least two pins a row, because the spacing divides by perRow - 1.
void pins(QPainter& p, QRectF r, const QColor& colour, int perRow)
{
    const qreal radius = r.height() * 0.11;
    for (int row = 0; row < 2; ++row) {
        const qreal y = r.top() + r.height() * (row == 0 ? 0.32 : 0.68);
        // The lower row is set in further, 21% against 16%, to follow the narrowing shape. In a
        // socket 30 wide from x = 9 with four pins, the upper row stands at 13.8, 20.6, 27.4 and
        // 34.2, the lower one runs from 15.3 to 32.7.
        const qreal inset = r.width() * (0.16 + 0.05 * row);
        for (int i = 0; i < perRow; ++i) {
            const qreal x = r.left() + inset + (r.width() - 2 * inset) * i / (perRow - 1);
            disc(p, QPointF(x, y), radius, colour);
        }
    }
}

// Drawn in a 48-unit square. The splash screen reuses it under its own scale, and the gradient
// grows along because it is given in the same units.
void appIcon(QPainter& p)
{
    p.setPen(Qt::NoPen);
    QLinearGradient gradient(0, 0, 0, 48);
    gradient.setColorAt(0, kOrange.lighter(112));
    gradient.setColorAt(1, kOrange.darker(115));
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 10, 10);
    const QRectF socket(9, 15, 30, 18);
    p.setBrush(Qt::white);
    // A white outline on a white shape: it makes the socket 1.5 units larger all round and rounds
    // its corners.
    QPen pen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawPath(connector(socket));
    pins(p, socket, kOrange.darker(110), 4);
}

void logoWhite(QPainter& p)
{
    const QRectF socket(6, 14, 36, 21);
    QPen pen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // No fill, so whatever the logo is placed on shows through between the pins.
    p.setBrush(Qt::NoBrush);
    p.drawPath(connector(socket));
    pins(p, socket, Qt::white, 5);
}

// Page glyphs in a 48-unit square.
void gauge(QPainter& p, const QColor& colour)
{
    stroke(p, colour, 4);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc runs from -30 over the top to 210 degrees and leaves a gap of 120 at the bottom.
    p.drawArc(QRectF(7, 9, 34, 34), -30 * 16, 240 * 16);
    stroke(p, colour, 3);
    for (int i = 0; i <= 4; ++i) {
        // Five ticks at 210, 150, 90, 30 and -30 degrees, matching the ends of the arc. The sine
        // is negated below because y grows downwards.
        const qreal angle = qDegreesToRadians(210.0 - i * 60.0);
        const QPointF c(24, 26);
        p.drawLine(c + QPointF(qCos(angle), -qSin(angle)) * 11, c + QPointF(qCos(angle), -qSin(angle)) * 13.5);
    }
    stroke(p, kOrange, 3.5);
    p.drawLine(QPointF(24, 26), QPointF(33, 17));
    // The hub comes last to cover the foot of the needle.
    disc(p, QPointF(24, 26), 3.5, colour);
}

void wrench(QPainter& p, const QColor& colour)
{
    stroke(p, colour, 7);
    p.drawLine(QPointF(11, 37), QPointF(27, 21));
    disc(p, QPointF(31, 17), 10, colour);
    // From here shapes erase to transparency instead of painting. That works because the glyph has
    // an image to itself; on top of other artwork it would cut through that as well.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.save();
    p.translate(31, 17);
    p.rotate(-45);
    // The slot is 12 long against a head radius of 10, so it breaks through the rim and forms the
    // open jaw, here towards the upper left.
    p.drawRect(QRectF(-3.2, -12, 6.4, 12));
    p.restore();
    disc(p, QPointF(11, 37), 1.6, Qt::transparent);
    // Back to normal painting; save() and restore() above do not cover this, since the mode was
    // changed before the save.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void chart(QPainter& p, const QColor& colour)
{
    stroke(p, colour, 3);
    p.drawPolyline(QPolygonF({QPointF(8, 8), QPointF(8, 40), QPointF(41, 40)}));
    // The curve stays orange whatever colour the axes are given, and is drawn after them.
    stroke(p, kOrange, 3.5);
    p.drawPolyline(QPolygonF({QPointF(12, 33), QPointF(19, 23), QPointF(25, 28), QPointF(32, 14), QPointF(39, 19)}));
}

// An engine seen from the side, as on the malfunction indicator lamp.
QPainterPath engine()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(13, 19, 22, 16), 2, 2); // block
    path.addRect(QRectF(17, 14, 12, 5));               // intake
    path.addRect(QRectF(20, 11, 6, 3));                // cap
    path.addRect(QRectF(8, 23, 5, 7));                 // left mount
    path.addRect(QRectF(5, 20, 3, 13));
    QPolygonF fan(
        {QPointF(35, 22), QPointF(40, 19), QPointF(43, 19), QPointF(43, 35), QPointF(40, 35), QPointF(35, 32)});
    path.addPolygon(fan);
    path.closeSubpath();
    // The parts touch edge to edge; merging them leaves one outline without inner edges.
    return path.simplified();
}

void engineGlyph(QPainter& p, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(engine());
}

void information(QPainter& p, const QColor& colour)
{
    stroke(p, colour, 3.5);
    p.drawEllipse(QPointF(24, 24), 17, 17);
    disc(p, QPointF(24, 15.5), 2.8, colour);
    // The disc removed the pen, so it has to be set again for the stem.
    stroke(p, colour, 4.5);
    p.drawLine(QPointF(24, 22), QPointF(24, 33));
}

void tiles(QPainter& p, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(8, 8, 14, 14), 3, 3);
    p.drawRoundedRect(QRectF(26, 8, 14, 14), 3, 3);
    p.drawRoundedRect(QRectF(8, 26, 14, 14), 3, 3);
    // The fourth tile keeps the accent colour, in the large image and in the small one.
    p.setBrush(kOrange);
    p.drawRoundedRect(QRectF(26, 26, 14, 14), 3, 3);
}

void bluetoothRune(QPainter& p, qreal s, const QColor& colour)
{
    stroke(p, colour, s * 0.075);
    const auto at = [s](qreal x, qreal y) { return QPointF(x * s, y * s); };
    // The whole rune is one line through six points: from the upper left to the lower right, to
    // the foot, straight up to the top, to the upper right and down to the lower left. The two
    // long diagonals cross on the stem.
    p.drawPolyline(
        QPolygonF({at(0.32, 0.34), at(0.66, 0.64), at(0.5, 0.8), at(0.5, 0.2), at(0.66, 0.36), at(0.32, 0.66)}));
}

void chainLink(QPainter& p, QPointF centre, const QColor& colour)
{
    p.save();
    p.translate(centre);
    p.rotate(-45);
    stroke(p, colour, 2.4);
    p.drawRoundedRect(QRectF(-6.5, -3.5, 13, 7), 3.5, 3.5);
    p.restore();
}

void car(QPainter& p, QRectF r, const QColor& colour)
{
    // Maps fractions of the rectangle to points, so the car stretches with it. The wheels take
    // their radius from the width alone and stay round.
    const auto at = [r](qreal x, qreal y) { return QPointF(r.left() + x * r.width(), r.top() + y * r.height()); };
    QPainterPath body;
    body.moveTo(at(0.04, 0.72));
    body.lineTo(at(0.06, 0.5));
    body.lineTo(at(0.24, 0.44));
    body.lineTo(at(0.36, 0.22));
    body.lineTo(at(0.7, 0.22));
    body.lineTo(at(0.82, 0.44));
    body.lineTo(at(0.95, 0.5));
    body.lineTo(at(0.96, 0.72));
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(body);
    p.setBrush(kLight);
    p.drawPolygon(QPolygonF({at(0.39, 0.28), at(0.51, 0.28), at(0.51, 0.43), at(0.31, 0.43)}));
    p.drawPolygon(QPolygonF({at(0.55, 0.28), at(0.67, 0.28), at(0.76, 0.43), at(0.55, 0.43)}));
    // Drawn after the body so that the wheels cover its lower edge, and the hubs cover the wheels.
    for (qreal x : {0.25, 0.76}) {
        disc(p, at(x, 0.74), r.width() * 0.1, kDark);
        disc(p, at(x, 0.74), r.width() * 0.045, kLight);
    }
}

// Laid out for 440 x 270 units on a white background. Later parts cover earlier ones, so the
// exhaust pipe must come before the catalyst and the sensors that sit on it.
void oxygenSensorLegend(QPainter& p)
{
    const QColor ink(0x33, 0x33, 0x33);
    p.setFont(font(g_condensed, 20, true));
    p.setPen(ink);
    p.drawText(QRectF(0, 10, 440, 28), Qt::AlignCenter, QStringLiteral("Oxygen sensor positions"));

    // Engine with two banks of cylinders.
    p.setPen(QPen(ink, 2));
    p.setBrush(QColor(0xe6, 0xe6, 0xe6));
    p.drawRoundedRect(QRectF(150, 52, 140, 70), 6, 6);
    p.setFont(font(g_regular, 13, true));
    p.drawText(QRectF(150, 52, 140, 20), Qt::AlignCenter, QStringLiteral("Engine"));
    for (int bank = 0; bank < 2; ++bank) {
        for (int i = 0; i < 3; ++i) {
            p.setBrush(Qt::white);
            // Three cylinders at x = 172, 188 and 204 for bank 1, and the same 68 further right
            // for bank 2: 240, 256 and 272.
            p.drawEllipse(QPointF(172 + bank * 68 + i * 16, 88), 6, 6);
        }
    }
    p.drawText(QRectF(150, 104, 70, 18), Qt::AlignCenter, QStringLiteral("Bank 1"));
    p.drawText(QRectF(220, 104, 70, 18), Qt::AlignCenter, QStringLiteral("Bank 2"));

    // One exhaust line per bank: sensor 1, catalyst, sensor 2.
    for (int bank = 0; bank < 2; ++bank) {
        const qreal x = bank == 0 ? 100 : 340;
        // Where the pipe leaves the engine's lower edge at y = 122 (52 + 70). It then turns
        // outwards at 136 and runs down at x.
        const qreal from = bank == 0 ? 185 : 255;
        p.setPen(QPen(kGray, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(from, 122), QPointF(from, 136), QPointF(x, 136), QPointF(x, 262)}));
        p.setPen(QPen(ink, 2));
        p.setBrush(QColor(0xbf, 0xbf, 0xbf));
        p.drawRoundedRect(QRectF(x - 22, 178, 44, 40), 6, 6);
        p.setFont(font(g_regular, 12, true));
        p.drawText(QRectF(x - 22, 178, 44, 40), Qt::AlignCenter, QStringLiteral("CAT"));
        disc(p, QPointF(x, 158), 8, kOrange);
        disc(p, QPointF(x, 238), 8, kBlue);
        p.setPen(ink);
        p.setFont(font(g_regular, 13));
        const QString b = QString::number(bank + 1);
        const Qt::Alignment side = bank == 0 ? Qt::AlignRight : Qt::AlignLeft;
        // The labels face away from the engine, 14 units off the pipe on either side. The left box
        // is 104 wide from x - 118, so it ends at x - 14; it starts left of the image, but its
        // text is right-aligned and short.
        const qreal textX = bank == 0 ? x - 118 : x + 14;
        p.drawText(QRectF(textX, 149, 104, 18), side | Qt::AlignVCenter, QStringLiteral("B%1S1").arg(b));
        p.drawText(QRectF(textX, 229, 104, 18), side | Qt::AlignVCenter, QStringLiteral("B%1S2").arg(b));
    }

    // Key.
    p.setFont(font(g_regular, 13));
    disc(p, QPointF(160, 170), 7, kOrange);
    p.setPen(ink);
    p.drawText(QRectF(173, 161, 150, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Sensor 1: upstream"));
    disc(p, QPointF(160, 196), 7, kBlue);
    p.setPen(ink);
    p.drawText(QRectF(173, 187, 150, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Sensor 2: downstream"));
    p.drawText(QRectF(150, 214, 140, 36), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("B = bank, S = sensor"));
}

void splash(QPainter& p)
{
    QLinearGradient background(0, 0, 0, 300);
    background.setColorAt(0, QColor(0x3a, 0x3a, 0x3a));
    background.setColorAt(1, QColor(0x14, 0x14, 0x14));
    p.fillRect(QRectF(0, 0, 480, 300), background);
    p.fillRect(QRectF(0, 286, 480, 14), kOrange);
    p.save();
    // Moves and enlarges the icon's 48-unit square to about 125 units, so it ends near x = 165,
    // clear of the title at 185. The restore afterwards keeps the text out of this scale.
    p.translate(40, 86);
    p.scale(2.6, 2.6);
    appIcon(p);
    p.restore();
    p.setPen(Qt::white);
    p.setFont(font(g_condensed, 46, true));
    p.drawText(QRectF(185, 92, 290, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("OBD Torvane"));
    p.setPen(QColor(0xcc, 0xcc, 0xcc));
    p.setFont(font(g_regular, 17));
    p.drawText(QRectF(188, 150, 290, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("OBD-II diagnostics for your car"));
}

void spinnerFrame(QPainter& p, int frame)
{
    const int dots = 12;
    for (int i = 0; i < dots; ++i) {
        // How many steps ago the bright dot stood here. Adding dots keeps the remainder from going
        // negative: in frame 0, dot 0 has age 0, dot 11 age 1 and dot 1 age 11, so the tail trails
        // behind a clockwise motion.
        const int age = (frame - i + dots) % dots;
        const qreal angle = 2 * M_PI * i / dots;
        // Sine for x and minus cosine for y put dot 0 at twelve o'clock and count clockwise; dot 3
        // lands at (27, 16).
        const QPointF centre(16 + 11 * qSin(angle), 16 - 11 * qCos(angle));
        // Solid colours (a GIF has no partial transparency): orange fading to gray.
        const qreal t = qMin<qreal>(1, age / 6.0);
        // Each channel is blended by t: age 3 gives an even mix, and from age 6 on the dots are
        // plain light gray.
        const QColor colour = QColor::fromRgbF(kOrange.redF() * (1 - t) + kLight.redF() * t,
                                               kOrange.greenF() * (1 - t) + kLight.greenF() * t,
                                               kOrange.blueF() * (1 - t) + kLight.blueF() * t);
        disc(p, centre, age == 0 ? 3.2 : 2.6, colour);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before fonts are registered or text is drawn.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: makeartwork <images folder>\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_folder);
    const QString fonts = QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/");
    // The bold faces are registered too, so bold text uses real bold letters rather than thickened
    // regular ones. The result is not tested: a missing file leaves Qt to find a substitute.
    for (const char* file : {"RobotoTTF/Roboto-Regular.ttf", "RobotoTTF/Roboto-Bold.ttf", "RobotoCondensed-Regular.ttf",
                             "RobotoCondensed-Bold.ttf"})
        QFontDatabase::addApplicationFont(fonts + QLatin1String(file));

    // Window icon and logos.
    make("icon@1x.png", 32, 32, 48, appIcon);
    make("icon@2x.png", 64, 64, 48, appIcon);
    make("icon_64.png", 64, 64, 48, appIcon);
    make("logo-white.png", 48, 48, 48, logoWhite);
    make("splash.png", 480, 300, 480, splash);

    // Pages: large coloured glyphs and small monochrome ones for the tabs.
    const struct {
        const char* name;
        std::function<void(QPainter&, const QColor&)> draw;
    } pages[] = {{"summary", gauge},
                 {"diagnostics", wrench},
                 {"monitoring", chart},
                 {"trouble_codes", engineGlyph},
                 {"extras", tiles}};
    // Every glyph is made twice from the same 48-unit drawing: blue at full size and dark at half
    // size under the prefix "icon-". The lambdas may hold references because make() runs them
    // before it returns.
    for (const auto& page : pages) {
        make(QLatin1String(page.name) + QLatin1String(".png"), 48, 48, 48, [&](QPainter& p) { page.draw(p, kBlue); });
        make(QLatin1String("icon-") + QLatin1String(page.name) + QLatin1String(".png"), 24, 24, 48,
             [&](QPainter& p) { page.draw(p, kDark); });
    }

    make("icon-information.png", 24, 24, 48, [](QPainter& p) { information(p, kDark); });

    // Malfunction indicator lamp.
    make("mil_on.png", 48, 48, 48, [](QPainter& p) { engineGlyph(p, kAmber); });
    // The same outline as the lit lamp, so swapping the two images changes nothing but the colour.
    make("mil_off.png", 48, 48, 48, [](QPainter& p) { engineGlyph(p, kLight); });

    // Status marks.
    make("icon_ready.png", 16, 16, 16, [](QPainter& p) {
        disc(p, QPointF(8, 8), 7.5, kGreen);
        check(p, 16, Qt::white);
    });
    make("icon_not_ready.png", 16, 16, 16, [](QPainter& p) {
        disc(p, QPointF(8, 8), 7.5, kRed);
        cross(p, 16, Qt::white);
    });
    make("icon_disabled.png", 16, 16, 16, [](QPainter& p) {
        disc(p, QPointF(8, 8), 7.5, kLight);
        stroke(p, Qt::white, 2);
        p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
    });
    make("status_ok.png", 32, 32, 32, [](QPainter& p) {
        disc(p, QPointF(16, 16), 15, kGreen);
        check(p, 32, Qt::white);
    });
    make("status_attention.png", 32, 32, 32, [](QPainter& p) {
        disc(p, QPointF(16, 16), 15, kAmber);
        mark(p, 32, QStringLiteral("!"), Qt::white);
    });
    make("alert.png", 16, 16, 16, [](QPainter& p) {
        p.setPen(QPen(kAmber, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(kAmber);
        p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(15, 14.5), QPointF(1, 14.5)}));
        // The sign needs its own pen colour, which mark() sets; the amber pen above only rounds
        // the triangle's corners.
        mark(p, 16, QStringLiteral("!"), Qt::white, 1.5);
    });
    make("questionmark.png", 16, 16, 16, [](QPainter& p) {
        disc(p, QPointF(8, 8), 7.5, kBlue);
        mark(p, 16, QStringLiteral("?"), Qt::white);
    });
    make("remove.png", 16, 16, 16, [](QPainter& p) {
        disc(p, QPointF(8, 8), 7.5, kGray);
        cross(p, 16, Qt::white);
    });
    make("remove_hover.png", 16, 16, 16, [](QPainter& p) {
        disc(p, QPointF(8, 8), 7.5, kRed);
        cross(p, 16, Qt::white);
    });

    // Connection.
    make("bluetooth.png", 48, 48, 48, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(4, 4, 40, 40), 9, 9);
        bluetoothRune(p, 48, Qt::white);
    });
    make("link.png", 24, 24, 24, [](QPainter& p) {
        chainLink(p, QPointF(9, 15), kGreen);
        chainLink(p, QPointF(15, 9), kGreen);
    });
    make("link_break.png", 24, 24, 24, [](QPainter& p) {
        chainLink(p, QPointF(7, 17), kRed);
        chainLink(p, QPointF(17, 7), kRed);
        stroke(p, kRed, 1.6);
        p.drawLine(QPointF(11, 9.5), QPointF(11, 6.5));
        p.drawLine(QPointF(14.5, 13), QPointF(17.5, 13));
    });

    // Account.
    make("avatar.png", 96, 96, 96, [](QPainter& p) {
        disc(p, QPointF(48, 48), 46, QColor(0xe3, 0xe3, 0xe3));
        car(p, QRectF(14, 26, 68, 44), kGray);
    });
    make("btn_google.png", 20, 20, 20, [](QPainter& p) {
        disc(p, QPointF(10, 10), 9.5, Qt::white);
        stroke(p, kBlue, 2.6);
        // Starts at 40 degrees and sweeps 280 counter-clockwise to 320, which leaves the right
        // side open for the bar drawn next.
        p.drawArc(QRectF(4, 4, 12, 12), 40 * 16, 280 * 16);
        p.drawLine(QPointF(10.5, 10), QPointF(15.5, 10));
    });
    make("btn_apple.png", 20, 20, 20, [](QPainter& p) {
        disc(p, QPointF(10, 10), 9.5, Qt::black);
        p.setPen(Qt::white);
        p.setFont(font(g_regular, 12, true));
        p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("A"));
    });

    // The one image made with a background of its own, here white.
    make("oslegend.png", 440, 270, 440, oxygenSensorLegend, Qt::white);

    // Busy animation: 12 frames joined by ImageMagick.
    const QString frames = g_folder + QStringLiteral("/.frames");
    // A working folder inside the images folder, because make() can write only below g_folder.
    QDir().mkpath(frames);
    // The settings stand before the frames because convert applies them to images read after them.
    // Background disposal clears a frame before the next is shown; otherwise the rim of the larger
    // leading dot would stay behind on the transparent image. A delay of 8 hundredths over 12
    // frames makes a turn of 0.96 s, and loop 0 repeats without end.
    QStringList arguments = {QStringLiteral("-dispose"), QStringLiteral("Background"), QStringLiteral("-delay"),
                             QStringLiteral("8"),        QStringLiteral("-loop"),      QStringLiteral("0")};
    // The count must equal the number of dots in spinnerFrame, so that frame 11 leads back to
    // frame 0 without a jump.
    for (int frame = 0; frame < 12; ++frame) {
        const QString name = QStringLiteral(".frames/%1.png").arg(frame, 2, 10, QLatin1Char('0'));
        make(name, 32, 32, 32, [frame](QPainter& p) { spinnerFrame(p, frame); });
        arguments << g_folder + QLatin1Char('/') + name;
    }
    arguments << g_folder + QStringLiteral("/rotation.gif");
    // Waits for convert to finish, so the frames can be deleted afterwards. A program that cannot
    // be started or crashes gives a negative status, which ends in exit code 1 like a failure of
    // convert itself.
    const int status = QProcess::execute(QStringLiteral("convert"), arguments);
    QDir(frames).removeRecursively();
    return status == 0 ? 0 : 1;
}
