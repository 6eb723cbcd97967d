/*
 * Keeps an ordered list of batches, owned through unique pointers, and offers edits, tag totals,
 * grouping by name, sorting, merging and XML storage on top of it. Pointers handed out stay owned
 * by the list and survive reordering, because the batches live on the heap and just their owning
 * pointers move. Names may repeat, and several methods treat batches of one name as a group.
 * Merging walks the rows of the batches without changing them. Loading builds the new batches
 * aside and swaps them in at the end, which invalidates pointers to the old ones.
 */
#include "core/batch/UnitBatchList.h"
#include "core/xml/GmXml.h"
#include "core/xml/GmXmlWriter.h"
#include "core/batch/UnitBatchStrings.h"
#include "core/text/UnitPerformance.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace BatchListImpl {

// Preset capacity: a gauge's batch list or a multi-batch file is read
// without reallocating the pointer array.
constexpr size_t InitialCapacity = 1024;
constexpr qsizetype SortKeyLength = 32;

// Pads short names on the left with zeros so that numbers compare by size: "9" gets 31 zeros and
// "10" gets 30, which puts 9 before 10, where plain text order would not. Names of 32 characters
// or more are merely lowercased.
QString SortKey(const QString &name)
{
    if (name.size() >= SortKeyLength)
        return name.toLower();
    return QString(SortKeyLength - name.size(), u'0') + name.toLower();
}

} // namespace BatchListImpl

TBatchList::TBatchList()
{
    FItems.reserve(BatchListImpl::InitialCapacity);
}

TBatchList::~TBatchList()
{
    // Held while the batches are destroyed and released at the end of the body, before the mutex
    // itself goes as a member.
    std::lock_guard<std::recursive_mutex> guard(FLock);
    Clear();
}

void TBatchList::Clear()
{
    // Destroys the batches from last to first and keeps the reserved capacity of the vector.
    while (!FItems.empty())
        FItems.pop_back();
}

TBatchItem *TBatchList::Add()
{
    FItems.push_back(std::make_unique<TBatchItem>());
    return FItems.back().get();
}

TBatchItem *TBatchList::AddItem(std::unique_ptr<TBatchItem> item)
{
    // A null pointer is replaced by an empty batch, since the other methods dereference the
    // entries without testing them.
    if (!item)
        item = std::make_unique<TBatchItem>();
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

// Destroys the batch, so pointers to it obtained earlier become invalid. Extract removes it
// without destroying it.
void TBatchList::Delete(int index)
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    FItems.erase(FItems.begin() + index);
}

// The target is the index the batch has afterwards: moving from 0 to 2 turns A B C D into B C A D.
// Both indexes are checked before anything changes.
void TBatchList::Move(int from, int to)
{
    if (from < 0 || from >= Count())
        RaiseListIndexError(from);
    if (to < 0 || to >= Count())
        RaiseListIndexError(to);
    std::unique_ptr<TBatchItem> item = std::move(FItems[size_t(from)]);
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, std::move(item));
}

std::unique_ptr<TBatchItem> TBatchList::Extract(int index)
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    std::unique_ptr<TBatchItem> item = std::move(FItems[size_t(index)]);
    // The slot is already empty here, so erasing it does not touch the batch, which now belongs to
    // the caller.
    FItems.erase(FItems.begin() + index);
    return item;
}

TBatchItem *TBatchList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    return FItems[size_t(index)].get();
}

// Compares exactly, including case, and returns the first match, or -1 if there is none. The
// distinct-name methods below ignore case.
int TBatchList::IndexOfName(const QString &name) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Name == name)
            return int(i);
    return -1;
}

void TBatchList::Assign(const TBatchList *source)
{
    // Without the test for the list itself, Clear would destroy the batches that are about to be
    // copied.
    if (!source || source == this)
        return;
    Clear();
    for (const auto &item : source->FItems)
        Add()->Assign(item.get());
}

void TBatchList::SetTaggedByName(const QString &name, bool tagged)
{
    for (const auto &item : FItems)
        if (item->Name == name)
            item->Tagged = tagged;
}

int TBatchList::TaggedCount() const
{
    return int(std::count_if(FItems.begin(), FItems.end(), [](const auto &item) { return item->Tagged; }));
}

int TBatchList::TaggedReadings() const
{
    int sum = 0;
    for (const auto &item : FItems)
        if (item->Tagged)
            sum += item->Readings;
    return sum;
}

int TBatchList::TaggedCountedReadings() const
{
    int sum = 0;
    for (const auto &item : FItems)
        if (item->Tagged)
            sum += item->CountedReadings();
    return sum;
}

int TBatchList::MaxReadings() const
{
    // Starting from zero gives an empty list the result 0.
    int most = 0;
    for (const auto &item : FItems)
        most = std::max(most, item->Readings);
    return most;
}

bool TBatchList::AllTimeStamped() const
{
    // For an empty list this is true, as std::all_of finds nothing that fails.
    return std::all_of(FItems.begin(), FItems.end(), [](const auto &item) { return item->TimeStampedReadings; });
}

namespace BatchListImpl {

// Ignores case and keeps the first spelling in list order: "A1", "a1", "B" gives "A1", "B".
QStringList DistinctNames(const std::vector<std::unique_ptr<TBatchItem>> &items)
{
    QStringList names;
    for (const auto &item : items) {
        bool known = false;
        for (const QString &n : names)
            if (n.compare(item->Name, Qt::CaseInsensitive) == 0) {
                known = true;
                break;
            }
        if (!known)
            names.append(item->Name);
    }
    return names;
}

} // namespace BatchListImpl

int TBatchList::DistinctNameCount() const
{
    return int(BatchListImpl::DistinctNames(FItems).size());
}

QString TBatchList::GetDistinctName(int n) const
{
    // The names are gathered anew on each call, so an index holds only as long as the list and its
    // names stay unchanged.
    const QStringList names = BatchListImpl::DistinctNames(FItems);
    if (n < 0 || n >= names.size())
        RaiseListIndexError(n);
    return names[n];
}

void TBatchList::CopyBatchesNamed(const QString &name, TBatchList *target) const
{
    if (!target || target == this)
        return;
    // What the target held before is dropped even if no batch has the name.
    target->Clear();
    for (const auto &item : FItems)
        if (item->Name == name)
            target->Add()->Assign(item.get());
}

// The way back from CopyBatchesNamed: the first batch with the name takes the source's first
// batch, the second its second, and so on. If the source has too few, GetItem raises an index
// error at the first batch left over, after the earlier ones have been assigned.
void TBatchList::AssignBatchesNamed(const QString &name, const TBatchList *source)
{
    int next = 0;
    for (const auto &item : FItems)
        if (item->Name == name) {
            // A null source is an error only once a batch with the name turns up; without a match
            // nothing happens.
            if (!source)
                RaiseListIndexError(next);
            item->Assign(source->GetItem(next++));
        }
}

void TBatchList::MakeNamesUnique()
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        // The first holder keeps its name and the numbering of the later ones starts at 2: three
        // batches named "A" become "A", "A (2)" and "A (3)".
        int counter = 2;
        for (size_t j = i + 1; j < FItems.size(); ++j)
            if (FItems[j]->Name == FItems[i]->Name)
                FItems[j]->Name += QStringLiteral(" (%1)").arg(counter++);
    }
}

void TBatchList::SortByName()
{
    // Each key is built once here and not again for every comparison. The batches move into the
    // pairs, which leaves the list with null entries until the last loop puts them back.
    std::vector<std::pair<QString, std::unique_ptr<TBatchItem>>> keyed;
    keyed.reserve(FItems.size());
    for (auto &item : FItems)
        keyed.emplace_back(BatchListImpl::SortKey(item->Name), std::move(item));
    // std::sort does not preserve the order of equal keys, so batches whose names differ only in
    // case may end up either way round.
    std::sort(keyed.begin(), keyed.end(),
              [](const auto &a, const auto &b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    for (size_t i = 0; i < keyed.size(); ++i)
        FItems[i] = std::move(keyed[i].second);
}

// Merges the time stamps of the batches step by step and returns the one at index n, counted from
// zero, or 0 if there are not that many. Stamps 1, 3 in one batch and 1, 2 in another give 1, 2,
// 3, since a stamp shared by batches counts once. This relies on the stamps rising within each
// batch. Every call starts again from the first row.
TDateTime TBatchList::GetMergedTimeStamp(bool includeDateRows, int n) const
{
    std::vector<int> position(FItems.size(), 0);
    for (int k = 0;; ++k) {
        bool exhausted = true;
        for (size_t b = 0; b < FItems.size(); ++b)
            if (position[b] < FItems[b]->Rows) {
                exhausted = false;
                break;
            }
        if (exhausted)
            return 0;

        bool found = false;
        TDateTime candidate = std::numeric_limits<double>::max();
        for (size_t b = 0; b < FItems.size(); ++b) {
            const TBatchItem &batch = *FItems[b];
            // A reference, so rows skipped here stay skipped in later rounds.
            int &p = position[b];
            // A time stamp that is not a number has no place in time.
            while (p < batch.Rows && ((!includeDateRows && batch.GetReadingType(p).Contains(rtDateTime)) ||
                                      std::isnan(batch.GetTimeStamp(p))))
                ++p;
            if (p < batch.Rows) {
                const TDateTime t = batch.GetTimeStamp(p);
                if (!found || t < candidate) {
                    candidate = t;
                    found = true;
                }
            }
        }
        // The date rows skipped may have used up every batch: nothing is left.
        if (!found)
            return 0;

        bool moved = false;
        for (size_t b = 0; b < FItems.size(); ++b) {
            const TBatchItem &batch = *FItems[b];
            // Exact comparison works because the candidate was copied from one of these stamps.
            // Every batch standing at it moves on by one row, which is what makes shared stamps
            // count once.
            if (position[b] < batch.Rows && batch.GetTimeStamp(position[b]) == candidate) {
                ++position[b];
                moved = true;
            }
        }
        // The loop has no end condition of its own, so a round without progress has to leave it.
        if (!moved)
            return 0;
        if (k == n)
            return candidate;
    }
}

std::unique_ptr<TBatchItem> TBatchList::Combine() const
{
    auto combined = std::make_unique<TBatchItem>();
    if (FItems.empty())
        return combined;
    // A single batch is copied as it is, with its own name, type and units; the combined settings
    // below are for two or more.
    if (FItems.size() == 1) {
        combined->Assign(FItems.front().get());
        return combined;
    }

    int largestResolution = std::numeric_limits<int>::min();
    bool allStandard = true;
    for (const auto &item : FItems) {
        largestResolution = std::max(largestResolution, item->BatchResolution);
        allStandard = allStandard && item->HasStandardUnits();
    }
    // The units are compared pair by pair only if every batch has standard ones, and both loops
    // stop at the first pair that does not fit.
    bool compatible = allStandard;
    for (size_t a = 0; compatible && a < FItems.size(); ++a)
        for (size_t b = a + 1; compatible && b < FItems.size(); ++b)
            compatible = UnitsCompatible(FItems[a]->BatchUnits, FItems[b]->BatchUnits);

    QStringList titles;
    for (const auto &item : FItems)
        titles.append(item->GetTitle());
    combined->Name = BatchText(BatchStrings::SCombinedName, {titles.join(QLatin1String(", "))});

    if (!compatible) {
        combined->BatchType = btCombinedMiscellaneous;
        combined->BatchResolution = largestResolution;
    } else {
        int uses[BatchUnitCount] = {};
        for (const auto &item : FItems)
            ++uses[item->BatchUnits];
        int unit = 0;
        // The unit used by most batches wins, and a tie goes to the lowest number: with counts 0,
        // 1, 1 the result is unit 1.
        for (int u = 1; u < BatchUnitCount; ++u)
            if (uses[u] > uses[unit])
                unit = u;
        combined->BatchType = btCombinedMeasurements;
        combined->BatchUnits = std::uint8_t(unit);
        combined->BatchResolution = combined->DefaultResolution();
    }
    combined->ProbeType = LoadResStringCached(BatchStrings::SCombinedProbeType);
    combined->CreationDate = Now();
    combined->UpdateDate = combined->CreationDate;
    combined->HighLimit = 1.0;
    combined->Nominal = 0;
    combined->LowLimit = 0;

    int rows = 0;
    int readings = 0;
    for (const auto &item : FItems) {
        rows += item->Rows;
        readings += item->Readings;
    }
    // The rows must exist before the setters below address them by index.
    combined->SetRowCount(rows);
    // Runs on across the batches: after one with 3 rows, the next begins at row 3.
    int row = 0;
    for (const auto &item : FItems)
        for (int i = 0; i < item->Rows; ++i, ++row) {
            const TReadingTypeSet type = item->GetReadingType(i);
            combined->SetReadingTag(row, item->GetReadingTag(i));
            combined->SetReadingSideTag(row, item->GetReadingSideTag(i));
            combined->SetReadingType(row, type);
            // A date line holds a moment, not a measurement: never converted.
            const double value = item->GetReading(i);
            // Compatible batches hand over their values unchanged. Otherwise each measurement is
            // converted by its own source batch, since no common unit exists.
            combined->SetReading(row, compatible || type.Contains(rtDateTime) ? value : item->ToDisplayUnits(value));
        }
    combined->Readings = readings;

    // The list has at least two batches at this point, so there is a first one to compare with. If
    // the folders differ, the result gets an empty folder.
    const QString &folder = FItems.front()->Folder;
    const bool sameFolder =
        std::all_of(FItems.begin(), FItems.end(), [&](const auto &item) { return item->Folder == folder; });
    combined->Folder = sameFolder ? folder : QString();
    return combined;
}

// Unless asked otherwise, passes the picture flag for the first batch alone, so the others are
// written without theirs.
void TBatchList::WriteXml(TGmXmlWriter &writer, bool pictureWithEveryBatch) const
{
    writer.OpenElement("Batches");
    for (size_t i = 0; i < FItems.size(); ++i)
        FItems[i]->WriteXml(writer, i == 0 || pictureWithEveryBatch);
    writer.CloseElement();
}

void TBatchList::ReadXml(const TGmXmlNodeList &nodes)
{
    const TGmXmlNode *batches = nodes.FindByName(QStringLiteral("Batches"));
    // Read every batch before the list changes: a damaged batch leaves the
    // list as it was.
    std::vector<std::unique_ptr<TBatchItem>> read;
    // This vector replaces the list's own in the swap, so it reserves at least the usual capacity;
    // otherwise a short file would shrink it.
    read.reserve(std::max<size_t>(BatchListImpl::InitialCapacity, size_t(batches->Children().Count())));
    for (const TGmXmlNode *element : batches->Children()) {
        auto item = std::make_unique<TBatchItem>();
        item->ReadXml(*element);
        read.push_back(std::move(item));
    }
    // The previous batches are now in the local vector and are destroyed on return.
    FItems.swap(read);
}

void TBatchList::LoadFromFile(const QString &fileName, const TGmXmlTimings &files)
{
    TGmXML doc(files);
    doc.LoadFromFile(fileName);
    // An empty file, or one that is not a list of batches, is no empty list.
    RequireTopElement(doc.Nodes(), u"Batches", fileName);
    ReadXml(doc.Nodes());
}

void TBatchList::SaveToFile(const QString &fileName, bool pictureWithEveryBatch, const TGmXmlTimings &files) const
{
    TGmXmlWriter writer("ISO-8859-1", files);
    qsizetype rows = 0;
    // A negative row count adds nothing to the estimate. The sum is kept as qsizetype, wider than
    // the single counts on 64-bit platforms.
    for (const auto &item : FItems)
        rows += std::max(item->Rows, 0);
    // Just an estimate to spare the writer repeated growth; it does not limit what is written.
    writer.Reserve(TBatchItem::FileSizeGuess(qsizetype(FItems.size()), rows));
    WriteXml(writer, pictureWithEveryBatch);
    writer.SaveToFile(fileName);
}
