/*
 * Paints a strip of overlapping tabs and turns left clicks into a change of the selected index.
 * The geometry comes from the captions: TextWidth measures them, TabWidth and TabLeft derive pitch
 * and position from the first tab shown, and painting and hit testing both use those numbers. A
 * new caption list or a resize goes through UpdateScroller, which decides whether the arrows show
 * and how far they go. The scroller's position is the only scroll state, so a click on its arrows
 * needs just a repaint.
 */
#include "controls/tabs/UnitVostTab2003.h"
#include "controls/UnitLogControls.h"

#include "controls/tabs/UnitUpDown.h"
#include "controls/themes/UnitGraphicsColors.h"
#include "controls/themes/UnitThemeServices.h"

#include <algorithm>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

// Resources of a static library must be registered by hand; outside any
// namespace, as the registration function is global.
static void TessalyInitTabImages()
{
    Q_INIT_RESOURCE(VostTab2003);
}

namespace UnitVostTab2003 {

constexpr int TabHeight = 17;

// The image with one colour keyed out.
QImage Keyed(const QImage &src, QRgb key)
{
    // Format_ARGB32 gives one 32-bit QRgb per pixel, which the cast below relies on, and an alpha
    // channel to clear. The comparison masks alpha off, so only the RGB part has to match.
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                line[x] = 0;
    }
    return img;
}

} // namespace UnitVostTab2003

QImage TVostTab2003::LoadTabImage(const QString &name)
{
    // Registering on each call is allowed by Qt, and lets this static function work before a strip
    // exists.
    TessalyInitTabImages();
    QImage img(QStringLiteral(":/tabs/") + name);
    if (img.isNull()) {
        qCCritical(lcControls) << "Tab image" << name << "missing from the program's resources";
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(name));
    }
    return img;
}

TVostTab2003::TVostTab2003(QWidget *parent) : QWidget(parent), FScroller(nullptr)
{
    using UnitVostTab2003::Keyed;
    const QRgb red = qRgb(255, 0, 0);
    FStart = Keyed(LoadTabImage(QStringLiteral("TAB_START")), red);
    FMid = Keyed(LoadTabImage(QStringLiteral("TAB_MID")), red);
    FEnd = Keyed(LoadTabImage(QStringLiteral("TAB_END")), red);
    FStartSel = Keyed(LoadTabImage(QStringLiteral("TAB_START_SEL")), red);
    FMidSel = Keyed(LoadTabImage(QStringLiteral("TAB_MID_SEL")), red);
    FEndSel = Keyed(LoadTabImage(QStringLiteral("TAB_END_SEL")), red);

    // White at the top fading into the button face at the bottom.
    FBackground = QImage(1, UnitVostTab2003::TabHeight, QImage::Format_RGB32);
    const QColor face = ColorToRGB(clBtnFace);
    const bool themed = ThemeServices().ThemesEnabled();
    for (int n = 0; n < UnitVostTab2003::TabHeight; ++n) {
        if (!themed) {
            FBackground.setPixelColor(0, n, face);
            continue;
        }
        // The last row is n = 16, so t runs from 0 to 1: a face channel of 200 gives 255 at row 0,
        // 227 at row 8 and 200 at row 16.
        const double t = n / 16.0;
        auto blend = [t](int faceChannel) { return int(faceChannel * t + 255 * (1 - t)); };
        FBackground.setPixelColor(0, n, QColor(blend(face.red()), blend(face.green()), blend(face.blue())));
    }

    FScroller = new TUpDown(this);
    FScroller->resize(30, 15);
    FScroller->hide();
    FScroller->OnClick = [this](QObject *, TUDBtnType) { update(); };
    setFocusPolicy(Qt::NoFocus); // focus only from a left click
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TVostTab2003::~TVostTab2003() = default;

void TVostTab2003::SetTabIndex(int value)
{
    if (value == FTabIndex)
        return;
    // The handler vetoes the change by clearing allow. FTabIndex is set before OnChange, so the
    // owner can read the new index there. An index with no tab, such as -1, is accepted and leaves
    // no tab drawn as selected.
    bool allow = true;
    if (OnChanging)
        OnChanging(this, value, allow);
    if (allow) {
        FTabIndex = value;
        if (OnChange)
            OnChange(this);
    }
    update();
}

QFont TVostTab2003::TabFont() const
{
    QFont f = font();
    f.setBold(true);
    return f;
}

int TVostTab2003::TextWidth(const QFont &f, const QString &s) const
{
    // Widths are cached per font and then per text. Both levels are simply emptied when full,
    // which costs new measuring but never gives a wrong width.
    auto measured = std::find_if(FMeasured.begin(), FMeasured.end(),
                                 [&f](const TMeasured &m) { return m.Font == f; });
    if (measured == FMeasured.end()) {
        // A handful of fonts at most (the strip's, its tabs', bold).
        if (FMeasured.size() >= 4)
            FMeasured.clear();
        FMeasured.push_back({f, {}});
        // Taken again after push_back, which may move the vector's storage and invalidate the
        // earlier iterator.
        measured = FMeasured.end() - 1;
    } else if (const auto known = measured->Widths.constFind(s); known != measured->Widths.cend()) {
        return *known;
    }
    // Captions change with the language: a bound on what is kept.
    if (measured->Widths.size() >= 64)
        measured->Widths.clear();
    const int width = QFontMetrics(f).horizontalAdvance(s);
    measured->Widths.insert(s, width);
    return width;
}

int TVostTab2003::TabWidth(int index) const
{
    // The pitch is measured in bold for every tab, so selecting one does not shift its neighbours.
    // It leaves out the closing " W" that DrawTab includes, which makes each tab overlap the next.
    // For an index past the end, value() gives an empty caption.
    return TextWidth(TabFont(), QStringLiteral("W ") + FTabs.value(index)) + 2;
}

int TVostTab2003::OneTabWidth() const
{
    int widest = 0;
    for (const QString &caption : FTabs)
        widest = qMax(widest, TextWidth(TabFont(), QStringLiteral("W ") + caption + QStringLiteral(" W")));
    return TextWidth(font(), QStringLiteral("M")) + widest + FScroller->width();
}

int TVostTab2003::TabLeft(int index) const
{
    const int first = FScroller->Position();
    if (index < first)
        return -1;
    // One M in the plain font is the left margin. With first = 2, a margin of 10 and pitches of 60
    // and 70 for tabs 2 and 3, tab 4 starts at 140.
    int x = TextWidth(font(), QStringLiteral("M"));
    for (int i = first; i < index; ++i)
        x += TabWidth(i);
    return x;
}

void TVostTab2003::DrawTab(QPainter &p, int x, int index, bool selected)
{
    using namespace UnitVostTab2003;
    const QString caption = FTabs.value(index);
    const QFont bold = TabFont();
    const int width = TextWidth(bold, QStringLiteral("W ") + caption + QStringLiteral(" W"));
    QImage work(qMax(width, 1), TabHeight, QImage::Format_ARGB32);
    QPainter w(&work);
    const QImage &start = selected ? FStartSel : FStart;
    const QImage &mid = selected ? FMidSel : FMid;
    const QImage &end = selected ? FEndSel : FEnd;
    // The new image's pixels are uninitialised, so both branches must cover all of them before the
    // tab pieces go on. The one-pixel-wide FBackground is stretched over the full width.
    if (selected)
        work.fill(ColorToRGB(clWindow, palette()));
    else
        w.drawImage(QRect(0, 0, work.width(), TabHeight), FBackground);
    w.drawImage(0, 0, start);
    const int midLeft = start.width(), midRight = work.width() - end.width();
    if (midRight > midLeft)
        w.drawImage(QRect(midLeft, 0, midRight - midLeft, TabHeight), mid);
    w.drawImage(midRight, 0, end);

    QFont captionFont = selected ? bold : font();
    captionFont.setBold(selected);
    w.setFont(captionFont);
    w.setPen(isEnabled() ? ColorToRGB(clWindowText, palette()) : ColorToRGB(clBtnShadow, palette()));
    const QFontMetrics fm(captionFont);
    const int captionWidth = fm.horizontalAdvance(caption);
    const int fontHeight = QFontInfo(captionFont).pixelSize();
    // For a tab 80 wide and a caption 40 wide, tx is 40 - 20 + 5 = 25. ty is the top of the text;
    // drawText wants the baseline, hence the added ascent.
    const int tx = width / 2 - captionWidth / 2 + 5;
    const int ty = 7 - fontHeight / 2;
    w.setClipRect(QRect(0, 0, width, TabHeight));
    w.drawText(tx, ty + fm.ascent(), caption);
    w.end();

    // Pure fuchsia pixels become transparent, so what was painted earlier shows through them.
    p.drawImage(x, height() - TabHeight, Keyed(work, qRgb(255, 0, 255)));
}

void TVostTab2003::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const int first = FScroller->Position();
    // Going from right to left puts each tab's right end over the start of the next. The selected
    // tab is drawn last, so it lies over both neighbours.
    for (int i = int(FTabs.size()) - 1; i >= first; --i)
        if (i != FTabIndex)
            DrawTab(p, TabLeft(i), i, false);
    if (FTabIndex >= first && FTabIndex < FTabs.size())
        DrawTab(p, TabLeft(FTabIndex), FTabIndex, true);
}

void TVostTab2003::mousePressEvent(QMouseEvent *e)
{
    QWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    // The NoFocus policy keeps Qt from moving focus on a click, so it is taken by hand, before a
    // tab change is raised.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    const QPoint pt = e->position().toPoint();
    if (pt.y() < 5)
        return;
    for (int i = FScroller->Position(); i < FTabs.size(); ++i) {
        const int left = TabLeft(i);
        // Testing the pitch rather than the drawn width gives a point in an overlap to the
        // right-hand tab. The edges are exclusive: with left 10 and pitch 60, x from 11 to 69
        // hits.
        if (pt.x() > left && pt.x() < left + TabWidth(i)) {
            SetTabIndex(i);
            return;
        }
    }
}

void TVostTab2003::SetTabs(const QStringList &value)
{
    FTabs = value;
    // Captions set after the last resize (a strip filled once it is laid
    // out) must still bring the scroller when they do not fit.
    UpdateScroller();
}

void TVostTab2003::resizeEvent(QResizeEvent *)
{
    UpdateScroller();
}

void TVostTab2003::UpdateScroller()
{
    int position = FScroller->Position();
    int total = TextWidth(font(), QStringLiteral("MW "));
    for (int i = position; i < FTabs.size(); ++i)
        total += TabWidth(i);
    // A wider strip or shorter list can leave free room, so scroll back while the previous tab
    // still fits. With width 300, total 180 and previous pitches 70 and 60, it steps back once to
    // 250 and stops, as 310 would not fit.
    while (total < width() && position > 0) {
        if (total + TabWidth(position - 1) >= width())
            break;
        --position;
        total += TabWidth(position);
    }
    FScroller->SetPosition(position);
    // Hiding also needs position 0, since tabs scrolled off to the left could not be reached
    // without the arrows.
    if (width() >= total && position <= 0) {
        FScroller->hide();
        return;
    }
    FScroller->move(width() - FScroller->width(), height() / 2 - FScroller->height() / 2);
    FScroller->SetMin(0);
    // Counts from the end to find the first position from which the remaining tabs fit. With width
    // 200, a reserve of 50 and five tabs of 60, the sums are 110, 170 and 230, so i = 2 overflows
    // and max becomes 3.
    int sum = TextWidth(TabFont(), QStringLiteral("MWW  W"));
    int max = 0;
    for (int i = int(FTabs.size()) - 1; i >= 0; --i) {
        sum += TabWidth(i);
        if (sum > width()) {
            max = i + 1;
            break;
        }
    }
    // The last tab shown first is as far as it goes: a strip narrower than
    // the scroller's sum reckons must not scroll on to no tab at all.
    FScroller->SetMax(qMax(1, qMin(max, int(FTabs.size()) - 1)));
    FScroller->show();
}
