/*
 * Draws ruler ticks and labels that line up with the page shown in the editor. A paint takes the
 * scale and grid spacing afresh from the designer's editor, turns them into a tick division and a
 * label interval, and walks the page length in millimetres, converting each position to pixels
 * through the page. Only the orientation and the designer pointer are kept between paints.
 */
#include "reports/designer/UnitPageRuler.h"

#include "core/text/UnitConversion.h"
#include "reports/designer/UnitPageDesigner.h"
#include "reports/designer/UnitPageEditor.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

// Integer halving takes the subdivision through 10, 5, 2 and 1 until ticks are at least 3 pixels
// apart. With step 20 and labelWidth 45 it stops at 5, and LabelEvery is 5 * (45 / 20 + 1) = 15
// ticks, or 60 pixels. LabelEvery stays a multiple of Subdivision, so labels fall on whole grid
// steps.
TRulerDivisions RulerDivisions(int step, int labelWidth)
{
    TRulerDivisions d;
    while (d.Subdivision > 1 && step / d.Subdivision < 3)
        d.Subdivision /= 2;
    d.LabelEvery = step > 0 ? d.Subdivision * (labelWidth / step + 1) : d.Subdivision;
    return d;
}

TPageRuler::TPageRuler(QWidget *parent) : QWidget(parent) {}

void TPageRuler::SetRulerType(TRulerType value)
{
    FRulerType = value;
    update();
}

void TPageRuler::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(QPen(Qt::black, 0));
    painter.setFont(font());
    Paint(painter, FRulerType == TRulerType::rtHorizontal);
}

void TPageRuler::Paint(QPainter &p, bool horizontal)
{
    const int w = width();
    const int h = height();
    auto baseLine = [&] {
        if (horizontal)
            p.drawLine(0, h - 1, w - 1, h - 1);
        else
            p.drawLine(w - 1, 0, w - 1, h - 1);
    };
    TPageEditor *editor = FDesigner ? FDesigner->PageEditor() : nullptr;
    if (!editor) {
        baseLine();
        return;
    }
    TPage &page = editor->Page();
    editor->UpdatePageRect();
    const double spacing = page.GridSpacing();
    // Subtracting the pixel of 0 mm removes the page's origin and leaves the bare length of a grid
    // step.
    const int step = horizontal ? page.MmToPixelX(spacing) - page.MmToPixelX(0)
                                : page.MmToPixelY(spacing) - page.MmToPixelY(0);
    if (step <= 0)
        return;
    const QFontMetrics metrics(font());
    const TRulerDivisions d = RulerDivisions(step, metrics.horizontalAdvance(FormatReportLength(9999)));
    const double length = horizontal ? page.PageWidth() : page.PageHeight();
    // The editor moves inside the designer's viewport as it scrolls.
    const int offset = horizontal ? editor->x() : editor->y();
    double pos = 0;
    for (int i = 0; pos <= length && i < 100000; ++i, pos += spacing / d.Subdivision) {
        const int at = (horizontal ? page.MmToPixelX(pos) : page.MmToPixelY(pos)) + offset;
        if (i % d.LabelEvery == 0) {
            const QString label = FormatReportLength(pos);
            if (horizontal) {
                p.drawLine(at, 2, at, h - 1);
                p.drawText(QRect(at + 3, 0, metrics.horizontalAdvance(label) + 2, h), Qt::AlignLeft | Qt::AlignTop, label);
            } else {
                p.drawLine(2, at, w - 1, at);
                p.save();
                // The rotated text runs upwards from 3 pixels above its line, and the ruler's
                // width serves as the height of the text rectangle.
                p.translate(0, at - 3);
                p.rotate(-90);
                p.drawText(QRect(0, 0, metrics.horizontalAdvance(label) + 2, w), Qt::AlignLeft | Qt::AlignTop, label);
                p.restore();
            }
        } else {
            const int tick = i % d.Subdivision != 0 ? 4 : 8;
            if (horizontal)
                p.drawLine(at, h - tick, at, h - 1);
            else
                p.drawLine(w - tick, at, w - 1, at);
        }
    }
    baseLine();
}
