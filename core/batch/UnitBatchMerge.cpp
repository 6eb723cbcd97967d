/*
 * Merges two edited versions of a batch list against the content both started from.
 * MergeBatchLists settles lists of unequal length as a whole; otherwise it pairs batches by index,
 * lets VisitHeader drive a TFieldMerge over the header fields and hands the rows to MergeRows. The
 * same VisitHeader drives TFieldEqual, so comparing and merging cover one set of fields. A side
 * counts as changed only when it differs from the base, and a clash needs both sides to differ
 * from the base and from each other. No list lock is taken here, so callers that share a list
 * between threads hold it around the call.
 */
#include "core/batch/UnitBatchMerge.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/pictures/UnitVostGraphic.h"

#include <cstring>

namespace BatchMergeImpl {

// Doubles compare by their bits: a value that was not touched is the same
// value, NaN included.
bool SameDouble(double a, double b)
{
    // With == a NaN would differ from itself and look like an edit; in return, 0.0 and -0.0 count
    // as different here.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameTags(const TBatchTagList &a, const TBatchTagList &b)
{
    if (a.Count() != b.Count())
        return false;
    // Tags are compared by position, so the same tags in another order count as a change. The
    // count test above keeps the index valid for both lists.
    for (int i = 0; i < a.Count(); ++i)
        if (a.GetItem(i)->Tag != b.GetItem(i)->Tag || a.GetItem(i)->Value != b.GetItem(i)->Value)
            return false;
    return true;
}

bool SamePicture(const TVostGraphic &a, const TVostGraphic &b)
{
    if (a.HasPicture() != b.HasPicture())
        return false;
    // The text form is made only when both sides hold a picture; two batches without one are equal
    // at once.
    return !a.HasPicture() || a.SaveToText() == b.SaveToText();
}

// One header field of the three sides: taken from the side that changed it;
// a clash when both changed it differently.
class TFieldMerge
{
public:
    TFieldMerge(const TBatchItem &base, const TBatchItem &mine, const TBatchItem &theirs, TBatchItem &out,
                TMergePreference preference)
        : B(base), M(mine), T(theirs), O(out), P(preference)
    {
    }

    // The pointer to member picks the same field out of all four batches, so VisitHeader names
    // each field once and the type decides how it is compared.
    template <typename V> void Field(V TBatchItem::*field)
    {
        Take(B.*field, M.*field, T.*field, O.*field,
             [](const V &x, const V &y) {
                 if constexpr (std::is_same_v<V, double>)
                     return SameDouble(x, y);
                 else
                     return x == y;
             },
             [](V &to, const V &from) { to = from; });
    }
    // The tag list is merged as one value: one tag edited here and another one there is a clash,
    // not a combination.
    void Tags()
    {
        Take(B.Tags, M.Tags, T.Tags, O.Tags, SameTags, [](TBatchTagList &to, const TBatchTagList &from) {
            to.Assign(&from);
        });
    }
    // The pictures are dereferenced without a test, so all four batches must have a picture
    // object; HasPicture tells an empty one.
    void Picture()
    {
        Take(*B.Picture, *M.Picture, *T.Picture, *O.Picture, SamePicture,
             [](TVostGraphic &to, const TVostGraphic &from) { to.Assign(from); });
    }
    // The two probe sides are merged separately, so side 0 changed here and side 1 changed there
    // both survive.
    void ProbeSides()
    {
        for (int side = 0; side < 2; ++side)
            Take(B.ProbeSideType[side], M.ProbeSideType[side], T.ProbeSideType[side], O.ProbeSideType[side],
                 [](const QString &x, const QString &y) { return x == y; },
                 [](QString &to, const QString &from) { to = from; });
    }
    // Set by Take and not reset, so one object serves one batch.
    bool Clash = false;

private:
    template <typename V, typename Same, typename Copy>
    void Take(const V &b, const V &m, const V &t, V &o, Same same, Copy copy)
    {
        // Mine untouched: theirs is right whether it changed or not. With base 5, mine 5 and
        // theirs 7 the result is 7; mine 6 and theirs 5 give 6; mine 6 and theirs 7 clash.
        if (same(m, b)) {
            copy(o, t);
        } else if (same(t, b) || same(m, t)) {
            copy(o, m);
        } else {
            // With preference None mine is still written, but MergeBatchLists then drops the whole
            // result.
            Clash = true;
            copy(o, P == TMergePreference::Theirs ? t : m);
        }
    }
    const TBatchItem &B, &M, &T;
    TBatchItem &O;
    TMergePreference P;
};

// Copies the same five values that SameRow compares; a value handled in only one of the two would
// be lost or go unnoticed. Row `at` must exist already, so callers size the target first.
void CopyRow(const TBatchItem &from, int row, TBatchItem &to, int at)
{
    to.SetReadingType(at, from.GetReadingType(row));
    to.SetReading(at, from.GetReading(row));
    to.SetTimeStamp(at, from.GetTimeStamp(row));
    to.SetReadingSideTag(at, from.GetReadingSideTag(row));
    to.SetReadingTag(at, from.GetReadingTag(row));
}

void CopyRows(const TBatchItem &from, TBatchItem &to)
{
    to.SetRowCount(from.Rows);
    for (int i = 0; i < from.Rows; ++i)
        CopyRow(from, i, to, i);
}

// The rows of one batch; -1 when they merged, else the first clashing row.
int MergeRows(const TBatchItem &b, const TBatchItem &m, const TBatchItem &t, TBatchItem &o, TMergePreference p)
{
    const int n = b.Rows;
    // Rows are matched by index, and a removed row shifts the ones after it. Once a side is
    // shorter than the base, rows are therefore taken whole from one side.
    if (m.Rows < n || t.Rows < n) {
        // Rows went on one side: that side wins when the other left its
        // rows alone.
        if (SameRows(m, b)) {
            CopyRows(t, o);
            return -1;
        }
        if (SameRows(t, b) || SameRows(m, t)) {
            CopyRows(m, o);
            return -1;
        }
        CopyRows(p == TMergePreference::Theirs ? t : m, o);
        // The clash concerns the rows as a whole; 0 stands for it because -1 means merged.
        return 0;
    }
    const int extraM = m.Rows - n;
    const int extraT = t.Rows - n;
    // Identical appended rows are kept once. With 10 base rows, mine 12 and theirs 13 give 10 + 3
    // + 2 = 15 rows; the same two rows appended on both sides give 12.
    bool sameExtras = extraM == extraT;
    for (int k = 0; sameExtras && k < extraM; ++k)
        sameExtras = SameRow(m, n + k, t, n + k);
    o.SetRowCount(n + extraT + (sameExtras ? 0 : extraM));
    int clash = -1;
    for (int i = 0; i < n; ++i) {
        if (SameRow(m, i, b, i)) {
            CopyRow(t, i, o, i);
        } else if (SameRow(t, i, b, i) || SameRow(m, i, t, i)) {
            CopyRow(m, i, o, i);
        } else {
            // Only the first clashing row is reported, but later ones are still settled by the
            // preference.
            if (clash < 0)
                clash = i;
            CopyRow(p == TMergePreference::Theirs ? t : m, i, o, i);
        }
    }
    // Rows appended on both sides are all kept: theirs first (they were
    // written first), then those typed here.
    int at = n;
    for (int k = 0; k < extraT; ++k)
        CopyRow(t, n + k, o, at++);
    if (!sameExtras)
        for (int k = 0; k < extraM; ++k)
            CopyRow(m, n + k, o, at++);
    return clash;
}

// Every stored header field, given to a visitor in turn.
template <typename Visitor> void VisitHeader(Visitor &v, bool withPicture)
{
    // A field left out of this list is ignored by SameBatchHeader, and a change to it in theirs is
    // not merged.
    v.Field(&TBatchItem::Name);
    v.Field(&TBatchItem::Description);
    v.Field(&TBatchItem::Folder);
    v.Field(&TBatchItem::Slot);
    v.Field(&TBatchItem::CreationDate);
    v.Field(&TBatchItem::UpdateDate);
    v.Field(&TBatchItem::ProbeSerialNumber);
    v.Field(&TBatchItem::ProbeType);
    v.ProbeSides();
    v.Field(&TBatchItem::MeasureType);
    v.Field(&TBatchItem::BatchType);
    v.Field(&TBatchItem::HighLimit);
    v.Field(&TBatchItem::Nominal);
    v.Field(&TBatchItem::LowLimit);
    v.Field(&TBatchItem::GaugeHighLimit);
    v.Field(&TBatchItem::GaugeLowLimit);
    v.Field(&TBatchItem::LowLimitApplied);
    v.Field(&TBatchItem::NominalApplied);
    v.Field(&TBatchItem::HighLimitApplied);
    v.Field(&TBatchItem::Note);
    v.Field(&TBatchItem::GaugeSerialNumber);
    v.Field(&TBatchItem::BatchResolution);
    v.Field(&TBatchItem::BatchUnits);
    v.Field(&TBatchItem::BatchMiscUnits);
    v.Field(&TBatchItem::BatchMiscUnitsDesc);
    v.Tags();
    v.Field(&TBatchItem::GaugeOffset);
    v.Field(&TBatchItem::Offset);
    v.Field(&TBatchItem::GaugeTypeID);
    if (withPicture)
        v.Picture();
    v.Field(&TBatchItem::TimeStampedReadings);
    v.Field(&TBatchItem::Sequence);
    v.Field(&TBatchItem::Tag);
    v.Field(&TBatchItem::CalibrationMethod);
    v.Field(&TBatchItem::CountedAverageCount);
    v.Field(&TBatchItem::NoOffsetColumn);
}

// The comparing visitor for VisitHeader. Once Equal is false, && skips the remaining comparisons,
// including that of the picture.
class TFieldEqual
{
public:
    TFieldEqual(const TBatchItem &a, const TBatchItem &b) : A(a), B(b) {}
    template <typename V> void Field(V TBatchItem::*field)
    {
        if constexpr (std::is_same_v<V, double>)
            Equal = Equal && SameDouble(A.*field, B.*field);
        else
            Equal = Equal && A.*field == B.*field;
    }
    void Tags() { Equal = Equal && SameTags(A.Tags, B.Tags); }
    void Picture() { Equal = Equal && SamePicture(*A.Picture, *B.Picture); }
    void ProbeSides() { Equal = Equal && A.ProbeSideType[0] == B.ProbeSideType[0] && A.ProbeSideType[1] == B.ProbeSideType[1]; }
    bool Equal = true;

private:
    const TBatchItem &A, &B;
};

} // namespace BatchMergeImpl

bool SameBatchHeader(const TBatchItem &a, const TBatchItem &b, bool withPicture)
{
    BatchMergeImpl::TFieldEqual equal(a, b);
    BatchMergeImpl::VisitHeader(equal, withPicture);
    return equal.Equal;
}

bool SameRow(const TBatchItem &a, int rowA, const TBatchItem &b, int rowB)
{
    return a.GetReadingType(rowA) == b.GetReadingType(rowB) &&
           BatchMergeImpl::SameDouble(a.GetReading(rowA), b.GetReading(rowB)) &&
           BatchMergeImpl::SameDouble(a.GetTimeStamp(rowA), b.GetTimeStamp(rowB)) &&
           a.GetReadingSideTag(rowA) == b.GetReadingSideTag(rowB) && a.GetReadingTag(rowA) == b.GetReadingTag(rowB);
}

bool SameRows(const TBatchItem &a, const TBatchItem &b)
{
    if (a.Rows != b.Rows)
        return false;
    for (int i = 0; i < a.Rows; ++i)
        if (!SameRow(a, i, b, i))
            return false;
    return true;
}

bool SameBatchLists(const TBatchList &a, const TBatchList &b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (!SameBatchHeader(*a.GetItem(i), *b.GetItem(i), i == 0) || !SameRows(*a.GetItem(i), *b.GetItem(i)))
            return false;
    return true;
}

bool MergeBatchLists(const TBatchList &base, const TBatchList &mine, const TBatchList &theirs,
                     TMergePreference preference, TBatchList &result, QList<TMergeClash> &clashes)
{
    using namespace BatchMergeImpl;
    // The result is emptied before the inputs are read, so it must be a different list from all
    // three of them.
    result.Clear();
    clashes.clear();
    if (base.Count() != mine.Count() || base.Count() != theirs.Count()) {
        // Batches came or went: one side wins whole, when the other is as
        // it was.
        const TBatchList *take = nullptr;
        if (SameBatchLists(mine, base))
            take = &theirs;
        else if (SameBatchLists(theirs, base) || SameBatchLists(mine, theirs))
            take = &mine;
        if (!take) {
            // The default clash has Batch -1, which names the list itself.
            clashes << TMergeClash{};
            if (preference == TMergePreference::None)
                return false;
            take = preference == TMergePreference::Theirs ? &theirs : &mine;
        }
        result.Assign(take);
        return true;
    }
    for (int i = 0; i < base.Count(); ++i) {
        const TBatchItem &b = *base.GetItem(i);
        const TBatchItem &m = *mine.GetItem(i);
        const TBatchItem &t = *theirs.GetItem(i);
        TBatchItem &o = *result.Add();
        // The result starts as a copy of mine; VisitHeader and MergeRows then write over it.
        o.Assign(&m);
        TFieldMerge fields(b, m, t, o, preference);
        VisitHeader(fields, i == 0);
        const int row = MergeRows(b, m, t, o, preference);
        // Recounted after the rows are in place, since the merged rows can count differently from
        // either side.
        o.Readings = o.CountedReadings();
        if (fields.Clash || row >= 0)
            clashes << TMergeClash{i, fields.Clash, row};
    }
    // Tested only after the last batch, so that `clashes` is complete even when the merge is
    // refused.
    if (!clashes.isEmpty() && preference == TMergePreference::None) {
        result.Clear();
        return false;
    }
    return true;
}
