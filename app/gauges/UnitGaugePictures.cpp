/*
 * Draws the pictures of the gauge windows in code. GaugeBitmap turns a resource name into a
 * picture: it looks in its cache, then among the fixed names, then in the Looks table, and ends
 * with a grey gauge, so a name that is not empty gets a picture. The helpers return QImage, the
 * type the cache keeps, and the sidebar reuses the gauge drawing. SearchAnimationStrip and
 * GaugeStateIcon do not use the cache and draw anew on each call.
 */
#include "app/gauges/UnitGaugePictures.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace GaugePicturesImpl {

// One row of the Looks table. Key is matched case-sensitively against the start of a name; Label
// is what the drawn screen shows.
struct TFamilyLook
{
    const char *Key; // start of the name after "IDB_GAUGE_"
    const char *Label;
    // Written as 0xRRGGBB: QColor ignores the alpha byte of a QRgb and makes the colour opaque.
    QRgb Body;
};

// Families by the start of their picture name, the longer keys first.
const TFamilyLook Looks[] = {
    {"ASPEN/4", "Aspen 4", 0x2F5F8F}, {"ASPEN", "Aspen", 0x3C6E9E},     {"HAZEL", "Hazel", 0x6B5B3E},
    {"ROWAN/3", "Rowan 3", 0x2E7D5B}, {"ROWAN/2", "Rowan 2", 0x3F8A65}, {"ROWAN", "Rowan", 0x4C9870},
    {"MOBILE", "Mobile", 0x505A66},   {"MAPLE", "Maple", 0x8E3B2F},     {"LARCH", "Larch", 0x7A4A2A},
    {"SPRUCEMK2", "Spruce 2", 0x2F6B4F}, {"SPRUCE", "Spruce", 0x3A7A5A}, {"WILLOW", "Willow", 0x5E6F2E},
    {"ALDERDL", "Alder DL", 0x5A4A7A}, {"ALDER", "Alder", 0x6A5A8A},    {"BIRCHDL", "Birch DL", 0x4A5A7A},
    {"BIRCH", "Birch", 0x5A6A8A},     {"CEDARDL", "Cedar DL", 0x6A4A5A}, {"CEDAR", "Cedar", 0x7A5A6A},
    {"JUNIPER", "Juniper", 0x3A5A5A},
};

// The layout follows from size. At the default 120 x 180 the body starts at x 18 and is 84 wide
// and 172 high.
QImage DrawGauge(const QString &label, QColor body, QSize size = QSize(120, 180))
{
    QImage pixmap(size, QImage::Format_ARGB32_Premultiplied);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outline(size.width() * 0.15, 4, size.width() * 0.7, size.height() - 8);
    QLinearGradient shade(outline.topLeft(), outline.topRight());
    shade.setColorAt(0, body.lighter(130));
    shade.setColorAt(1, body.darker(130));
    p.setPen(QPen(body.darker(170), 1.5));
    p.setBrush(shade);
    p.drawRoundedRect(outline, 10, 10);
    // The screen, with the family's name on it.
    const QRectF screen(outline.left() + 8, outline.top() + 14, outline.width() - 16, outline.height() * 0.32);
    p.setBrush(QColor(0xD8E8C8));
    p.setPen(QPen(QColor(0x202020), 1));
    p.drawRoundedRect(screen, 3, 3);
    QFont font = p.font();
    // A quarter of the screen height: 172 * 0.32 = 55.04 gives 13 pixels. The floor of 8 keeps the
    // size valid and legible in small pictures.
    font.setPixelSize(std::max(8, int(screen.height() / 4)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x203020));
    p.drawText(screen, Qt::AlignCenter | Qt::TextWordWrap, label);
    // Keys.
    p.setPen(QPen(QColor(0x101010), 1));
    p.setBrush(QColor(0xE0E0E0));
    const double keyTop = screen.bottom() + 12;
    // 28 is two side margins of 8 plus two gaps of 6. With a body 84 wide each key is 18.67 wide,
    // and the third ends 8 short of the right edge.
    const double keyW = (outline.width() - 28) / 3;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRoundedRect(QRectF(outline.left() + 8 + col * (keyW + 6), keyTop + row * 18, keyW, 12), 3, 3);
    return pixmap;
}

QImage DrawBlueToothLogo()
{
    QImage pixmap(32, 40, QImage::Format_ARGB32_Premultiplied);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0A3D91));
    p.drawRoundedRect(QRectF(1, 1, 30, 38), 14, 14);
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath also fills an open path with the current brush, so the badge's blue must be
    // switched off before the rune is stroked.
    p.setBrush(Qt::NoBrush);
    QPainterPath rune;
    rune.moveTo(9, 13);
    rune.lineTo(23, 26);
    rune.lineTo(16, 33);
    rune.lineTo(16, 7);
    rune.lineTo(23, 14);
    rune.lineTo(9, 27);
    p.drawPath(rune);
    return pixmap;
}

QImage DrawSidebar()
{
    QImage pixmap(165, 314, QImage::Format_RGB32);
    QPainter p(&pixmap);
    QLinearGradient fill(0, 0, 0, pixmap.height());
    fill.setColorAt(0, QColor(0x1E4F86));
    fill.setColorAt(1, QColor(0x0B2240));
    p.fillRect(pixmap.rect(), fill);
    // The gauge picture brings its own white background, so it stands as a 120 x 180 plate on the
    // blue, nearly centred in the width of 165.
    p.drawImage(22, 60, DrawGauge(QStringLiteral("Tessaly"), QColor(0x9FB6CF)));
    return pixmap;
}

// Where to find the PIN: the gauge's menu path as a strip of boxes.
QImage DrawPinPath()
{
    QImage pixmap(220, 40, QImage::Format_ARGB32_Premultiplied);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QStringList steps = {QStringLiteral("Menu"), QStringLiteral("Setup"), QStringLiteral("Bluetooth"),
                               QStringLiteral("PIN")};
    // Boxes are 46 wide at a step of 52, so they start at 2, 54, 106 and 158. The last ends at
    // 204, inside the 220 of the image; a fifth would not fit.
    int x = 2;
    for (int i = 0; i < steps.size(); ++i) {
        const QRect box(x, 8, 46, 22);
        p.setPen(QColor(0x305070));
        p.setBrush(QColor(0xE8F0F8));
        p.drawRoundedRect(box, 4, 4);
        p.drawText(box, Qt::AlignCenter, steps[i]);
        x += 52;
        if (i + 1 < steps.size())
            p.drawLine(x - 6, 19, x - 2, 19);
    }
    return pixmap;
}

} // namespace GaugePicturesImpl

using namespace GaugePicturesImpl;

// Call it on the GUI thread: QPixmap belongs there, and the static cache has no lock.
QPixmap GaugeBitmap(const QString &name)
{
    if (name.isEmpty())
        return {};
    // Images, not pixmaps: the cache outlives the application.
    static QHash<QString, QImage> cache;
    if (auto found = cache.constFind(name); found != cache.constEnd())
        return QPixmap::fromImage(*found);
    QImage made;
    if (name == QLatin1String("BTLOGO")) {
        made = DrawBlueToothLogo();
    } else if (name == QLatin1String("SIDEBAR")) {
        made = DrawSidebar();
    } else if (name == QLatin1String("PATH_EN")) {
        made = DrawPinPath();
    } else if (name == QLatin1String("GAUGE_EN_ASPENMK4")) {
        made = DrawGauge(QStringLiteral("Aspen 4"), QColor(0x2F5F8F));
    } else if (name == QLatin1String("GAUGE_EN_ROWAN")) {
        made = DrawGauge(QStringLiteral("Rowan"), QColor(0x4C9870));
    } else if (name == QLatin1String("GAUGE_EN")) {
        made = DrawGauge(QStringLiteral("Vostrel"), QColor(0x506070));
    } else {
        // The prefix is 10 characters long. A name without it is looked up whole.
        const QString key = name.startsWith(QLatin1String("IDB_GAUGE_")) ? name.mid(10) : name;
        const TFamilyLook *look = nullptr;
        // The first match wins, which is why longer keys stand first: "ROWAN/3" must be met before
        // "ROWAN", while "ROWAN/5" falls through to plain "Rowan".
        for (const TFamilyLook &l : Looks)
            if (key.startsWith(QLatin1String(l.Key))) {
                look = &l;
                break;
            }
        made = look ? DrawGauge(QString::fromLatin1(look->Label), QColor(look->Body)) : DrawGauge(key, QColor(0x606060));
    }
    cache.insert(name, made);
    return QPixmap::fromImage(made);
}

QImage SearchAnimationStrip(int frames, int size)
{
    QImage strip(size * frames, size, QImage::Format_RGB32);
    // RGB32 has no alpha channel, so a key colour marks the background.
    strip.fill(QColor(0xFF00FF));
    QPainter p(&strip);
    // Smoothed edges would mix the dots with fuchsia and leave pixels that no longer equal the key
    // colour.
    p.setRenderHint(QPainter::Antialiasing, false);
    const int dots = 8;
    const double radius = size * 0.36;
    // The radius of a dot. At size 32 the ring's 11.52 plus 3.56 stays below 16, so dots do not
    // spill into the next frame.
    const double dot = std::max(2.0, size / 9.0);
    for (int f = 0; f < frames; ++f) {
        const QPointF centre(f * size + size / 2.0, size / 2.0);
        for (int d = 0; d < dots; ++d) {
            const double angle = 2 * M_PI * d / dots;
            // Adding dots * 4 keeps the left side of % positive. With 8 frames, frame 3 gives dot
            // 3 age 0 and dot 4 age 1.
            const int age = (d - f * dots / frames + dots * 4) % dots;
            p.setPen(Qt::NoPen);
            // Ages 0 to 7 give brightness 255 down to 87, so the value stays within the range of
            // HSV.
            p.setBrush(QColor::fromHsv(210, 200, 255 - age * 24));
            p.drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)), dot, dot);
        }
    }
    return strip;
}

QIcon GaugeStateIcon(std::uint8_t kind, bool active)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = active ? QColor(0x1F9D3A) : QColor(0x8A8A8A);
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    switch (kind) {
    case 0: // Bluetooth: a small rune on a round badge
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 1.3));
        p.drawPolyline(QPolygonF({QPointF(5, 5.5), QPointF(10.5, 10), QPointF(8, 12.5), QPointF(8, 3.5),
                                  QPointF(10.5, 6), QPointF(5, 10.5)}));
        break;
    case 1: // serial plug
        p.drawRoundedRect(QRectF(2, 4, 12, 8), 2, 2);
        p.setPen(QPen(Qt::white, 1.2));
        for (int i = 0; i < 3; ++i)
            p.drawPoint(QPointF(5 + i * 3, 8));
        break;
    case 2: // handheld
        p.drawRoundedRect(QRectF(4, 1.5, 8, 13), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 3, 5, 5));
        break;
    // Kinds 3 and 4 share this plug, and so does a kind not listed above.
    default: // USB
        p.drawRoundedRect(QRectF(1.5, 5, 10, 6), 1.5, 1.5);
        p.drawRect(QRectF(11.5, 6, 3, 4));
        break;
    }
    return QIcon(pixmap);
}
