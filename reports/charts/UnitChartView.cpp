/*
 * Shows a chart model in a widget and keeps its layout and thinned lines between paintings.
 * Geometry works the layout out again after SetModel or a change of size and then marks the lines
 * stale, so paintEvent asks for it before it looks at FLinesValid. Mouse, resize and after-paint
 * events go on to optional callbacks.
 */
#include "reports/charts/UnitChartView.h"

#include <QMouseEvent>
#include <QPainter>

TChartView::TChartView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Chart"));
    setMouseTracking(true);
    // Qt then skips erasing the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TChartView::SetModel(const TChartModel *model)
{
    FModel = model;
    // Dropped even for the same pointer, so a model changed in place is laid out afresh by setting
    // it again.
    FGeometryValid = false;
    update();
}

TChartGeometry TChartView::Geometry() const
{
    if (!FModel || width() <= 0 || height() <= 0)
        return {};
    if (!FGeometryValid || FGeometrySize != size()) {
        FGeometry = TChartPainter::Layout(*FModel, size());
        FGeometrySize = size();
        FGeometryValid = true;
        FLines.clear();
        FLinesValid = false;
    }
    return FGeometry;
}

void TChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A chart paints its whole canvas, which is this view.
    if (!FModel || width() <= 0 || height() <= 0)
        painter.fillRect(rect(), Background);
    if (FModel && width() > 0 && height() > 0) {
        const TChartGeometry g = Geometry();
        if (!FLinesValid) {
            FLines = ChartThinLines(*FModel, g);
            FLinesValid = true;
        }
        painter.save();
        TChartPainter::Paint(painter, *FModel, size(), g, FLines);
        painter.restore();
    }
    if (OnAfterDraw)
        OnAfterDraw(painter);
}

void TChartView::mouseMoveEvent(QMouseEvent *event)
{
    FMouse = event->position().toPoint();
    if (OnMouseMove)
        OnMouseMove(event);
}

void TChartView::mousePressEvent(QMouseEvent *event)
{
    FMouse = event->position().toPoint();
    if (OnMouseDown)
        OnMouseDown(event);
    QWidget::mousePressEvent(event);
}

void TChartView::leaveEvent(QEvent *event)
{
    FMouse = QPoint(-1, -1);
    if (OnMouseMove)
        update();
    QWidget::leaveEvent(event);
}

void TChartView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (OnResize)
        OnResize();
}
