/*
 * Shows an image it does not own enlarged in a widget and turns mouse positions into pixel
 * changes. Fit derives the drawn size, FDW by FDH, from the widget and the image; the pixel
 * lookup, the grid and the repaint code read that size, so the paint and mouse handlers call Fit
 * before they use it. A press chooses the paint value and starts a drag, moves apply that value,
 * and a release ends it. A change goes into the image first, then to OnPixelChange, then into a
 * repaint request.
 */
#include "panelwright/UnitScreenAspenEdit.h"

#include "panelwright/UnitScreenAspen.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace Panelwright {

namespace ScreenAspenEditImpl {

// Round as the layout rules mean it: to the nearest, halves to even (the
// default rounding mode).
int Round(double v)
{
    return int(std::nearbyint(v));
}

const QColor GridColour(0x80, 0x80, 0x80);

} // namespace ScreenAspenEditImpl

TScreenAspenEdit::TScreenAspenEdit(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Moves without a button reach the owner too (the text preview follows them).
    setMouseTracking(true);
    // paintEvent fills the whole widget itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void TScreenAspenEdit::SetScreen(TScreenAspen *image)
{
    FImage = image;
    // A drag begun on the previous image must not go on painting in the new one.
    FDrawing = false;
    update();
}

bool TScreenAspenEdit::HasPixels() const
{
    return FImage && FImage->Width() != 0 && FImage->Height() != 0;
}

void TScreenAspenEdit::Fit()
{
    using ScreenAspenEditImpl::Round;
    if (!HasPixels()) {
        FDW = FDH = 0;
        return;
    }
    const int w = FImage->Width();
    const int h = FImage->Height();
    // Tries the full width first. A 100 x 50 image in a 300 x 200 control gives 150, below 200, so
    // it is drawn 300 x 150. In a 300 x 100 control 150 is too tall, so the height decides and it
    // is drawn 200 x 100.
    const int fitted = Round(double(width()) / w * h);
    if (fitted < height()) {
        FDW = width();
        FDH = fitted;
    } else {
        FDW = Round(double(height()) / h * w);
        FDH = height();
    }
}

int TScreenAspenEdit::PixelX(int x) const
{
    // A control too small to show anything addresses no pixel.
    if (!HasPixels() || FDW <= 0)
        return -1;
    // With 100 columns drawn 400 wide, x = 399 gives 99.75 and so column 99; x = 400 gives 100,
    // one past the image.
    return int(std::trunc(double(FImage->Width()) / FDW * x));
}

int TScreenAspenEdit::PixelY(int y) const
{
    if (!HasPixels() || FDH <= 0)
        return -1;
    return int(std::trunc(double(FImage->Height()) / FDH * y));
}

bool TScreenAspenEdit::CellsLarge() const
{
    if (!HasPixels())
        return false;
    // Cells must be over 6 wide and high: 50 columns drawn 301 wide make exactly 6 and get no
    // grid, 302 wide is enough.
    return double(FDW - 1) / FImage->Width() > 6 && double(FDH - 1) / FImage->Height() > 6;
}

int TScreenAspenEdit::GridX(int i) const
{
    // Divides by the image width, so callers check CellsLarge first, which is false for an empty
    // image. Index Width() lands on FDW - 1, the last drawn column.
    return ScreenAspenEditImpl::Round(double(FDW - 1) / FImage->Width() * i);
}

int TScreenAspenEdit::GridY(int j) const
{
    return ScreenAspenEditImpl::Round(double(FDH - 1) / FImage->Height() * j);
}

void TScreenAspenEdit::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(backgroundRole()));
    if (!HasPixels())
        return;
    // The control may have changed size since the last fit.
    Fit();
    FImage->Draw(QRect(0, 0, FDW, FDH), painter);
    if (!CellsLarge())
        return;
    // No line on the right and bottom edges.
    painter.setPen(ScreenAspenEditImpl::GridColour);
    for (int i = 0; i < FImage->Width(); ++i)
        painter.drawLine(GridX(i), 0, GridX(i), FDH - 1);
    for (int j = 0; j < FImage->Height(); ++j)
        painter.drawLine(0, GridY(j), FDW - 1, GridY(j));
}

void TScreenAspenEdit::RedrawPixel(int column, int row)
{
    if (column < 0 || row < 0 || column >= FImage->Width() || row >= FImage->Height())
        return;
    // Qt paints only in a paint event: the cell and the grid lines at its
    // edges are repainted from the image.
    QRect dirty = FImage->PixelCell(column, row, QRect(0, 0, FDW, FDH));
    // Cells spread over FDW but grid lines over FDW - 1, so a cell's lines can lie outside it; the
    // union covers both.
    if (CellsLarge())
        dirty = dirty.united(QRect(QPoint(GridX(column), GridY(row)), QPoint(GridX(column + 1), GridY(row + 1))));
    update(dirty.adjusted(-1, -1, 1, 1));
}

void TScreenAspenEdit::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    bool allowPixel = true;
    if (OnMouseDown)
        OnMouseDown(event->button(), event->modifiers(), p.x(), p.y(), allowPixel);
    // Tested after the callback, which may itself have changed the screen.
    if (!allowPixel || !HasPixels())
        return;
    Fit();
    const int column = PixelX(p.x());
    const int row = PixelY(p.y());
    // PixelOn is false outside the image, so a drag started there paints pixels on.
    FPaintValue = !FImage->PixelOn(column, row);
    FImage->SetPixel(column, row, FPaintValue);
    FImage->Modified = true;
    FDrawing = true;
    if (OnPixelChange)
        OnPixelChange(this, column, row);
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    RedrawPixel(column, row);
}

void TScreenAspenEdit::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (OnMouseMove)
        OnMouseMove(event->buttons(), event->modifiers(), p.x(), p.y());
    if (!HasPixels())
        return;
    Fit();
    if (!FDrawing)
        return;
    const int column = PixelX(p.x());
    const int row = PixelY(p.y());
    // Reusing the value fixed at the press keeps a pixel from flipping back when the drag crosses
    // it again.
    FImage->SetPixel(column, row, FPaintValue);
    FImage->Modified = true;
    if (OnPixelChange)
        OnPixelChange(this, column, row);
    RedrawPixel(column, row);
}

void TScreenAspenEdit::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // On a release buttons() no longer holds the button just let go, only those still down.
    if (OnMouseUp)
        OnMouseUp(event->buttons(), event->modifiers(), p.x(), p.y());
    if (!HasPixels())
        return;
    Fit();
    FDrawing = false;
}

} // namespace Panelwright
