/*
 * Owns colour entries addressed by index; an entry's address stays the same while others are added
 * or deleted, and an index out of range gives null or does nothing.
 */
#include "controls/combos/UnitColorList.h"

TColorItem *TColorList::Add(TColor color)
{
    FItems.push_back(std::make_unique<TColorItem>());
    FItems.back()->Color = color;
    return FItems.back().get();
}

void TColorList::Delete(int index)
{
    if (index >= 0 && index < Count())
        FItems.erase(FItems.begin() + index);
}

void TColorList::Clear()
{
    for (int i = Count() - 1; i >= 0; --i)
        Delete(i);
}

TColorItem *TColorList::Get(int index) const
{
    return index >= 0 && index < Count() ? FItems[std::size_t(index)].get() : nullptr;
}
