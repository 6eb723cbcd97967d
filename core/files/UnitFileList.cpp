/*
 * Holds the entries of a listing and finds, removes, orders and merges them. The comparison
 * helpers define four orders, which Sort, Before and MergeTail share, so a merged tail fits the
 * order of an earlier sort. The list owns its entries through pointers: ordering moves the
 * pointers and leaves the entries where they are in memory, while removal destroys them. No method
 * here takes the list's lock, so callers that share a list must hold it themselves.
 */
#include "core/files/UnitFileList.h"
#include "core/files/UnitFileListInternal.h"
#include "core/text/UnitPerformance.h"

#include "core/batch/UnitBatchItem.h"
#include "core/text/UnitUtilsNames.h"

#include <algorithm>

namespace FileListImpl {

// Text comparisons of the listing order, on the parts of the paths (a sort
// makes many comparisons of each entry).
QStringView ShortNameView(const QString &path)
{
    // Without a slash lastIndexOf gives -1, and the view covers the whole path. For "/a/b.tsb" it
    // gives 2, so the name starts at 3.
    return QStringView(path).mid(path.lastIndexOf(u'/') + 1);
}

QStringView FolderView(const QString &path)
{
    return QStringView(path).left(path.lastIndexOf(u'/') + 1);
}

int CompareNames(const TFileItem &a, const TFileItem &b)
{
    return CompareNatural(ShortNameView(a.FileName), ShortNameView(b.FileName));
}

int CompareFolders(const TFileItem &a, const TFileItem &b)
{
    return CompareNatural(FolderView(a.FileName), FolderView(b.FileName));
}

int CompareInt(std::int64_t a, std::int64_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareByName(const TFileItem &a, const TFileItem &b)
{
    if (int c = CompareInt(a.FileType, b.FileType))
        return c;
    if (int c = CompareNames(a, b))
        return c;
    return CompareFolders(a, b);
}

int CompareByMethod(int method, const TFileItem &a, const TFileItem &b)
{
    switch (method) {
    case 0:
        return CompareByName(a, b);
    case 1: {
        if (int c = CompareInt(a.FileType, b.FileType))
            return c;
        // The types are equal by now, so either both entries are batch files or neither is, and
        // the order stays consistent.
        if (a.IsBatchFile() && b.IsBatchFile())
            if (int c = CompareInt(a.Readings(), b.Readings()))
                return c;
        if (int c = CompareNames(a, b))
            return c;
        return CompareFolders(a, b);
    }
    case 2:
        if (int c = CompareInt(a.ModifiedTime, b.ModifiedTime))
            return c;
        return CompareByName(a, b);
    // Method 3. Sort refuses other numbers, but Before and MergeTail do not check, so there they
    // order by folder too.
    default: {
        if (int c = CompareInt(a.FileType, b.FileType))
            return c;
        if (int c = CompareFolders(a, b))
            return c;
        return CompareNames(a, b);
    }
    }
}

} // namespace FileListImpl

// ---------------------------------------------------------------- TFileList

TFileList::TFileList()
{
    FItems.reserve(1024);
}

TFileList::~TFileList() = default;

TFileItem *TFileList::Add()
{
    FItems.push_back(std::make_unique<TFileItem>());
    FItems.back()->Owner = this;
    return FItems.back().get();
}

TFileItem *TFileList::AddItem(std::unique_ptr<TFileItem> item)
{
    FItems.push_back(std::move(item));
    FItems.back()->Owner = this;
    return FItems.back().get();
}

int TFileList::IndexOf(const QString &fileName, std::uint8_t fileType) const
{
    for (int i = 0; i < Count(); ++i) {
        const TFileItem *item = GetItem(i);
        if (item->FileName == fileName && (fileType == FileTypes::Any || item->FileType == fileType))
            return i;
    }
    return -1;
}

int TFileList::LastIndexOf(const QString &fileName, std::uint8_t fileType) const
{
    for (int i = Count() - 1; i >= 0; --i) {
        const TFileItem *item = GetItem(i);
        if (item->FileName == fileName && (fileType == FileTypes::Any || item->FileType == fileType))
            return i;
    }
    return -1;
}

void TFileList::Delete(int index)
{
    // The index must be valid: erase does not check it, unlike the at() in GetItem. Later entries
    // move down by one.
    FItems.erase(FItems.begin() + index);
}

void TFileList::Clear()
{
    FItems.clear();
}

void TFileList::DeleteType(std::uint8_t fileType)
{
    std::erase_if(FItems, [fileType](const auto &i) { return i->FileType == fileType; });
}

void TFileList::DeleteName(const QString &shortName)
{
    std::erase_if(FItems, [&shortName](const auto &i) { return i->ShortName() == shortName; });
}

void TFileList::DeletePath(const QString &fileName)
{
    std::erase_if(FItems, [&fileName](const auto &i) { return i->FileName == fileName; });
}

int TFileList::DeletePathUpTo(const QString &fileName, int last)
{
    last = std::min(last, Count() - 1);
    int removed = 0;
    // Runs downwards so that a removal does not shift entries still to be looked at. With paths x,
    // y, x, x and last 2, entries 2 and 0 go, and the result is 2.
    for (int i = last; i >= 0; --i)
        if (GetItem(i)->FileName == fileName) {
            Delete(i);
            ++removed;
        }
    return removed;
}

void TFileList::Sort(int method, int direction)
{
    if (method < 0 || method > 3)
        throw Exception(LoadResStringCached(SUnknownSortMethod));
    // Counts are read before sorting, as the comparison itself loads nothing. A failed read is
    // passed over: the entry sorts by the count it has and, still Unknown, is tried again at the
    // next such sort.
    if (method == 1)
        for (const auto &item : FItems)
            if (item->IsBatchFile() && item->LoadState == LoadStates::Unknown)
                item->LoadHeader();
    const int sign = direction <= 0 ? -1 : 1;
    std::sort(FItems.begin(), FItems.end(), [method, sign](const auto &a, const auto &b) {
        return sign * FileListImpl::CompareByMethod(method, *a, *b) < 0;
    });
}

bool TFileList::Before(int method, int direction, const TFileItem &a, const TFileItem &b)
{
    return (direction <= 0 ? -1 : 1) * FileListImpl::CompareByMethod(method, a, b) < 0;
}

void TFileList::MergeTail(int first, int method, int direction, std::vector<int> &newIndex)
{
    const auto size = FItems.size();
    const auto split = static_cast<std::size_t>(std::clamp(first, 0, Count()));
    newIndex.assign(size, 0);
    std::vector<std::unique_ptr<TFileItem>> merged;
    merged.reserve(size);
    const auto before = [method, direction](const std::unique_ptr<TFileItem> &a, const std::unique_ptr<TFileItem> &b) {
        return Before(method, direction, *a, *b);
    };
    std::size_t old = 0;
    for (std::size_t added = split; added < size; ++added) {
        // The search starts at old because entries before it have been moved out and are null,
        // which the comparison would dereference. The tail being in order, no later place can lie
        // before old.
        const auto place = std::upper_bound(FItems.begin() + static_cast<std::ptrdiff_t>(old),
                                            FItems.begin() + static_cast<std::ptrdiff_t>(split), FItems[added], before);
        for (const auto stop = static_cast<std::size_t>(place - FItems.begin()); old < stop; ++old) {
            newIndex[old] = static_cast<int>(merged.size());
            merged.push_back(std::move(FItems[old]));
        }
        newIndex[added] = static_cast<int>(merged.size());
        merged.push_back(std::move(FItems[added]));
    }
    // For a, c, e followed by b, d and first 3, the loop above has placed a, b, c, d; e follows
    // here, and newIndex is 0, 2, 4, 1, 3.
    for (; old < split; ++old) {
        newIndex[old] = static_cast<int>(merged.size());
        merged.push_back(std::move(FItems[old]));
    }
    FItems.swap(merged);
}

void TFileList::Assign(const TFileList &source)
{
    // Clear would otherwise destroy the very entries to be copied.
    if (&source == this)
        return;
    Clear();
    Dirty = source.Dirty;
    for (const auto &item : source.FItems)
        Add()->Assign(item.get());
}
