/*
 * Arranges child widgets in bands, in rows or, when vertical, in columns. Changes to a band go
 * through Changed and UpdateBand, and changes to the bar go through RebuildBands, RecreateWnd or
 * straight on, to LayoutBands, which works out FBandRects and places the controls. Painting and
 * mouse handling only read those rectangles, so a change that affects sizes must end in a layout.
 * FLoading holds layouts back between BeginLoading and Loaded, and FLayingOut stops a layout from
 * starting itself again.
 */
#include "controls/bars/UnitVostCoolBar.h"

#include "controls/themes/UnitClassicDraw.h"
#include "controls/themes/UnitThemeServices.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace UnitVostCoolBar {

// Room kept for the gripper; the bar drawn in it is 3 pixels thick and starts 2 pixels in.
constexpr int GripperWidth = 10;
constexpr int BandGap = 2; // band borders between bands and rows

// Gives a reference, so that the getter and the setter use the same number. It is shared by all
// bars of the program.
int &ComCtl()
{
    static int version = 600;
    return version;
}

} // namespace UnitVostCoolBar

// --- band ----------------------------------------------------------------

TVostCoolBand::TVostCoolBand(TVostCoolBar *bar) : FBar(bar) {}

TVostCoolBand::~TVostCoolBand() = default;

// Searches the list each time, so the number stays right after other bands are deleted; -1 means
// the band is not in the list.
int TVostCoolBand::Index() const
{
    return FBar->Bands().IndexOf(this);
}

// The common end of the setters. It costs a full layout of the bar, which is why most setters
// first check that the value differs.
void TVostCoolBand::Changed()
{
    FBar->UpdateBand(this);
}

void TVostCoolBand::SetBitmap(const QImage &value)
{
    FBitmap = value;
    // A band with its own picture stops following the bar's picture; SetColor does the same for
    // the colour.
    FParentBitmap = false;
    Changed();
}

void TVostCoolBand::SetBorderStyle(TBorderStyle value)
{
    if (FBorderStyle != value) {
        FBorderStyle = value;
        Changed();
    }
}

void TVostCoolBand::SetBreak(bool value)
{
    if (FBreak != value) {
        FBreak = value;
        Changed();
    }
}

void TVostCoolBand::SetColor(TColor value)
{
    FColor = value;
    FParentColor = false;
    Changed();
}

void TVostCoolBand::SetControl(QWidget *value)
{
    if (FControl == value)
        return;
    // The null check matters: FindBand(nullptr) would find the first band without a control. The
    // other band is emptied without its own Changed, because the call at the end lays out all
    // bands.
    if (value)
        if (TVostCoolBand *other = FBar->Bands().FindBand(value); other && other != this)
            other->FControl = nullptr; // a control sits in one band only
    FControl = value;
    // setParent hides a widget; the layout started by Changed shows it again in its new place.
    if (value && value->parentWidget() != FBar)
        value->setParent(FBar);
    Changed();
}

void TVostCoolBand::SetFixedBackground(bool value)
{
    if (FFixedBackground != value) {
        FFixedBackground = value;
        Changed();
    }
}

void TVostCoolBand::SetFixedSize(bool value)
{
    if (FFixedSize != value) {
        FFixedSize = value;
        // A fixed-size band joins the row before it. Turning the property off again does not bring
        // the break back.
        if (value)
            FBreak = false;
        Changed();
    }
}

void TVostCoolBand::SetHorizontalOnly(bool value)
{
    if (FHorizontalOnly != value) {
        FHorizontalOnly = value;
        Changed();
    }
}

void TVostCoolBand::SetImageIndex(int value)
{
    if (FImageIndex != value) {
        FImageIndex = value;
        Changed();
    }
}

void TVostCoolBand::SetMinHeight(int value)
{
    if (FMinHeight != value) {
        FMinHeight = value;
        Changed();
    }
}

void TVostCoolBand::SetMinWidth(int value)
{
    if (FMinWidth != value) {
        FMinWidth = value;
        Changed();
    }
}

void TVostCoolBand::SetParentBitmap(bool value)
{
    if (FParentBitmap != value) {
        FParentBitmap = value;
        // Following the bar again discards the band's own picture, so it has to be set anew later.
        if (value)
            FBitmap = QImage();
        Changed();
    }
}

void TVostCoolBand::SetParentColor(bool value)
{
    if (FParentColor != value) {
        FParentColor = value;
        // Keeps Color() in step with the bar; the bar's SetColor updates this copy for each band
        // that follows it.
        if (value)
            FColor = FBar->Color();
        Changed();
    }
}

void TVostCoolBand::SetText(const QString &value)
{
    if (FText != value) {
        FText = value;
        Changed();
    }
}

// Tells whether the band is really shown: a band marked horizontal-only vanishes while the bar is
// vertical, though its own flag stays set and counts again when the bar turns back.
bool TVostCoolBand::Visible() const
{
    return FVisible && !(FHorizontalOnly && FBar->Vertical());
}

void TVostCoolBand::SetVisible(bool value)
{
    if (FVisible != value) {
        FVisible = value;
        Changed();
    }
}

void TVostCoolBand::SetWidth(int value)
{
    if (FWidth != value) {
        FWidth = value;
        Changed();
    }
}

// Writes the fields directly, so the copy costs one layout instead of one for each setter. The
// control is left out, because a widget can sit in one band only.
void TVostCoolBand::Assign(const TVostCoolBand &s)
{
    FBitmap = s.FBitmap;
    FBorderStyle = s.FBorderStyle;
    FBreak = s.FBreak;
    FColor = s.FColor;
    FFixedBackground = s.FFixedBackground;
    FFixedSize = s.FFixedSize;
    FHorizontalOnly = s.FHorizontalOnly;
    FImageIndex = s.FImageIndex;
    FMinHeight = s.FMinHeight;
    FMinWidth = s.FMinWidth;
    FParentBitmap = s.FParentBitmap;
    FParentColor = s.FParentColor;
    FText = s.FText;
    FVisible = s.FVisible;
    FWidth = s.FWidth;
    Changed();
}

// --- bands ---------------------------------------------------------------

TVostCoolBand *TVostCoolBands::Add()
{
    // Bands are held by pointer, so the returned address stays valid while others are added, until
    // this band is removed by Delete, Clear or Assign.
    FItems.push_back(std::make_unique<TVostCoolBand>(FBar));
    FBar->RebuildBands();
    return FItems.back().get();
}

void TVostCoolBands::Delete(int index)
{
    // The index is used as it comes, so callers must pass 0 to Count() - 1.
    FItems.erase(FItems.begin() + index);
    FBar->RebuildBands();
}

void TVostCoolBands::Clear()
{
    FItems.clear();
    FBar->RebuildBands();
}

int TVostCoolBands::IndexOf(const TVostCoolBand *band) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == band)
            return int(i);
    return -1;
}

// Passing null finds the first band that has no control; callers who do not want that must test
// first.
TVostCoolBand *TVostCoolBands::FindBand(const QWidget *control) const
{
    for (const auto &b : FItems)
        if (b->Control() == control)
            return b.get();
    return nullptr;
}

void TVostCoolBands::Assign(const TVostCoolBands &source)
{
    // Without this test, clearing the list would also empty the source.
    if (&source == this)
        return;
    FItems.clear();
    for (const auto &b : source.FItems) {
        // The new bands belong to this list's bar, not to the source's, and start without
        // controls.
        FItems.push_back(std::make_unique<TVostCoolBand>(FBar));
        FItems.back()->Assign(*b);
    }
    FBar->RebuildBands();
}

// --- bar -----------------------------------------------------------------

TVostCoolBar::TVostCoolBar(QWidget *parent) : QWidget(parent), FBands(this)
{
    resize(150, 75);
    // Qt does not clear the background for this widget, so paintEvent must cover the whole area;
    // its first fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TVostCoolBar::~TVostCoolBar() = default;

int TVostCoolBar::ComCtlVersion()
{
    return UnitVostCoolBar::ComCtl();
}

void TVostCoolBar::SetComCtlVersion(int version)
{
    UnitVostCoolBar::ComCtl() = version;
}

// Turns the properties of band and bar into style bits that GripperShown reads. With version 600
// and ShowGripper off, RBBS_NOGRIPPER is set; with a version below 471 it is left out, and the
// band's size mode and the number of visible bands decide.
unsigned TVostCoolBar::BandStyle(const TVostCoolBand &band) const
{
    unsigned style = 0;
    if (band.Break())
        style |= RBBS_BREAK;
    if (band.FixedSize())
        style |= RBBS_FIXEDSIZE;
    if (band.BorderStyle() == TBorderStyle::bsSingle)
        style |= RBBS_CHILDEDGE;
    if (band.FixedBackground())
        style |= RBBS_FIXEDBMP;
    // With the gripper shown the bar's own rule decides, for fixed-size
    // bands and the first band of a fixed-order bar too.
    if (ComCtlVersion() >= 471 && !FShowGripper)
        style |= RBBS_NOGRIPPER;
    return style;
}

bool TVostCoolBar::GripperShown(const TVostCoolBand &band) const
{
    const unsigned style = BandStyle(band);
    if (!band.Visible() || (style & RBBS_NOGRIPPER))
        return false;
    if (style & RBBS_GRIPPERALWAYS)
        return true;
    // A gripper is of use only where there is another band to move against, so a lone visible band
    // gets none, and neither does a fixed-size one.
    int visible = 0;
    for (int i = 0; i < FBands.Count(); ++i)
        if (FBands.Items(i)->Visible())
            ++visible;
    return !(style & RBBS_FIXEDSIZE) && visible > 1;
}

void TVostCoolBar::SetAlign(TAlign value)
{
    const TAlign old = FAlign;
    // The value is stored even while loading, but the orientation is left alone then, so that a
    // loaded Vertical value is not overruled by the order of the properties. Alignments other than
    // the four sides keep the orientation.
    FAlign = value;
    if (FLoading || old == value)
        return;
    if (value == TAlign::alTop || value == TAlign::alBottom)
        SetVertical(false);
    else if (value == TAlign::alLeft || value == TAlign::alRight)
        SetVertical(true);
}

void TVostCoolBar::SetAutoSize(bool value)
{
    if (FAutoSize != value) {
        FAutoSize = value;
        LayoutBands();
    }
}

void TVostCoolBar::SetBandBorderStyle(TBorderStyle value)
{
    if (FBandBorderStyle != value) {
        FBandBorderStyle = value;
        RecreateWnd();
    }
}

void TVostCoolBar::SetBandMaximize(TVostCoolBandMaximize value)
{
    if (FBandMaximize != value) {
        FBandMaximize = value;
        RecreateWnd();
    }
}

void TVostCoolBar::SetBitmap(const QImage &value)
{
    FBitmap = value;
    update();
}

void TVostCoolBar::SetColor(TColor value)
{
    FColor = value;
    // Writes the field directly, since the band's SetColor would end its link to the bar. Colours
    // do not affect sizes, so a repaint is enough.
    for (int i = 0; i < FBands.Count(); ++i)
        if (FBands.Items(i)->ParentColor())
            FBands.Items(i)->FColor = value;
    update();
}

void TVostCoolBar::SetEdgeBorders(TEdgeBorders value)
{
    FEdgeBorders = value;
    LayoutBands();
}

void TVostCoolBar::SetEdgeInner(TEdgeStyle value)
{
    FEdgeInner = value;
    LayoutBands();
}

void TVostCoolBar::SetEdgeOuter(TEdgeStyle value)
{
    FEdgeOuter = value;
    LayoutBands();
}

void TVostCoolBar::SetFixedOrder(bool value)
{
    if (FFixedOrder != value) {
        FFixedOrder = value;
        RecreateWnd();
    }
}

void TVostCoolBar::SetFixedSize(bool value)
{
    if (FFixedSize != value) {
        FFixedSize = value;
        RecreateWnd();
    }
}

void TVostCoolBar::SetShowGripper(bool value)
{
    if (FShowGripper != value) {
        FShowGripper = value;
        if (!FLoading)
            RebuildBands();
    }
}

void TVostCoolBar::SetShowText(bool value)
{
    if (FShowText != value) {
        FShowText = value;
        if (!FLoading)
            RebuildBands();
    }
}

void TVostCoolBar::SetVertical(bool value)
{
    if (FVertical != value) {
        FVertical = value;
        RecreateWnd();
    }
}

void TVostCoolBar::BeginLoading()
{
    FLoading = true;
}

void TVostCoolBar::Loaded()
{
    // The flag must fall first, or RebuildBands would return without doing anything. This single
    // call makes up for all layouts held back since BeginLoading.
    FLoading = false;
    RebuildBands();
}

// Used for properties that concern the bar as a whole. It counts the request and goes on to
// RebuildBands, so one call raises both counters.
void TVostCoolBar::RecreateWnd()
{
    if (FLoading)
        return;
    ++FRecreateCount;
    RebuildBands();
}

void TVostCoolBar::RebuildBands()
{
    if (FLoading)
        return;
    ++FRebuildCount;
    LayoutBands();
}

// The band is not looked at: a change in one band can move its neighbours and the rows below, so
// all of them are laid out.
void TVostCoolBar::UpdateBand(TVostCoolBand *)
{
    if (!FLoading)
        LayoutBands();
}

// One pixel for each of the two edge styles that is set, so 0, 1 or 2, and 0 for a side that is
// not in FEdgeBorders.
int TVostCoolBar::EdgeWidth(TEdgeBorder side) const
{
    if (!(FEdgeBorders & side))
        return 0;
    return (FEdgeInner != TEdgeStyle::esNone ? 1 : 0) + (FEdgeOuter != TEdgeStyle::esNone ? 1 : 0);
}

// The length in front of the control, measured along the row: a shown gripper and a text 30 pixels
// wide give 10 + 30 + 4 = 44. Layout, painting and hit tests depend on it, so they agree on where
// the control starts.
int TVostCoolBar::HeaderWidth(const TVostCoolBand &band) const
{
    int w = GripperShown(band) ? UnitVostCoolBar::GripperWidth : 0;
    if (FShowText && !band.Text().isEmpty())
        w += QFontMetrics(font()).horizontalAdvance(band.Text()) + 4;
    return w;
}

QColor TVostCoolBar::BandColour(const TVostCoolBand &band) const
{
    return ColorToRGB(band.ParentColor() ? FColor : band.Color(), palette());
}

// An index out of range, a hidden band and a band not yet laid out all give an empty rectangle,
// which callers take as not shown.
QRect TVostCoolBar::BandRect(int index) const
{
    return index >= 0 && std::size_t(index) < FBandRects.size() ? FBandRects[std::size_t(index)] : QRect();
}

QRect TVostCoolBar::BandHeaderRect(int index) const
{
    const QRect r = BandRect(index);
    if (r.isEmpty())
        return r;
    const int h = HeaderWidth(*FBands.Items(index));
    // In a vertical bar the header lies at the top of the band instead of at its left.
    return FVertical ? QRect(r.left(), r.top(), r.width(), h) : QRect(r.left(), r.top(), h, r.height());
}

int TVostCoolBar::LeastWidth() const
{
    const int gap = FBandBorderStyle == TBorderStyle::bsSingle ? UnitVostCoolBar::BandGap : 0;
    int widest = 0, row = -1;
    for (int i = 0; i < FBands.Count(); ++i) {
        const TVostCoolBand *b = FBands.Items(i);
        if (!b->Visible())
            continue;
        // A single border takes 2 pixels on each side of the control.
        const int edge = b->BorderStyle() == TBorderStyle::bsSingle ? 4 : 0;
        const int least = HeaderWidth(*b) + b->MinWidth() + edge;
        // Adds up the current row and starts again at a break. With a gap of 2, least widths of 50
        // and 40 give 92 in one row, but 50 when the second band has a break.
        row = row < 0 || b->Break() ? least : row + gap + least;
        widest = qMax(widest, row);
    }
    return FVertical ? widest : widest + EdgeWidth(ebLeft) + EdgeWidth(ebRight);
}

// Works in three steps: sort the visible bands into rows, give each band a rectangle, then fit the
// controls into them and adjust the bar's own size. Hidden bands keep their place in FBandRects,
// so that its indexes match those of the band list.
void TVostCoolBar::LayoutBands()
{
    // The resize for AutoSize further down calls resizeEvent, which comes back here; FLayingOut
    // ends that second call at once.
    if (FLoading || FLayingOut)
        return;
    FLayingOut = true;
    using UnitVostCoolBar::BandGap;
    const int gap = FBandBorderStyle == TBorderStyle::bsSingle ? BandGap : 0;
    // Along the rows is "major", across them "minor".
    const int startMajor = FVertical ? EdgeWidth(ebTop) : EdgeWidth(ebLeft);
    const int endMajor = (FVertical ? height() - EdgeWidth(ebBottom) : width() - EdgeWidth(ebRight));
    int minor = FVertical ? EdgeWidth(ebLeft) : EdgeWidth(ebTop);

    // Holds band indexes row by row. A hidden band is skipped along with its break, and the first
    // visible band opens a row whether it has a break or not.
    std::vector<std::vector<int>> rows;
    for (int i = 0; i < FBands.Count(); ++i) {
        const TVostCoolBand *b = FBands.Items(i);
        if (!b->Visible())
            continue;
        if (rows.empty() || b->Break())
            rows.emplace_back();
        rows.back().push_back(i);
    }
    // The largest least height of all visible bands; with FixedSize each row gets it, otherwise a
    // row goes by its own bands.
    int fixedExtent = 0;
    for (int i = 0; i < FBands.Count(); ++i)
        if (FBands.Items(i)->Visible())
            fixedExtent = qMax(fixedExtent, FBands.Items(i)->MinHeight());

    // Clears all old rectangles first, so that bands that have since been hidden are left with an
    // empty one.
    FBandRects.assign(std::size_t(FBands.Count()), QRect());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int rowExtent = 0;
        for (int i : rows[r])
            rowExtent = qMax(rowExtent, FBands.Items(i)->MinHeight());
        if (FFixedSize)
            rowExtent = fixedExtent;
        int pos = startMajor;
        for (std::size_t k = 0; k < rows[r].size(); ++k) {
            const int i = rows[r][k];
            const TVostCoolBand *b = FBands.Items(i);
            const int least = HeaderWidth(*b) + b->MinWidth();
            int extent = qMax(b->Width(), least);
            // The last band takes what is left: with the end at 300 and a gap of 2, a first band
            // of 100 puts the second at 102 and makes it 198 wide, whatever its own Width says. If
            // less than its least size is left, it keeps that size and runs past the end.
            if (k + 1 == rows[r].size())
                extent = qMax(endMajor - pos, least); // the last band fills its row
            const QRect rect = FVertical ? QRect(minor, pos, rowExtent, extent) : QRect(pos, minor, extent, rowExtent);
            FBandRects[std::size_t(i)] = rect;
            pos += extent + gap;
        }
        // Gaps lie between rows only, so the last row adds none and AutoSize leaves no empty
        // strip.
        minor += rowExtent + (r + 1 < rows.size() ? gap : 0);
    }
    minor += FVertical ? EdgeWidth(ebRight) : EdgeWidth(ebBottom);

    for (int i = 0; i < FBands.Count(); ++i) {
        const TVostCoolBand *b = FBands.Items(i);
        QWidget *c = b->Control();
        if (!c)
            continue;
        const QRect r = FBandRects[std::size_t(i)];
        // Covers bands that are hidden as well as bands with no extent; the control must not stay
        // visible at its former place.
        if (r.isEmpty()) {
            c->hide();
            continue;
        }
        const int header = HeaderWidth(*b);
        const int edge = b->BorderStyle() == TBorderStyle::bsSingle ? 2 : 0;
        QRect area = FVertical ? r.adjusted(0, header, 0, 0) : r.adjusted(header, 0, 0, 0);
        // Leaves the 2 pixels in which paintEvent draws the sunken edge around the control.
        area.adjust(edge, edge, -edge, -edge);
        c->setGeometry(area);
        c->show();
    }
    if (FAutoSize && !rows.empty()) {
        // Only the size across the rows changes. The length along them stays, so the rectangles
        // worked out above remain valid and need no second pass.
        const QSize want = FVertical ? QSize(minor, height()) : QSize(width(), minor);
        if (want != size()) {
            resize(want);
            // Runs only when the size really changes. FLayingOut is still set, so layout calls
            // made by the handler return at once.
            if (OnChange)
                OnChange(this);
        }
    }
    FLayingOut = false;
    update();
}

void TVostCoolBar::resizeEvent(QResizeEvent *)
{
    LayoutBands();
}

void TVostCoolBar::MaximizeBand(int index)
{
    const QRect target = BandRect(index);
    if (target.isEmpty())
        return;
    // Every other band of the row shrinks to its header and least width.
    int rowStart = index;
    // Goes back to the band with the break that opens this row, or to the first band of all.
    while (rowStart > 0 && !FBands.Items(rowStart)->Break())
        --rowStart;
    for (int i = rowStart; i < FBands.Count(); ++i) {
        if (i > rowStart && FBands.Items(i)->Break())
            break;
        TVostCoolBand *b = FBands.Items(i);
        // Sets the field directly; SetWidth would start a layout for each band, while the one call
        // below serves them all.
        if (i != index && b->Visible())
            b->FWidth = HeaderWidth(*b) + b->MinWidth();
    }
    FBands.Items(index)->FWidth = FVertical ? height() : width();
    LayoutBands();
    if (OnChange)
        OnChange(this);
}

void TVostCoolBar::mousePressEvent(QMouseEvent *e)
{
    // Only the header, that is gripper and text, reacts. A band without either has an empty header
    // rectangle and cannot be maximised with the mouse.
    if (e->button() != Qt::LeftButton || FBandMaximize != TVostCoolBandMaximize::bmClick)
        return;
    for (int i = 0; i < FBands.Count(); ++i)
        if (BandHeaderRect(i).contains(e->position().toPoint()))
            MaximizeBand(i);
}

void TVostCoolBar::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || FBandMaximize != TVostCoolBandMaximize::bmDblClick)
        return;
    for (int i = 0; i < FBands.Count(); ++i)
        if (BandHeaderRect(i).contains(e->position().toPoint()))
            MaximizeBand(i);
}

void TVostCoolBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool themed = ThemeServices().ThemesEnabled();
    // The first match wins: a picture, then the themed background, then a plain colour. The theme
    // is used only while the bar has its default face colour and the band follows it, so a colour
    // chosen on purpose stays visible.
    auto fillBack = [&](const QRect &r, const TVostCoolBand *band) {
        const QImage &bmp = band && !band->ParentBitmap() ? band->Bitmap() : FBitmap;
        if (!bmp.isNull())
            p.fillRect(r, QBrush(bmp));
        else if (themed && (!band || band->ParentColor()) && FColor == clBtnFace)
            ThemeServices().DrawElement(p, {TThemedPart::RebarBackground, TThemedState::Normal}, r, this);
        else
            p.fillRect(r, band ? BandColour(*band) : ColorToRGB(FColor, palette()));
    };
    fillBack(rect(), nullptr);
    for (int i = 0; i < FBands.Count(); ++i) {
        const QRect r = BandRect(i);
        if (r.isEmpty())
            continue;
        const TVostCoolBand *b = FBands.Items(i);
        fillBack(r, b);
        // The position along the band, so it counts downwards in a vertical bar. The gripper moves
        // it on, and the text starts where it then stands.
        int x = FVertical ? r.top() : r.left();
        if (GripperShown(*b)) {
            const QRect g = FVertical ? QRect(r.left() + 2, x + 2, r.width() - 4, 3)
                                      : QRect(x + 2, r.top() + 2, 3, r.height() - 4);
            DrawEdge(p, g, BDR_RAISEDINNER);
            x += UnitVostCoolBar::GripperWidth;
        }
        if (FShowText && !b->Text().isEmpty()) {
            p.setPen(ColorToRGB(clBtnText, palette()));
            if (FVertical)
                p.drawText(QRect(r.left(), x, r.width(), r.bottom() - x), Qt::AlignHCenter | Qt::AlignTop, b->Text());
            else
                p.drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, b->Text());
        }
        // The layout made the control 2 pixels smaller on each side, so the edge drawn around it
        // stays inside the band.
        if (b->BorderStyle() == TBorderStyle::bsSingle && b->Control())
            DrawEdge(p, b->Control()->geometry().adjusted(-2, -2, 2, 2), EDGE_SUNKEN);
        // The lines are 2 pixels thick, like BandGap, and so fit the space that LayoutBands left
        // between bands and rows.
        if (FBandBorderStyle == TBorderStyle::bsSingle) {
            // Etched separators after each band and below each row.
            if (FVertical) {
                DrawEdge(p, QRect(r.left(), r.bottom() + 1, r.width(), 2), EDGE_ETCHED);
                DrawEdge(p, QRect(r.right() + 1, r.top(), 2, r.height()), EDGE_ETCHED);
            } else {
                DrawEdge(p, QRect(r.right() + 1, r.top(), 2, r.height()), EDGE_ETCHED);
                DrawEdge(p, QRect(r.left(), r.bottom() + 1, r.width(), 2), EDGE_ETCHED);
            }
        }
    }
    // Outer and inner style are combined into one set of flags, so a raised outer and a sunken
    // inner edge can be drawn together. With both set to none the value stays 0 and nothing is
    // drawn.
    unsigned edge = 0;
    if (FEdgeOuter == TEdgeStyle::esRaised)
        edge |= BDR_RAISEDOUTER;
    else if (FEdgeOuter == TEdgeStyle::esLowered)
        edge |= BDR_SUNKENOUTER;
    if (FEdgeInner == TEdgeStyle::esRaised)
        edge |= BDR_RAISEDINNER;
    else if (FEdgeInner == TEdgeStyle::esLowered)
        edge |= BDR_SUNKENINNER;
    if (edge && FEdgeBorders)
        DrawEdge(p, rect(), edge);
}
