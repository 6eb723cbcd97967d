#pragma once
// A chart on screen: paints a chart model at the widget's own size (so text
// stays at its designed pixel size) and lets its pane draw over it and
// follow the mouse.
#include "reports/charts/UnitChartPainter.h"

#include <QWidget>

#include <functional>

class TChartView : public QWidget
{
    Q_OBJECT
public:
    explicit TChartView(QWidget *parent = nullptr);

    // The model painted; null paints the background only. Not owned.
    void SetModel(const TChartModel *model);
    const TChartModel *Model() const { return FModel; }
    // Where the model's parts fall at the current size.
    TChartGeometry Geometry() const;
    QColor Background = Qt::white;

    // Runs after each painting, with the painter still on the widget.
    std::function<void(QPainter &)> OnAfterDraw;
    std::function<void(QMouseEvent *)> OnMouseMove;
    std::function<void(QMouseEvent *)> OnMouseDown;
    std::function<void()> OnResize;
    // Last known mouse position in widget coordinates; (-1, -1) outside.
    QPoint MousePosition() const { return FMouse; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const TChartModel *FModel = nullptr;
    QPoint FMouse{-1, -1};
    // The layout of the model at the current size, worked out once per
    // model and size: painting and the pane's markers share it, and with it
    // the thinned lines, so that a cross-hair following the mouse does not
    // walk every point of a long series again.
    mutable TChartGeometry FGeometry;
    mutable TChartLines FLines;
    mutable bool FLinesValid = false;
    mutable QSize FGeometrySize;
    mutable bool FGeometryValid = false;
};
