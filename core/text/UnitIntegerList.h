#pragma once
// A list of 32-bit integers, each in its own box, as the program's lists keep
// their items.
#include <cstdint>
#include <memory>
#include <vector>

struct TIntegerItem
{
    std::int32_t Value = 0;
};

class TIntegerList
{
public:
    TIntegerList() = default;
    TIntegerList(const TIntegerList &) = delete;
    TIntegerList &operator=(const TIntegerList &) = delete;
    ~TIntegerList();

    // Appends a box holding `value` and returns it (owned by the list).
    TIntegerItem *Add(std::int32_t value);
    // Raise Exception for an index outside the list.
    void Delete(int index);
    TIntegerItem *GetItem(int index) const;
    // The index of the last box holding `value`; -1 when none.
    int IndexOf(std::int32_t value) const;
    // Frees every box, the last first.
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }

private:
    void CheckIndex(int index) const;
    std::vector<std::unique_ptr<TIntegerItem>> FItems;
};
