/*
 * Draws a page fitted into the widget and turns mouse input into selecting, moving, resizing and
 * placing its items. Placement runs through FState: BeginPlacement arms it, a press creates the
 * item, moves stretch it and the release returns to Idle. Dragging selected items happens in Idle
 * and is marked by FDragging. Both kinds of drag use FEdgeCode, which tells DragEdges what edges
 * follow the pointer. Item positions are in millimetres and the mouse works in pixels, so the page
 * rectangle has to be up to date before a press is handled. OnAddedItem and OnSelectItem pass
 * changes on to listeners.
 */
#include "reports/designer/UnitPageEditor.h"

#include "core/text/UnitConversion.h"
#include "reports/designer/UnitPageDesigner.h"
#include "reports/pages/UnitFocClipboard.h"
#include "reports/pages/UnitPageCanvas.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace PageEditorImpl {

// Pixels kept free on each side of the page; the shadow is drawn in them.
constexpr int Margin = 25;
constexpr int DragThreshold = 5;

} // namespace PageEditorImpl

TPageEditor::TPageEditor(QWidget *parent) : QWidget(parent), FPage(std::make_unique<TPage>())
{
    // Without tracking, moves arrive only while a button is down and the cursor couldn't change on
    // hovering.
    setMouseTracking(true);
    // Qt then skips clearing the background, so painting has to cover the whole widget, including
    // the part around the page.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TPageEditor::~TPageEditor()
{
    // The override cursor belongs to the whole application, so an editor destroyed in mid-drag
    // must take its own away.
    SetScreenCursor(Qt::ArrowCursor);
    if (FDesigner)
        FDesigner->EditorGone();
}

void TPageEditor::SetGrid(bool value)
{
    FPage->SetGrid(value);
    update();
}

void TPageEditor::SetGridSpacing(double value)
{
    FPage->SetGridSpacing(value);
    update();
}

void TPageEditor::BeginPlacement(const QString &itemClass)
{
    FItemClass = itemClass;
    // Clearing the selection is needed for placing to work: mouseMoveEvent stretches the new item
    // only while nothing is selected.
    SelectItem(nullptr);
    FState = TPlacementState::Armed;
}

void TPageEditor::CancelPlacement()
{
    // Once the press has created the item, cancelling deletes it from the page; while merely armed
    // there is nothing to delete.
    if (FState == TPlacementState::Dragging && FPlacedItem)
        FPage->Delete(FPlacedItem);
    FPlacedItem = nullptr;
    FState = TPlacementState::Idle;
    update();
}

void TPageEditor::SelectItem(TPageItem *item)
{
    // The item selected last counts as already selected, so no event is raised and others selected
    // with it stay so. Null with nothing selected returns here too.
    if (item == FPage->LastSelected())
        return;
    FPage->SelectItem(item);
    // The edges belonged to the item selected before.
    FEdgeCode = 0;
    if (OnSelectItem)
        OnSelectItem();
    update();
}

void TPageEditor::CopySelection() { CopyPageToClipboard(*FPage, true); }

void TPageEditor::DeleteSelection()
{
    // Runs backwards because deleting shifts the later items down: with 1 and 2 selected, deleting
    // 1 first would turn 2 into 1 and the loop would miss it.
    for (int i = FPage->Count() - 1; i >= 0; --i)
        if (FPage->GetItem(i)->Selected())
            FPage->Delete(i);
    update();
    // OnAddedItem also reports removed items, and both callbacks run even if nothing was selected.
    if (OnAddedItem)
        OnAddedItem();
    if (OnSelectItem)
        OnSelectItem();
}

void TPageEditor::CutSelection()
{
    CopySelection();
    DeleteSelection();
}

bool TPageEditor::CanPaste() const { return CanPasteReportItems(); }

void TPageEditor::Paste()
{
    // The destructor does the repaint and the callbacks on leaving Paste, also when pasting
    // throws, so listeners see items added before the failure. The callbacks must not throw, since
    // an exception leaving a destructor ends the program.
    struct TAfter
    {
        TPageEditor &E;
        ~TAfter()
        {
            E.update();
            if (E.OnAddedItem)
                E.OnAddedItem();
            if (E.OnSelectItem)
                E.OnSelectItem();
        }
    } after{*this};
    PastePageFromClipboard(*FPage, false, true);
}

TPixelRect TPageEditor::GetPageRect() const
{
    using PageEditorImpl::Margin;
    const int w = width() - 2 * Margin;
    const int h = height() - 2 * Margin;
    const double pw = FPage->PageWidth();
    const double ph = FPage->PageHeight();
    int rw = 0;
    int rh = 0;
    if (pw > 0 && ph > 0) {
        // hW is the height the page needs at full width, wH the width it needs at full height; the
        // one that fits is used. With 400 x 400 free, a 200 x 100 page has hW = 200 and becomes
        // 400 x 200, while a 100 x 200 page has hW = 800 and becomes 200 x 400.
        const int hW = RoundHalfAway(static_cast<long double>(ph) * w / pw);
        const int wH = RoundHalfAway(static_cast<long double>(pw) * h / ph);
        if (hW < h) {
            rw = w;
            rh = hW;
        } else {
            rw = wH;
            rh = h;
        }
    }
    // A widget narrower or lower than both margins gives negative sizes, which become an empty
    // rectangle.
    rw = std::max(rw, 0);
    rh = std::max(rh, 0);
    return {Margin, Margin, Margin + rw, Margin + rh};
}

void TPageEditor::UpdatePageRect() { FPage->SetPageRect(GetPageRect()); }

std::uint8_t TPageEditor::HitTestSelection(int x, int y) const
{
    if (x <= 0 || y <= 0 || x >= width() || y >= height())
        return 0;
    const int selected = FPage->SelectedCount();
    if (selected == 1)
        return FPage->LastSelected()->HitTest(x, y);
    // Several selected items report HitInside wherever one of them is hit, edges included, so a
    // group can be moved but not resized.
    if (selected > 1)
        for (int i = 0; i < FPage->Count(); ++i) {
            const TPageItem *item = FPage->GetItem(i);
            if (item->Selected() && item->HitTest(x, y) != 0)
                return HitInside;
        }
    return 0;
}

Qt::CursorShape TPageEditor::CursorForEdges(std::uint8_t code, bool dragMode)
{
    const bool l = code & HitLeft, t = code & HitTop, r = code & HitRight, b = code & HitBottom;
    if (dragMode) {
        if (l || t || r || b)
            return Qt::CrossCursor;
        return (code & HitInside) ? Qt::SizeAllCursor : Qt::ArrowCursor;
    }
    // Corners are tested before single edges, because a corner code would also match those.
    if ((l && t) || (r && b))
        return Qt::SizeFDiagCursor;
    if ((t && r) || (l && b))
        return Qt::SizeBDiagCursor;
    if (l || r)
        return Qt::SizeHorCursor;
    if (t || b)
        return Qt::SizeVerCursor;
    return (code & HitInside) ? Qt::SizeAllCursor : Qt::ArrowCursor;
}

void TPageEditor::SetScreenCursor(Qt::CursorShape shape)
{
    // The screen cursor of a drag: an application override, removed again
    // for the default.
    if (shape == Qt::ArrowCursor) {
        // FScreenCursor records that this editor has one override on Qt's cursor stack. Restoring
        // without it could remove an override set by someone else, and setting twice would leave
        // one behind.
        if (FScreenCursor)
            QGuiApplication::restoreOverrideCursor();
        FScreenCursor = false;
    } else if (FScreenCursor) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        FScreenCursor = true;
    }
}

double TPageEditor::SnapMm(double mm) const { return FPage->Snap ? SnapToReportGrid(mm) : mm; }

// Puts the edges named in FEdgeCode at the pointer while the opposite ones stay. An edge dragged
// across its opposite swaps roles with it in FEdgeCode, so sizes don't go negative and the next
// move goes on with the new edge. A code of HitInside alone changes nothing here.
void TPageEditor::DragEdges(TPageItem &item, int px, int py)
{
    const double x = SnapMm(FPage->PixelToMmX(px));
    const double y = SnapMm(FPage->PixelToMmY(py));
    TProperty &left = item.Property(QStringLiteral("Left"));
    TProperty &top = item.Property(QStringLiteral("Top"));
    TProperty &width = item.Property(QStringLiteral("Width"));
    TProperty &height = item.Property(QStringLiteral("Height"));
    if (FEdgeCode & HitLeft) {
        // With left 10 and width 20, x = 15 gives width 15 and left 15, so the right edge stays at
        // 30. With x = 35 the width would be -5, so the item now starts at 30 with width 5 and its
        // right edge is dragged.
        const double w = width.GetAsFloat() - (x - left.GetAsFloat());
        if (w >= 0) {
            width.SetAsFloat(w);
            left.SetAsFloat(x);
        } else {
            FEdgeCode = static_cast<std::uint8_t>((FEdgeCode & ~HitLeft) | HitRight);
            // The left edge is set first, as the new width is measured from it.
            left.SetAsFloat(left.GetAsFloat() + width.GetAsFloat());
            width.SetAsFloat(x - left.GetAsFloat());
        }
    } else if (FEdgeCode & HitRight) {
        if (x - left.GetAsFloat() >= 0) {
            width.SetAsFloat(x - left.GetAsFloat());
        } else {
            FEdgeCode = static_cast<std::uint8_t>((FEdgeCode & ~HitRight) | HitLeft);
            // Here the width comes first, since it needs the old left edge: from left 10, x = 4
            // gives width 6 and then left 4.
            width.SetAsFloat(left.GetAsFloat() - x);
            left.SetAsFloat(x);
        }
    }
    if (FEdgeCode & HitTop) {
        const double h = height.GetAsFloat() - (y - top.GetAsFloat());
        if (h > 0) {
            height.SetAsFloat(h);
            top.SetAsFloat(y);
        } else {
            FEdgeCode = static_cast<std::uint8_t>((FEdgeCode & ~HitTop) | HitBottom);
            top.SetAsFloat(top.GetAsFloat() + height.GetAsFloat());
            height.SetAsFloat(y - top.GetAsFloat());
        }
    } else if (FEdgeCode & HitBottom) {
        if (y - top.GetAsFloat() >= 0) {
            height.SetAsFloat(y - top.GetAsFloat());
        } else {
            FEdgeCode = static_cast<std::uint8_t>((FEdgeCode & ~HitBottom) | HitTop);
            height.SetAsFloat(top.GetAsFloat() - y);
            top.SetAsFloat(y);
        }
    }
}

void TPageEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    UpdatePageRect();
    // The painter is local, so the page may hold it only while drawing.
    FPage->SetCanvas(&painter);
    FPage->Draw();
    FPage->SetCanvas(nullptr);
    // Painted after the page, so whatever items draw beyond the page's edges is covered.
    PaintSurround(painter);
}

void TPageEditor::PaintSurround(QPainter &painter)
{
    const TPixelRect r = FPage->PageRect();
    const QColor face = palette().color(QPalette::Button);
    const int w = width();
    const int h = height();
    // Four strips surround the page: top and bottom take the full width, left and right just the
    // height between them.
    FillPixelRect(painter, {0, 0, w, r.Top}, face);
    FillPixelRect(painter, {0, r.Bottom, w, h}, face);
    FillPixelRect(painter, {0, r.Top, r.Left, r.Bottom}, face);
    FillPixelRect(painter, {r.Right, r.Top, w, r.Bottom}, face);
    painter.save();
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    DrawPixelRectangle(painter, r);
    painter.restore();
    // The shadow is two strips, shifted by 2 pixels, and must follow the background fill that
    // would otherwise hide it.
    FillPixelRect(painter, {r.Right, r.Top + 2, r.Right + 2, r.Bottom + 2}, Qt::black);
    FillPixelRect(painter, {r.Left + 2, r.Bottom, r.Right + 2, r.Bottom + 2}, Qt::black);
}

void TPageEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UpdatePageRect();
}

void TPageEditor::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    const int x = event->position().toPoint().x();
    const int y = event->position().toPoint().y();
    FDownX = x;
    FDownY = y;
    FMoved = false;
    if (ReadOnly || !(event->buttons() & Qt::LeftButton))
        return;
    UpdatePageRect();
    switch (FState) {
    case TPlacementState::Idle: {
        // A single selected item is tested first, so its edges can be grabbed even where another
        // item lies over them.
        FEdgeCode = FPage->SelectedCount() == 1 ? FPage->LastSelected()->HitTest(x, y) : 0;
        if (FEdgeCode == 0 || (FEdgeCode & HitInside)) {
            const int index = FPage->ItemAt(x, y);
            if (index < 0) {
                SelectItem(nullptr);
            } else {
                TPageItem *item = FPage->GetItem(index);
                if (event->modifiers() & Qt::ControlModifier) {
                    // Toggling goes past SelectItem, so the event is raised here. Without Ctrl,
                    // pressing an item already selected leaves the selection as it is, and a group
                    // can be dragged by one of its members.
                    item->SetSelected(!item->Selected());
                    if (OnSelectItem)
                        OnSelectItem();
                } else if (!item->Selected()) {
                    SelectItem(item);
                }
                // Taken again because the selection may have changed and SelectItem resets the
                // code.
                FEdgeCode = HitTestSelection(x, y);
            }
        }
        if (FPage->SelectedCount() > 0 && !SelectOnly) {
            FDragging = true;
            SetScreenCursor(CursorForEdges(FEdgeCode, true));
            // mouseMoveEvent works out positions from DragLeft and DragTop, so the origin has to
            // be stored before the first move.
            FPage->StoreDragOrigin();
        }
        update();
        break;
    }
    case TPlacementState::Armed: {
        TPageItem *item = CreatePageItem(FItemClass, *FPage);
        item->Placing = true;
        item->Property(QStringLiteral("Left")).SetAsFloat(SnapMm(FPage->PixelToMmX(x)));
        item->Property(QStringLiteral("Top")).SetAsFloat(SnapMm(FPage->PixelToMmY(y)));
        item->Properties().CopyValues(FNewItemValues);
        FPlacedItem = item;
        // The press fixes the top left corner; the right and bottom edges then follow the pointer.
        FEdgeCode = HitRight | HitBottom;
        SetScreenCursor(Qt::CrossCursor);
        FState = TPlacementState::Dragging;
        break;
    }
    // Reached when another button goes down while the left one is held; the item being placed
    // stays as it is.
    case TPlacementState::Dragging:
        break;
    }
}

void TPageEditor::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    const int x = event->position().toPoint().x();
    const int y = event->position().toPoint().y();
    // The item being placed isn't selected, so its drag is handled in this branch and not with the
    // selected items below.
    if (FPage->SelectedCount() == 0 || SelectOnly) {
        if (FState == TPlacementState::Armed && !SelectOnly) {
            setCursor(Qt::CrossCursor);
        } else if (FState == TPlacementState::Dragging && !SelectOnly && FPlacedItem) {
            DragEdges(*FPlacedItem, x, y);
            setCursor(CursorForEdges(FEdgeCode, true));
            update();
        } else {
            setCursor(Qt::ArrowCursor);
        }
        return;
    }
    if (FState != TPlacementState::Idle)
        return;
    if (!FDragging) {
        setCursor(CursorForEdges(HitTestSelection(x, y), false));
        return;
    }
    if (!(event->buttons() & Qt::LeftButton))
        return;
    using PageEditorImpl::DragThreshold;
    // Small shakes of a click don't move anything: 4 pixels both ways are ignored, 5 in one
    // direction start the drag. FMoved then keeps it going even when the pointer returns near its
    // start.
    if (!FMoved && std::abs(FDownX - x) < DragThreshold && std::abs(FDownY - y) < DragThreshold)
        return;
    FMoved = true;
    TPageItem *last = FPage->LastSelected();
    // Does the resizing; when the code is HitInside it leaves the item alone and the block below
    // moves the selection.
    DragEdges(*last, x, y);
    if (FEdgeCode & HitInside) {
        // The shift is start minus current position, hence subtracted below. Measuring from the
        // start of the drag keeps rounding from adding up over many moves.
        double dx = FPage->PixelToMmX(FDownX) - FPage->PixelToMmX(x);
        double dy = FPage->PixelToMmY(FDownY) - FPage->PixelToMmY(y);
        if (FPage->Snap) {
            // Snaps the last selected item and gives the others the same shift, which keeps their
            // distances. From DragLeft 12 with the pointer 9 to the right, dx is -9 and the goal
            // 21; if that snaps to 20, dx becomes -8 and each selected item moves 8.
            dx = last->DragLeft - SnapToReportGrid(last->DragLeft - dx);
            dy = last->DragTop - SnapToReportGrid(last->DragTop - dy);
        }
        for (int i = 0; i < FPage->Count(); ++i) {
            TPageItem *item = FPage->GetItem(i);
            if (!item->Selected())
                continue;
            item->Property(QStringLiteral("Left")).SetAsFloat(item->DragLeft - dx);
            item->Property(QStringLiteral("Top")).SetAsFloat(item->DragTop - dy);
        }
    }
    update();
}

void TPageEditor::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    const int x = event->position().toPoint().x();
    const int y = event->position().toPoint().y();
    if (FDragging) {
        FDragging = false;
        update();
    }
    if (FState == TPlacementState::Dragging && FPlacedItem) {
        TPageItem *item = FPlacedItem;
        FPlacedItem = nullptr;
        item->Placing = false;
        const TPixelRect r = FPage->PageRect();
        const double sx = r.Width() / FPage->PageWidth();
        const double sy = r.Height() / FPage->PageHeight();
        // Less than 2 pixels both ways counts as a click, and the item gets a tenth of the page,
        // 21 x 29.7 on a 210 x 297 page. An item small in one direction only, such as a flat line,
        // keeps its size.
        if (std::trunc(item->Width() * sx) < 2 && std::trunc(item->Height() * sy) < 2) {
            item->Property(QStringLiteral("Width")).SetAsFloat(FPage->PageWidth() / 10);
            item->Property(QStringLiteral("Height")).SetAsFloat(FPage->PageHeight() / 10);
        }
        FState = TPlacementState::Idle;
        // Listeners hear of the new item before SelectItem reports it as selected, so a list can
        // have its row by then.
        if (OnAddedItem)
            OnAddedItem();
        SelectItem(item);
        update();
    }
    // Runs on each release, so the drag cursor goes away however the drag ended; the widget's own
    // hover cursor takes over.
    SetScreenCursor(Qt::ArrowCursor);
    if (!SelectOnly)
        setCursor(CursorForEdges(HitTestSelection(x, y), false));
}
