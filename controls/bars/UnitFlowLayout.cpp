/*
 * Places widgets in rows that wrap at the available width. One routine, DoLayout, both measures
 * and places: heightForWidth runs it without applying and setGeometry runs it for real, so the
 * promised height and the actual rows agree. The layout owns its items but not the widgets in
 * them, and empty items such as hidden widgets take no room.
 */
#include "controls/bars/UnitFlowLayout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>
#include <vector>

TFlowLayout::TFlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent), FHSpacing(hSpacing), FVSpacing(vSpacing)
{
}

TFlowLayout::~TFlowLayout()
{
    // takeAt removes the item from the list and gives null once the list is empty, which ends the
    // loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TFlowLayout::addItem(QLayoutItem *item)
{
    FItems.append(item);
}

void TFlowLayout::InsertWidget(int index, QWidget *widget)
{
    // Makes the widget a child of the widget this layout serves; QLayout does not do that by
    // itself for items inserted directly.
    addChildWidget(widget);
    auto *item = new QWidgetItem(widget);
    // An index equal to the count is valid and appends, as do negative and too large ones.
    if (index < 0 || index > FItems.size())
        index = static_cast<int>(FItems.size());
    FItems.insert(index, item);
    // Drops cached size data so that the new widget is counted in the next pass.
    invalidate();
}

int TFlowLayout::count() const
{
    return static_cast<int>(FItems.size());
}

QLayoutItem *TFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < FItems.size() ? FItems.at(index) : nullptr;
}

QLayoutItem *TFlowLayout::takeAt(int index)
{
    return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
}

Qt::Orientations TFlowLayout::expandingDirections() const
{
    return {};
}

bool TFlowLayout::hasHeightForWidth() const
{
    return true;
}

int TFlowLayout::heightForWidth(int width) const
{
    // A height of 0 does no harm, since DoLayout takes only the left, top and width from the
    // rectangle.
    return DoLayout(QRect(0, 0, width, 0), false);
}

QSize TFlowLayout::minimumSize() const
{
    // As narrow as the widest item's minimum; the height follows the width.
    QSize size;
    for (const QLayoutItem *item : FItems)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const
{
    // Everything on one row.
    int width = 0;
    int height = 0;
    bool first = true;
    for (const QLayoutItem *item : FItems) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Spacing goes before each item but the first: hints of 50 and 30 with a spacing of 4 give
        // 84.
        width += hint.width() + (first ? 0 : FHSpacing);
        height = std::max(height, hint.height());
        first = false;
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void TFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    DoLayout(rect, true);
}

int TFlowLayout::DoLayout(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // The first x past the row. The width is kept at 1 or more, so margins wider than the
    // rectangle cannot turn it negative.
    const int right = area.x() + std::max(area.width(), 1);
    struct TPlaced
    {
        QLayoutItem *Item;
        int X, Width, Height;
    };
    std::vector<TPlaced> row;
    // The last item that is not empty, so that a hidden widget at the end does not take the
    // stretch away from the visible one before it.
    QLayoutItem *last = nullptr;
    for (QLayoutItem *item : FItems)
        if (!item->isEmpty())
            last = item;
    int y = area.y();
    int x = area.x();
    bool any = false;
    // Rows are set once complete, their items centred on the row's height.
    auto finishRow = [&] {
        if (row.empty())
            return;
        int height = 0;
        for (const TPlaced &p : row)
            height = std::max(height, p.Height);
        // Only the row that ends with the layout's last item is stretched, and the item is never
        // made narrower by it.
        if (FStretchLast && last && row.back().Item == last)
            row.back().Width = std::max(row.back().Width, right - row.back().X);
        if (apply)
            for (const TPlaced &p : row)
                p.Item->setGeometry(QRect(p.X, y + (height - p.Height) / 2, p.Width, p.Height));
        y += height + FVSpacing;
        row.clear();
    };
    for (QLayoutItem *item : FItems) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The preferred width is cut to the row but not below the minimum. In a row of 100, a hint
        // of 150 becomes 100 with a minimum of 40, but 120 with a minimum of 120.
        const int width = std::max(std::min(hint.width(), right - area.x()), item->minimumSize().width());
        // The test for an empty row lets an item wider than the row stay alone in it, without an
        // empty row before it. In a row of 100 with a spacing of 4, widths 60 and 30 end at 94; a
        // third of 20 would end at 118, so it starts a new row.
        if (!row.empty() && x + width > right) {
            finishRow();
            x = area.x();
        }
        row.push_back({item, x, width, hint.height()});
        x += width + FHSpacing;
        any = true;
    }
    finishRow();
    const QMargins m = contentsMargins();
    // Each finished row adds a spacing below itself, so the last one is taken off again: two rows
    // of 20 with a spacing of 2 move y by 44 and give 42 plus the margins.
    return any ? y - FVSpacing - area.y() + m.top() + m.bottom() : m.top() + m.bottom();
}
