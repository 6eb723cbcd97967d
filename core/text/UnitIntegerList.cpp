/*
 * Keeps each integer in its own heap box owned by the vector, so a pointer from Add or GetItem
 * survives growth and ends with Delete or Clear.
 */
#include "core/text/UnitIntegerList.h"

#include "platform/UnitException.h"

#include <QString>

TIntegerList::~TIntegerList()
{
    Clear();
}

TIntegerItem *TIntegerList::Add(std::int32_t value)
{
    FItems.push_back(std::make_unique<TIntegerItem>(TIntegerItem{value}));
    return FItems.back().get();
}

void TIntegerList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TIntegerList::Delete(int index)
{
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
}

TIntegerItem *TIntegerList::GetItem(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<std::size_t>(index)].get();
}

int TIntegerList::IndexOf(std::int32_t value) const
{
    // Searches from the end, so in 5, 7, 5 the value 5 is found at 2.
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[static_cast<std::size_t>(i)]->Value == value)
            return i;
    return -1;
}

void TIntegerList::Clear()
{
    // Popping one by one fixes the order of destruction.
    while (!FItems.empty())
        FItems.pop_back();
}
