/*
 * Holds one batch in memory and turns its stored values into the text shown to a user. A row is
 * one index across five vectors, so code that adds, drops or moves rows must do it to all five and
 * keep Rows in step. Changes that bear on the statistics only raise FStatisticsOutOfDate; the
 * figures are worked out later, on demand. Display goes one way: stored value, conversion to the
 * batch's unit, rounding to BatchResolution, then text with the user's decimal point. The row
 * accessors check no bounds, so callers must pass a row that exists.
 */
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchStrings.h"
#include "core/text/UnitConversion.h"
#include "core/text/UnitPerformance.h"
#include "core/pictures/UnitVostGraphic.h"
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace BatchItemImpl {

// The locale is asked on each call, so a changed default locale takes effect at once. An empty
// string has no first character to take, hence the fallback to a full stop.
QChar UserDecimalPoint()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

} // namespace BatchItemImpl

// Picture is created here and lives as long as the batch, which lets Assign dereference both
// pictures without a test.
TBatchItem::TBatchItem() : Picture(std::make_unique<TVostGraphic>()) {}

// Defined here because destroying the unique_ptr needs the complete TVostGraphic, which the class
// header only declares.
TBatchItem::~TBatchItem() = default;

// The copy constructor is deleted and this list is written by hand: a new header field must be
// added here or copies silently lose it. The null test comes before any field is touched, so a
// failed call changes nothing.
void TBatchItem::Assign(const TBatchItem *source)
{
    if (!source)
        throw Exception(LoadResStringCached(BatchStrings::SCannotAssignBatchItem));
    // Without this return, FreeRows below would destroy the very rows that are about to be copied.
    if (source == this)
        return;
    Name = source->Name;
    Description = source->Description;
    Folder = source->Folder;
    Slot = source->Slot;
    Readings = source->Readings;
    Tagged = source->Tagged;
    CreationDate = source->CreationDate;
    UpdateDate = source->UpdateDate;
    ProbeSerialNumber = source->ProbeSerialNumber;
    ProbeType = source->ProbeType;
    ProbeSideType[0] = source->ProbeSideType[0];
    ProbeSideType[1] = source->ProbeSideType[1];
    MeasureType = source->MeasureType;
    BatchType = source->BatchType;
    HighLimit = source->HighLimit;
    Nominal = source->Nominal;
    LowLimit = source->LowLimit;
    GaugeHighLimit = source->GaugeHighLimit;
    GaugeLowLimit = source->GaugeLowLimit;
    LowLimitApplied = source->LowLimitApplied;
    NominalApplied = source->NominalApplied;
    HighLimitApplied = source->HighLimitApplied;
    Note = source->Note;
    GaugeSerialNumber = source->GaugeSerialNumber;
    BatchResolution = source->BatchResolution;
    BatchUnits = source->BatchUnits;
    BatchMiscUnits = source->BatchMiscUnits;
    BatchMiscUnitsDesc = source->BatchMiscUnitsDesc;
    Tags.Assign(&source->Tags);
    GaugeOffset = source->GaugeOffset;
    Offset = source->Offset;
    GaugeTypeID = source->GaugeTypeID;
    Picture->Assign(*source->Picture);
    TimeStampedReadings = source->TimeStampedReadings;
    Sequence = source->Sequence;
    Tag = source->Tag;
    CalibrationMethod = source->CalibrationMethod;
    CountedAverageCount = source->CountedAverageCount;
    NoOffsetColumn = source->NoOffsetColumn;

    // Old rows are released first, so a source with Rows at 0 leaves this batch with empty arrays.
    FreeRows();
    Rows = source->Rows;
    if (Rows > 0) {
        FReadingTag = source->FReadingTag;
        FReadingSideTag = source->FReadingSideTag;
        FReadingType = source->FReadingType;
        FTimeStamp = source->FTimeStamp;
        FValue = source->FValue;
    }
    // Block and flag travel together: a copy of an up-to-date batch needs no new calculation, and
    // a stale block stays marked as stale.
    FStat = source->FStat;
    FStatisticsOutOfDate = source->FStatisticsOutOfDate;
}

void TBatchItem::Clear()
{
    Name.clear();
    Folder.clear();
    Slot = 0;
    // Set here because FreeRows leaves Rows as it is.
    Rows = 0;
    Readings = 0;
    Tagged = false;
    CreationDate = 0;
    UpdateDate = 0;
    ProbeSerialNumber.clear();
    ProbeType.clear();
    MeasureType = 0;
    BatchType = btCoating;
    HighLimit = 0;
    Nominal = 0;
    LowLimit = 0;
    GaugeHighLimit = 0;
    GaugeLowLimit = 0;
    LowLimitApplied = false;
    NominalApplied = false;
    HighLimitApplied = false;
    Note.clear();
    GaugeSerialNumber.clear();
    BatchUnits = 0;
    BatchResolution = 0;
    BatchMiscUnits.clear();
    BatchMiscUnitsDesc.clear();
    ProbeSideType[0].clear();
    ProbeSideType[1].clear();
    FreeRows();
    // The cached block described rows that are gone.
    FStatisticsOutOfDate = true;
}

// Takes the size from Rows, with a negative count giving empty arrays. Freeing before resizing is
// what makes each row start empty; a plain resize would keep the old contents.
void TBatchItem::AllocateRows()
{
    const size_t n = size_t(std::max(Rows, 0));
    FreeRows();
    FReadingTag.resize(n);
    FReadingSideTag.resize(n);
    FReadingType.resize(n);
    FTimeStamp.resize(n, 0.0);
    FValue.resize(n, 0.0);
}

// Swapping with an empty temporary gives the memory back, where clear() would keep the capacity.
// The caller has to bring Rows into line afterwards.
void TBatchItem::FreeRows()
{
    std::vector<QString>().swap(FReadingTag);
    std::vector<QString>().swap(FReadingSideTag);
    std::vector<TReadingTypeSet>().swap(FReadingType);
    std::vector<TDateTime>().swap(FTimeStamp);
    std::vector<double>().swap(FValue);
}

// Rows below the new count keep their contents, added ones are empty with value and time 0, and a
// negative count becomes 0. The statistics are marked stale even when the count stays the same;
// the bulk row edits below rely on that.
void TBatchItem::SetRowCount(int n)
{
    const size_t count = size_t(std::max(n, 0));
    FReadingTag.resize(count);
    FReadingSideTag.resize(count);
    FReadingType.resize(count);
    FTimeStamp.resize(count, 0.0);
    FValue.resize(count, 0.0);
    Rows = int(count);
    FStatisticsOutOfDate = true;
}

// An n beyond the end removes all rows, a negative one removes none. Even then SetRowCount runs,
// which sets Rows to the true array length.
void TBatchItem::DeleteFirstRows(int n)
{
    n = std::clamp(n, 0, RowSpan());
    if (n == 0)
        return SetRowCount(RowSpan());
    FReadingTag.erase(FReadingTag.begin(), FReadingTag.begin() + n);
    FReadingSideTag.erase(FReadingSideTag.begin(), FReadingSideTag.begin() + n);
    FReadingType.erase(FReadingType.begin(), FReadingType.begin() + n);
    FTimeStamp.erase(FTimeStamp.begin(), FTimeStamp.begin() + n);
    FValue.erase(FValue.begin(), FValue.begin() + n);
    SetRowCount(int(FValue.size()));
}

void TBatchItem::SetReadingType(int row, TReadingTypeSet type)
{
    TReadingTypeSet &slot = FReadingType[size_t(row)];
    if (slot != type) {
        slot = type;
        FStatisticsOutOfDate = true;
    }
}

// Only a real change makes the statistics stale. NaN differs from everything, itself included, so
// storing it always marks them; 0.0 and -0.0 compare equal, so the sign already stored stays.
void TBatchItem::SetReading(int row, double value)
{
    double &slot = FValue[size_t(row)];
    if (slot != value) {
        slot = value;
        FStatisticsOutOfDate = true;
    }
}

// Spacers are the filler rows that AverageReadings writes when it keeps the layout.
bool TBatchItem::IsCountedOrSpacer(int row) const
{
    const TReadingTypeSet t = FReadingType[size_t(row)];
    return t.IsCounted() || t.Contains(rtSpacer);
}

int TBatchItem::CountedReadings() const
{
    int n = 0;
    for (TReadingTypeSet t : FReadingType)
        n += t.IsCounted() ? 1 : 0;
    return n;
}

// n counts from 0. The result is an array index only when date rows are included: for the rows
// date, reading, date, reading and n = 1 it is 3 with them and 1 without. Uncounted rows that are
// not date lines still take up a position.
int TBatchItem::RowOfCounted(bool includeDateRows, int n) const
{
    int position = 0;
    int counted = 0;
    for (TReadingTypeSet t : FReadingType) {
        if (!includeDateRows && t.Contains(rtDateTime))
            continue;
        if (t.IsCounted()) {
            if (counted == n)
                return position;
            ++counted;
        }
        ++position;
    }
    return -1;
}

int TBatchItem::IndexOfNearestTime(TDateTime t) const
{
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (int i = 0; i < int(FTimeStamp.size()); ++i) {
        const double distance = std::fabs(FTimeStamp[size_t(i)] - t);
        // The strict comparison keeps the earlier row on a tie, and a NaN distance can never win.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    // Every distance may be NaN or infinite; a batch with rows still answers.
    if (best < 0 && !FTimeStamp.empty())
        best = 0;
    return best;
}

// A group closes after groupSize positions, but its sum is divided by the counted readings alone:
// with includeNonCounted, 10, an uncounted reading and 20 form a group of three with average 15.
// Rows of other kinds are passed over. An incomplete last group is dropped, so 7 counted readings
// in threes give 2 averages. A groupSize of 0 or less gives no averages and empties the batch.
void TBatchItem::AverageReadings(int groupSize, bool includeNonCounted, bool keepLayout)
{
    // Work out every average first: a group without a counted reading fails
    // the whole operation before any row changes.
    std::vector<double> averages;
    if (groupSize > 0) {
        double sum = 0;
        int count = 0;
        int position = 0;
        for (size_t i = 0; i < FReadingType.size(); ++i) {
            const TReadingTypeSet t = FReadingType[i];
            if (t.IsCounted()) {
                sum += FValue[i];
                ++count;
                ++position;
            } else if (includeNonCounted && t.Contains(rtReading)) {
                ++position;
            } else {
                continue;
            }
            if (position == groupSize) {
                // Possible only with includeNonCounted, since otherwise each position is a counted
                // reading.
                if (count == 0)
                    RaiseInvalidOp();
                averages.push_back(sum / count);
                sum = 0;
                count = 0;
                position = 0;
            }
        }
    }

    const QString sideTag = LoadResStringCached(BatchStrings::SAverageSideTag);
    const TReadingTypeSet reading{rtReading};
    const TReadingTypeSet spacer{rtSpacer};
    if (!keepLayout) {
        // SetRowCount has marked the statistics stale, so the loops may write the arrays directly.
        // The result is never longer than the old rows, as each group used up at least as many
        // rows as it leaves.
        SetRowCount(int(averages.size()));
        for (size_t j = 0; j < averages.size(); ++j) {
            FValue[j] = averages[j];
            FReadingTag[j].clear();
            FReadingSideTag[j] = sideTag;
            FReadingType[j] = reading;
        }
    } else {
        // Each average sits at the head of its group: two averages in threes give six rows, with
        // readings at 0 and 3 and spacers elsewhere. With a group of 0 there are no averages, so
        // the loop does not run and never divides by zero.
        const size_t group = size_t(std::max(groupSize, 0));
        SetRowCount(int(averages.size() * group));
        for (size_t j = 0; j < FValue.size(); ++j) {
            const bool first = j % group == 0;
            FValue[j] = first ? averages[j / group] : 0.0;
            FReadingTag[j].clear();
            FReadingSideTag[j] = sideTag;
            FReadingType[j] = first ? reading : spacer;
        }
    }
    // The row methods do not maintain Readings, so it is counted again here.
    Readings = CountedReadings();
    TimeStampedReadings = false;
}

// Compacts in place and keeps the order: out never passes i, so no unread row is overwritten. For
// date, reading, reading, date, reading, rows 1, 2 and 4 move to 0, 1 and 2, and SetRowCount cuts
// the two left over.
void TBatchItem::RemoveDateTimeRows()
{
    size_t out = 0;
    for (size_t i = 0; i < FReadingType.size(); ++i) {
        if (FReadingType[i].Contains(rtDateTime))
            continue;
        if (out != i) {
            FReadingTag[out] = std::move(FReadingTag[i]);
            FReadingSideTag[out] = std::move(FReadingSideTag[i]);
            FReadingType[out] = FReadingType[i];
            FTimeStamp[out] = FTimeStamp[i];
            FValue[out] = FValue[i];
        }
        ++out;
    }
    SetRowCount(int(out));
}

// The limit fields are public; code that writes one directly must call MarkStatisticsOutOfDate
// itself. The same holds for the other five setters here.
void TBatchItem::SetHighLimit(double v)
{
    HighLimit = v;
    FStatisticsOutOfDate = true;
}

void TBatchItem::SetNominal(double v)
{
    Nominal = v;
    FStatisticsOutOfDate = true;
}

void TBatchItem::SetLowLimit(double v)
{
    LowLimit = v;
    FStatisticsOutOfDate = true;
}

void TBatchItem::SetHighLimitApplied(bool v)
{
    HighLimitApplied = v;
    FStatisticsOutOfDate = true;
}

void TBatchItem::SetNominalApplied(bool v)
{
    NominalApplied = v;
    FStatisticsOutOfDate = true;
}

void TBatchItem::SetLowLimitApplied(bool v)
{
    LowLimitApplied = v;
    FStatisticsOutOfDate = true;
}

QString TBatchItem::GetProbeSubTypes() const
{
    QString result;
    for (const QString &side : ProbeSideType) {
        if (side.isEmpty())
            continue;
        if (!result.isEmpty())
            result += QLatin1String(" & ");
        result += side;
    }
    return result;
}

// A row of several kinds gets several letters, in this fixed order; one with none of the three
// gives an empty text.
QString TBatchItem::GetReadingTypeLetters(int row) const
{
    const TReadingTypeSet t = FReadingType[size_t(row)];
    QString letters;
    if (t.Contains(rtEdited))
        letters += LoadResStringCached(BatchStrings::SLetterEdited);
    if (t.Contains(rtCancelled))
        letters += LoadResStringCached(BatchStrings::SLetterCancelled);
    if (t.Contains(rtOffset))
        letters += LoadResStringCached(BatchStrings::SLetterOffset);
    return letters;
}

QString TBatchItem::GetTitle() const
{
    if (Description.isEmpty())
        return Name;
    if (Name.isEmpty())
        return Description;
    return Name + QLatin1String(" - ") + Description;
}

bool TBatchItem::HasStandardUnits() const
{
    return BatchTypeHasStandardUnits(BatchType);
}

// Batches without standard units fall back to three decimals.
int TBatchItem::DefaultResolution() const
{
    return HasStandardUnits() ? UnitDefaultResolution(BatchUnits) : 3;
}

QString TBatchItem::GetUnitsShort() const
{
    return HasStandardUnits() ? UnitShortName(BatchUnits) : BatchMiscUnits;
}

QString TBatchItem::GetUnitsLong() const
{
    return HasStandardUnits() ? UnitLongName(BatchUnits) : BatchMiscUnitsDesc;
}

QString TBatchItem::GetUnitsCaption() const
{
    const QString longText = GetUnitsLong();
    const QString shortText = GetUnitsShort();
    if (longText.isEmpty())
        return shortText;
    // The two-argument arg fills both places in one pass, so a "%2" inside the long name is not
    // taken for a place marker.
    return QStringLiteral("%1 (%2)").arg(longText, shortText);
}

double TBatchItem::ToDisplayUnits(double stored) const
{
    return HasStandardUnits() ? UnitToDisplay(BatchUnits, stored, NoOffsetColumn) : stored;
}

void TBatchItem::ToDisplayUnits(double *values, std::size_t n) const
{
    if (HasStandardUnits())
        UnitsToDisplay(BatchUnits, NoOffsetColumn, values, n);
}

// A fixed offset must stay out of a difference: 10 degrees C apart is 18 degrees F apart, not 50.
double TBatchItem::ToDisplayUnitsDelta(double storedDelta) const
{
    return HasStandardUnits() ? UnitToDisplayDelta(BatchUnits, storedDelta) : storedDelta;
}

// Takes the same NoOffsetColumn flag as ToDisplayUnits, so that a typed value goes back the way it
// came.
double TBatchItem::FromDisplayUnits(double shown) const
{
    return HasStandardUnits() ? UnitFromDisplay(BatchUnits, shown, NoOffsetColumn) : shown;
}

long double TBatchItem::ResolutionStep() const
{
    return std::pow(10.0L, -static_cast<long double>(BatchResolution));
}

// Rounds in whole steps: at resolution 1, 1.26 is about 12.6 steps, becomes 13 and returns as 1.3.
// NaN and infinities do not take the early return and go on to the rounding call.
double TBatchItem::RoundToResolution(double shown) const
{
    const long double step = ResolutionStep();
    const long double steps = shown / step;
    // From 2^53 steps on, neighbouring doubles lie at least a step apart: the
    // value is its own nearest at this resolution. Counting its steps would
    // also stop at the 64-bit limit and show a huge value as a wrong one.
    if (std::isfinite(shown) && std::fabs(steps) >= 0x1p53L)
        return shown;
    return double(RoundHalfAwayWide(steps) * step);
}

// A printf-style format, "%.2f" for a resolution of 2.
QString TBatchItem::GetReadingFormat() const
{
    return QStringLiteral("%.") + QString::number(BatchResolution) + QLatin1Char('f');
}

QString TBatchItem::GetStatisticFormat() const
{
    return GetReadingFormat();
}

QString TBatchItem::FormatReading(double stored) const
{
    return FormatFixed(RoundToResolution(ToDisplayUnits(stored)), BatchResolution, BatchItemImpl::UserDecimalPoint());
}

QString TBatchItem::FormatStatistic(double stored) const
{
    return FormatReading(stored);
}

// For differences between values, such as a standard deviation, which FormatReading would shift by
// the unit's offset.
QString TBatchItem::FormatSpread(double storedDelta) const
{
    return FormatFixed(ToDisplayUnitsDelta(storedDelta), BatchResolution, BatchItemImpl::UserDecimalPoint());
}
