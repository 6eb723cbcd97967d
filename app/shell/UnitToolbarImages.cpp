/*
 * Paints the toolbar pictures at run time instead of loading them. DrawToolImage sets up a
 * transparent image scaled to a 32-unit grid, Draw picks the picture for an index and composes it
 * from the small shape helpers, and Greyed turns the result into the disabled look.
 * TToolbarImageList does this for its whole index range in the constructor and afterwards only
 * hands out the stored pixmaps, so it needs a running QGuiApplication when it is created. The
 * helpers leave their pen and brush set in the painter, so a step that needs other ones must set
 * them itself, and later shapes cover earlier ones.
 */
#include "app/shell/UnitToolbarImages.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ToolbarImagesImpl {

// Colours of the pictures.
const QColor Ink(40, 48, 64);
const QColor Paper(252, 252, 248);
const QColor PaperEdge(96, 104, 120);
const QColor FolderYellow(236, 196, 84);
const QColor FolderEdge(160, 120, 32);
const QColor Red(204, 40, 40);
const QColor Green(40, 150, 60);
const QColor Blue(40, 96, 200);
const QColor Grey(128, 132, 140);
const QColor GaugeBody(70, 78, 92);
const QColor Screen(170, 214, 176);

// Everything is drawn on a 32 by 32 grid.
void Page(QPainter &p, QRectF r, const QColor &fill = Paper)
{
    // The dog-ear takes 0.3 of the shorter side, so a page of 18 by 24 gets a fold of 5.4 units.
    // The outline cuts that corner off, and the two lines at the end draw the flap inside it.
    const qreal fold = std::min(r.width(), r.height()) * 0.3;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(PaperEdge, 1.2));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void Lines(QPainter &p, QRectF r, int count, const QColor &colour = Grey)
{
    p.setPen(QPen(colour, 1.4));
    for (int i = 0; i < count; ++i) {
        // Dividing by count + 1 leaves a gap above the first and below the last line. Four lines
        // in a height of 16 from top 8 lie at 11.2, 14.4, 17.6 and 20.8.
        const qreal y = r.top() + (i + 1) * r.height() / (count + 1);
        // Odd lines stop a quarter of the width short, which gives the ragged edge of text.
        p.drawLine(QPointF(r.left(), y), QPointF(r.right() - (i % 2) * r.width() * 0.25, y));
    }
}

// Draws the darker back with its tab first and the front over it. The offsets 3, 6 and 9 are fixed
// grid units that don't scale with r, so r has to be clearly higher than 9 units; the strip
// between 6 and 9 is what stays visible of the back beside the tab.
void Folder(QPainter &p, QRectF r)
{
    QPainterPath back;
    back.moveTo(r.left(), r.top() + 3);
    back.lineTo(r.left() + r.width() * 0.4, r.top() + 3);
    back.lineTo(r.left() + r.width() * 0.48, r.top() + 6);
    back.lineTo(r.right(), r.top() + 6);
    back.lineTo(r.bottomRight());
    back.lineTo(r.bottomLeft());
    back.closeSubpath();
    p.setPen(QPen(FolderEdge, 1.2));
    p.setBrush(FolderYellow.darker(110));
    p.drawPath(back);
    p.setBrush(FolderYellow);
    p.drawRect(QRectF(r.left(), r.top() + 9, r.width(), r.height() - 9));
}

void Star(QPainter &p, QPointF c, qreal radius, const QColor &colour = QColor(240, 180, 20))
{
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners, 36 degrees apart, starting straight up because y grows downwards.
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        // Even corners are the points, odd ones the notches: a radius of 6 puts the notches at
        // 2.7.
        const qreal r = i % 2 ? radius * 0.45 : radius;
        const QPointF q(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i ? star.lineTo(q) : star.moveTo(q);
    }
    star.closeSubpath();
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    p.drawPath(star);
}

// Here size is half the length of an arm and a third of it is the thickness: 6 gives a plus 12
// units across with bars 2 units thick. The flat caps keep the arms at exactly that length.
void Plus(QPainter &p, QPointF c, qreal size, const QColor &colour = Green)
{
    p.setPen(QPen(colour, size / 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(c.x() - size, c.y()), QPointF(c.x() + size, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - size), QPointF(c.x(), c.y() + size));
}

void Minus(QPainter &p, QPointF c, qreal size, const QColor &colour = Red)
{
    p.setPen(QPen(colour, size / 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(c.x() - size, c.y()), QPointF(c.x() + size, c.y()));
}

void Cross(QPainter &p, QRectF r, qreal width = 4, const QColor &colour = Red)
{
    // The round caps reach half the pen width beyond the corners of r, so leave that much room
    // around it.
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

// An arrow from a to b with a filled head.
void Arrow(QPainter &p, QPointF a, QPointF b, const QColor &colour, qreal width = 3.5)
{
    const QLineF line(a, b);
    const qreal head = width * 2.2;
    // Runs from the tip back towards a, and its shortened end is where the shaft stops, so that
    // the square end of the shaft doesn't show beside the point. The two points must be further
    // apart than head, which is 7.7 units at the default width.
    QLineF back(b, a);
    back.setLength(head);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, back.p2());
    // Swinging the same length 30 degrees to either side gives the two rear corners, so the head
    // is an equilateral triangle with sides of length head.
    QLineF side1 = back;
    side1.setAngle(back.angle() + 30);
    QLineF side2 = back;
    side2.setAngle(back.angle() - 30);
    QPolygonF tip({b, side1.p2(), side2.p2()});
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(tip);
}

void Badge(QPainter &p, QRectF r, const QString &text, const QColor &fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, 2, 2);
    QFont font(QStringLiteral("Liberation Sans"));
    // The size is in grid units, which the painter scales along with the shapes, so the text keeps
    // its proportion at each image size. A badge 10 units high gets an 8-unit font.
    font.setPixelSize(static_cast<int>(r.height() * 0.8));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
}

void Gauge(QPainter &p, QRectF r)
{
    p.setPen(QPen(GaugeBody.darker(130), 1.2));
    p.setBrush(GaugeBody);
    p.drawRoundedRect(r, 3, 3);
    p.setBrush(Screen);
    p.drawRect(QRectF(r.left() + 3, r.top() + 3, r.width() - 6, r.height() * 0.4));
    p.setBrush(QColor(220, 220, 220));
    const qreal y = r.top() + r.height() * 0.6;
    // Spreads three keys over the width less the 3-unit margins. A body 15 wide starting at 5 has
    // them at 8, 11 and 14, where they just touch; a wider body leaves gaps.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(r.left() + 3 + i * (r.width() - 6) / 3, y, 3, 3));
}

// Draws one half of a connector, with at on the face that meets the other half. The left half has
// its body in the 8 units before at, two prongs reaching 4 units past it, and a 5-unit cable
// behind. The right half is mirrored but has no prongs.
void Plug(QPainter &p, QPointF at, bool left, const QColor &colour)
{
    const qreal dir = left ? 1 : -1;
    p.setPen(QPen(colour.darker(140), 1.2));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(at.x() - (left ? 8 : 0), at.y() - 5, 8, 10), 2, 2);
    p.setPen(QPen(colour.darker(140), 2));
    if (left) {
        p.drawLine(QPointF(at.x(), at.y() - 3), QPointF(at.x() + 4 * dir, at.y() - 3));
        p.drawLine(QPointF(at.x(), at.y() + 3), QPointF(at.x() + 4 * dir, at.y() + 3));
    }
    p.drawLine(QPointF(at.x() - (left ? 8 : -8), at.y()), QPointF(at.x() - (left ? 13 : -13), at.y()));
}

void Clipboard(QPainter &p, QRectF r)
{
    p.setPen(QPen(QColor(120, 80, 40), 1.2));
    p.setBrush(QColor(196, 150, 96));
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(Paper);
    p.drawRect(r.adjusted(3, 5, -3, -3));
    p.setBrush(Grey);
    // The clip stands 2 units above r, so r can't start at the very top of the grid.
    p.drawRoundedRect(QRectF(r.center().x() - 5, r.top() - 2, 10, 5), 1.5, 1.5);
}

void Printer(QPainter &p)
{
    // The sheet comes first so that the casing, which starts at 12, covers its lower edge at 13.
    // The printed sheet is drawn after the casing and so appears to come out of it.
    Page(p, QRectF(9, 3, 14, 10));
    p.setPen(QPen(Ink, 1.2));
    p.setBrush(QColor(200, 204, 212));
    p.drawRoundedRect(QRectF(4, 12, 24, 11), 2, 2);
    p.setBrush(Paper);
    p.drawRect(QRectF(9, 20, 14, 9));
    Lines(p, QRectF(11, 20, 10, 9), 2);
    p.setPen(Qt::NoPen);
    p.setBrush(Green);
    p.drawEllipse(QRectF(23, 15, 3, 3));
}

void Envelope(QPainter &p, QRectF r)
{
    p.setPen(QPen(PaperEdge, 1.2));
    p.setBrush(Paper);
    p.drawRect(r);
    p.drawLine(r.topLeft(), QPointF(r.center().x(), r.center().y() + 2));
    p.drawLine(r.topRight(), QPointF(r.center().x(), r.center().y() + 2));
}

void Magnifier(QPainter &p, QPointF c, qreal radius)
{
    p.setPen(QPen(Ink, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(200, 226, 250));
    p.drawEllipse(c, radius, radius);
    p.setPen(QPen(QColor(120, 80, 40), 4, Qt::SolidLine, Qt::RoundCap));
    // An offset of 0.72 on both axes lies 1.02 radii from the centre, so the handle starts right
    // at the rim.
    const qreal d = radius * 0.72;
    p.drawLine(QPointF(c.x() + d, c.y() + d), QPointF(c.x() + d + 8, c.y() + d + 8));
}

void Chart(QPainter &p, QRectF r)
{
    p.setPen(QPen(Blue, 1.8));
    QPolygonF run;
    // Heights are fractions measured from the top, so 0.2 is the highest peak. Six points make
    // five steps, which is why the width is divided by 5.
    const qreal ys[] = {0.7, 0.35, 0.55, 0.2, 0.45, 0.3};
    for (int i = 0; i < 6; ++i)
        run << QPointF(r.left() + i * r.width() / 5, r.top() + ys[i] * r.height());
    p.drawPolyline(run);
}

void Clock(QPainter &p, QPointF c, qreal radius)
{
    p.setPen(QPen(Ink, 1.8));
    p.setBrush(Paper);
    p.drawEllipse(c, radius, radius);
    p.drawLine(c, QPointF(c.x(), c.y() - radius * 0.7));
    p.drawLine(c, QPointF(c.x() + radius * 0.5, c.y() + radius * 0.15));
}

// Expects a painter already scaled to the 32-unit grid. An index without a case draws nothing and
// leaves the picture transparent.
void Draw(QPainter &p, int index)
{
    using namespace ToolImage;
    switch (index) {
    case New:
        Page(p, QRectF(7, 4, 18, 24));
        Star(p, QPointF(9, 9), 6);
        break;
    case Delete:
        Cross(p, QRectF(7, 7, 18, 18), 5);
        break;
    case Rename: {
        p.setPen(QPen(PaperEdge, 1.2));
        p.setBrush(Paper);
        p.drawRect(QRectF(3, 9, 26, 14));
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Ink);
        p.drawText(QRectF(4, 9, 18, 14), Qt::AlignCenter, QStringLiteral("ab"));
        p.setPen(QPen(Blue, 2));
        p.drawLine(QPointF(24, 7), QPointF(24, 25));
        break;
    }
    case Clear:
        Page(p, QRectF(6, 4, 18, 24));
        Lines(p, QRectF(9, 8, 11, 16), 4);
        p.setPen(QPen(Qt::NoPen));
        p.setBrush(QColor(236, 120, 150));
        // The origin moves to the middle of the eraser so that it turns about its own centre.
        // Restoring afterwards gives back the plain grid.
        p.save();
        p.translate(21, 21);
        p.rotate(-40);
        p.drawRoundedRect(QRectF(-8, -4, 16, 8), 2, 2);
        p.setBrush(QColor(80, 110, 200));
        // Covers the right 6 of the 16 units of the first rectangle to make the second colour of
        // the eraser.
        p.drawRoundedRect(QRectF(2, -4, 6, 8), 2, 2);
        p.restore();
        break;
    case Cut:
        p.setPen(QPen(Grey.darker(130), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 4), QPointF(20, 20));
        p.drawLine(QPointF(22, 4), QPointF(12, 20));
        p.setPen(QPen(Red, 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10, 24), 4.5, 4.5);
        p.drawEllipse(QPointF(22, 24), 4.5, 4.5);
        break;
    case Copy:
        Page(p, QRectF(4, 3, 16, 20));
        Page(p, QRectF(12, 9, 16, 20));
        Lines(p, QRectF(15, 14, 9, 12), 3);
        break;
    case Paste:
        Clipboard(p, QRectF(5, 5, 18, 23));
        Page(p, QRectF(15, 13, 13, 16));
        break;
    case Export:
        Page(p, QRectF(4, 4, 17, 24));
        Arrow(p, QPointF(13, 17), QPointF(30, 17), Green);
        break;
    case Print:
        Printer(p);
        break;
    case PDF:
        Page(p, QRectF(7, 3, 18, 25));
        Badge(p, QRectF(3, 16, 24, 10), QStringLiteral("PDF"), Red);
        break;
    case RTF:
        Page(p, QRectF(7, 3, 18, 25));
        Badge(p, QRectF(3, 16, 24, 10), QStringLiteral("RTF"), Blue);
        break;
    case Mail:
        Envelope(p, QRectF(3, 8, 26, 17));
        break;
    case Find:
        Magnifier(p, QPointF(13, 13), 8);
        break;
    case NewReport:
        Page(p, QRectF(7, 4, 18, 24));
        Chart(p, QRectF(10, 14, 12, 10));
        Star(p, QPointF(9, 9), 6);
        break;
    case AddGauge:
        Gauge(p, QRectF(5, 4, 15, 25));
        Plus(p, QPointF(24, 22), 6);
        break;
    case RemoveGauge:
        Gauge(p, QRectF(5, 4, 15, 25));
        Minus(p, QPointF(24, 22), 6);
        break;
    case ConnectAll:
        // The left half must be drawn first: its prongs reach from 15 to 19, and the right body
        // starting at 16 then hides them, so the halves look joined.
        Plug(p, QPointF(15, 11), true, Green);
        Plug(p, QPointF(16, 11), false, Green);
        Plug(p, QPointF(15, 23), true, Green);
        Plug(p, QPointF(16, 23), false, Green);
        break;
    case DisconnectAll:
        // Here the prongs end at 16 and the right body starts at 20, which leaves the visible gap
        // of an open connection.
        Plug(p, QPointF(12, 11), true, Grey);
        Plug(p, QPointF(20, 11), false, Grey);
        Plug(p, QPointF(12, 23), true, Grey);
        Plug(p, QPointF(20, 23), false, Grey);
        break;
    case Connect:
        Plug(p, QPointF(15, 16), true, Green);
        Plug(p, QPointF(16, 16), false, Green);
        break;
    case Disconnect:
        Plug(p, QPointF(11, 16), true, Grey);
        Plug(p, QPointF(21, 16), false, Grey);
        Cross(p, QRectF(13, 4, 6, 6), 2);
        break;
    case ClearWarning: {
        QPolygonF triangle({QPointF(16, 3), QPointF(30, 27), QPointF(2, 27)});
        p.setPen(QPen(QColor(160, 110, 0), 1.2));
        p.setBrush(QColor(250, 200, 40));
        p.drawPolygon(triangle);
        p.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 11), QPointF(16, 19));
        // The point shows as a dot 3 units wide because of the pen's width and round cap.
        p.drawPoint(QPointF(16, 23));
        break;
    }
    case WelcomeScreen:
        Gauge(p, QRectF(7, 3, 18, 27));
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        p.drawEllipse(QRectF(14, 7, 4, 4));
        break;
    case Download:
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(QColor(200, 204, 212));
        p.drawRect(QRectF(4, 21, 24, 7));
        Arrow(p, QPointF(16, 2), QPointF(16, 22), Blue, 4.5);
        break;
    case ChangeStorage:
        Folder(p, QRectF(3, 6, 24, 20));
        Arrow(p, QPointF(10, 20), QPointF(30, 20), Blue, 3);
        break;
    case Combine:
    // Drawn in the same colours as the enabled picture; DrawToolImage recognises this index and
    // greys the result.
    case CombineDisabled:
        Page(p, QRectF(3, 3, 13, 17));
        Page(p, QRectF(9, 9, 13, 17));
        Arrow(p, QPointF(19, 26), QPointF(30, 26), Green, 3);
        break;
    case Excel:
        Page(p, QRectF(7, 3, 18, 25));
        Badge(p, QRectF(3, 16, 24, 10), QStringLiteral("XLS"), Green);
        break;
    case Csv:
        Page(p, QRectF(7, 3, 18, 25));
        Badge(p, QRectF(3, 16, 24, 10), QStringLiteral("CSV"), Grey.darker(130));
        break;
    case Average:
    case AverageDisabled:
        Chart(p, QRectF(3, 6, 26, 20));
        p.setPen(QPen(Red, 2, Qt::DashLine));
        p.drawLine(QPointF(3, 16), QPointF(29, 16));
        break;
    case NewFolder:
        Folder(p, QRectF(3, 6, 24, 20));
        Star(p, QPointF(24, 9), 6);
        break;
    case NewBatch:
        Page(p, QRectF(7, 4, 18, 24));
        Chart(p, QRectF(10, 12, 12, 12));
        break;
    case FullClimatic:
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(12, 3, 8, 21), 4, 4);
        p.setBrush(Red);
        p.drawEllipse(QPointF(16, 25), 5, 5);
        p.setPen(Qt::NoPen);
        // Has no outline and goes on last, so it covers the top of the bulb's edge and the column
        // runs into the bulb.
        p.drawRect(QRectF(14.5, 10, 3, 14));
        break;
    case Import:
        Page(p, QRectF(11, 4, 17, 24));
        Arrow(p, QPointF(2, 17), QPointF(20, 17), Blue);
        break;
    case Archive:
        p.setPen(QPen(QColor(110, 80, 40), 1.2));
        p.setBrush(QColor(210, 170, 110));
        p.drawRect(QRectF(5, 9, 22, 19));
        p.drawRect(QRectF(3, 5, 26, 6));
        p.setPen(QPen(Ink, 2));
        for (int y = 13; y < 26; y += 4)
            p.drawLine(QPointF(15, y), QPointF(17, y));
        break;
    case Restore:
        p.setPen(QPen(QColor(110, 80, 40), 1.2));
        p.setBrush(QColor(210, 170, 110));
        p.drawRect(QRectF(5, 14, 22, 14));
        Arrow(p, QPointF(16, 26), QPointF(16, 2), Green, 4);
        break;
    case DateAndTime:
        Clock(p, QPointF(16, 16), 12);
        break;
    case Help: {
        p.setPen(QPen(Blue.darker(130), 1.2));
        p.setBrush(Blue);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(20);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case Save:
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(Blue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Paper);
        p.drawRect(QRectF(8, 4, 16, 10));
        p.setBrush(QColor(200, 204, 212));
        p.drawRect(QRectF(9, 19, 14, 9));
        break;
    case Preferences:
        p.setPen(QPen(Grey.darker(140), 1.2));
        p.setBrush(Grey);
        // Eight teeth at steps of 45 degrees, each turned about the centre of the grid. A tooth
        // spans 8 to 14 units from the centre, and the disc of radius 10 drawn afterwards hides
        // the inner ends. Without the save and restore the turns would add up.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(16, 16);
            p.rotate(i * 45);
            p.drawRect(QRectF(-2.5, -14, 5, 6));
            p.restore();
        }
        p.drawEllipse(QPointF(16, 16), 10, 10);
        p.setBrush(Paper);
        p.drawEllipse(QPointF(16, 16), 4, 4);
        break;
    default:
        break;
    }
}

QImage Greyed(const QImage &source)
{
    // Works on a copy with colours that aren't premultiplied, so the grey value can be set
    // independently of the alpha.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            // Squeezes the grey into the upper half of the range: black 0 becomes 128 and white
            // 255 stays 255.
            const int pale = 128 + grey / 2;
            // Keeps three quarters of the alpha, so an opaque 255 becomes 191 and a transparent
            // pixel stays transparent.
            line[x] = qRgba(pale, pale, pale, qAlpha(line[x]) * 3 / 4);
        }
    }
    return image;
}

} // namespace ToolbarImagesImpl

QSize ToolImageSize(TToolImageSize size)
{
    switch (size) {
    case TToolImageSize::Small: return {24, 24};
    case TToolImageSize::Medium: return {32, 24};
    case TToolImageSize::Large: return {32, 32};
    }
    return {24, 24};
}

QPixmap DrawToolImage(int index, QSize size, bool disabled)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be filled before the shapes are painted on
    // it.
    image.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the image is greyed or converted; an image
        // should not be changed while a painter is still active on it.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The 32-unit grid in the largest square that fits, centred.
        const int side = std::min(size.width(), size.height());
        // The shift comes before the scaling so that it counts in pixels. For 32 by 24 the side is
        // 24, the shift 4 to the right and 0 down, and the scale 0.75.
        p.translate((size.width() - side) / 2.0, (size.height() - side) / 2.0);
        p.scale(side / 32.0, side / 32.0);
        ToolbarImagesImpl::Draw(p, index);
    }
    // The disabled twins of the combine and average pictures are images of their own.
    if (disabled || index == ToolImage::CombineDisabled || index == ToolImage::AverageDisabled)
        image = ToolbarImagesImpl::Greyed(image);
    return QPixmap::fromImage(image);
}

TToolbarImageList::TToolbarImageList(TToolImageSize size) : FKind(size), FSize(ToolImageSize(size))
{
    // Both lists grow together, so an index is valid in both or in neither. That is why Count,
    // which looks at the enabled list alone, can guard both.
    for (int i = 0; i < ToolImage::Count; ++i) {
        FEnabled.push_back(DrawToolImage(i, FSize, false));
        FDisabled.push_back(DrawToolImage(i, FSize, true));
    }
}

// An index outside the list gives a null pixmap rather than an error.
QPixmap TToolbarImageList::Image(int index) const
{
    return index >= 0 && index < Count() ? FEnabled[size_t(index)] : QPixmap();
}

QPixmap TToolbarImageList::DisabledImage(int index) const
{
    return index >= 0 && index < Count() ? FDisabled[size_t(index)] : QPixmap();
}

QIcon TToolbarImageList::Icon(int index) const
{
    QIcon icon;
    if (index < 0 || index >= Count())
        return icon;
    icon.addPixmap(FEnabled[size_t(index)], QIcon::Normal);
    // With a disabled pixmap of its own, the icon shows this picture instead of one that Qt would
    // derive from the normal one.
    icon.addPixmap(FDisabled[size_t(index)], QIcon::Disabled);
    return icon;
}
