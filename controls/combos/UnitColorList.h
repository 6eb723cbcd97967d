#pragma once
// One text colour per combo item.
#include "controls/themes/UnitGraphicsColors.h"

#include <memory>
#include <vector>

struct TColorItem
{
    TColor Color = clWindowText;
};

class TColorList
{
public:
    TColorItem *Add(TColor color);
    void Delete(int index);
    // Deletes from the last entry down.
    void Clear();
    TColorItem *Get(int index) const;
    int Count() const { return int(FItems.size()); }

private:
    std::vector<std::unique_ptr<TColorItem>> FItems;
};
