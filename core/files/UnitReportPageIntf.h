#pragma once
// What the core helpers need of a report page: its size and a way to draw it.
// The report model implements it; core draws thumbnails through it without
// knowing the model.
#include <QRect>

class QPainter;

class IReportPage
{
public:
    virtual ~IReportPage() = default;
    // The page's "PageWidth" and "PageHeight" properties, in millimetres.
    virtual double PageWidth() const = 0;
    virtual double PageHeight() const = 0;
    // Draws the whole page scaled into `rect` of the painter's device.
    virtual void Draw(QPainter &painter, const QRect &rect) = 0;
};
