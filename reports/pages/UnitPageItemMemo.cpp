/*
 * Draws a text item whose text can hold field tokens in square brackets and calculations in
 * braces, filled from the batch the item shows. Draw runs a fixed chain: fill the field values,
 * replace fields, replace calculations, apply the conditional expression, break into lines, paint.
 * Calculations that name readings, such as R5, record the highest number used in each page column,
 * and CompletePage moves the reading offsets on by the page's highest so that the next copy
 * continues there. ResetPages clears this paging state before a new run.
 */
#include "reports/pages/UnitPageItemMemo.h"

#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/batch/UnitCheck8020.h"
#include "core/text/UnitConversion.h"
#include "core/text/UnitFatExpression.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "core/text/UnitPerformance.h"
#include "core/text/UnitUtilsNames.h"
#include "core/text/UnitUtilsText.h"
#include "core/pictures/UnitUtilsGraphics.h"
#include "platform/UnitFormat.h"
#include "reports/UnitLogReports.h"
#include "reports/designer/UnitPropertyText.h"
#include "reports/pages/UnitFormExpressionTest.h"
#include "reports/pages/UnitFormMemoEditor.h"
#include "reports/pages/UnitPage.h"
#include "reports/pages/UnitPageCanvas.h"
#include "reports/pages/UnitPropertyNames.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace PageItemMemoImpl {

const TPageItemRegistration<TPageItemMemo> Registration(u"TPageItemMemo");

// The property grid shows memo texts with display tokens.
const bool ConvertersInstalled = (SetMemoTextConverters(&TokensToDisplay, &DisplayToTokens), true);

// Used both to describe the properties and to look up their values, so the two places cannot drift
// apart.
const QString KText = QStringLiteral("Text");
const QString KExpression = QStringLiteral("Expression");

// Qt gives the decimal point as a string, while the number formatting here takes one character; an
// empty string falls back to a dot.
QChar UserDecimalPoint()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

QString NoValue() { return LoadResStringCached(MemoStrings::SMemoNoValue); }

// A global setting's item without adding it (drawing never writes the
// settings file).
const TSettingsItem *Setting(const char *name)
{
    TSettings &settings = Settings();
    const int index = settings.IndexOf(QString::fromLatin1(name));
    return index < 0 ? nullptr : settings.GetItem(index);
}
// An absent setting counts as false here and as 0 in the integer and real readers below, so
// callers need no check of their own.
bool SettingFlag(const char *name)
{
    const TSettingsItem *item = Setting(name);
    return item && item->GetAsBoolean();
}
int SettingInteger(const char *name)
{
    const TSettingsItem *item = Setting(name);
    return item ? item->GetAsInteger() : 0;
}
double SettingReal(const char *name)
{
    const TSettingsItem *item = Setting(name);
    return item ? item->GetAsFloat() : 0.0;
}

QString WithUnits(const QString &number, const TBatchItem &b) { return number + u' ' + b.GetUnitsShort(); }

// Takes a value already in percent, not a fraction: 12.34 gives "12.3%" where the decimal
// separator is a dot.
QString Percent1(double value) { return FormatFixed(value, 1, UserDecimalPoint()) + u'%'; }

QString DateTimeText(TDateTime value)
{
    return QLocale().toString(DateTimeToQDateTime(value), QLocale::ShortFormat);
}

// The batch's folder relative to the page's base folder.
QString RelativeFolder(const QString &base, const QString &folder)
{
    if (base.isEmpty() || folder.isEmpty())
        return folder;
    QString relative = QDir(base).relativeFilePath(folder);
    // QDir answers "." when both folders are the same; the field is left empty then.
    if (relative == QLatin1String("."))
        return QString();
    // A trailing slash is kept when the given folder had one: base /data and folder /data/site/
    // give "site/".
    if (folder.endsWith(u'/') && !relative.endsWith(u'/'))
        relative += u'/';
    return relative;
}

// A text of digits only (no sign, no blanks) that fits an int.
bool ParseCount(QStringView text, int &value)
{
    if (text.isEmpty())
        return false;
    // QString's own conversion would also take a sign or surrounding blanks, so each character is
    // checked first. A run of digits too long for an int passes this loop and is refused by the
    // conversion.
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// A report tag value as a number, with the user's decimal separator.
double TagNumber(const QString &value)
{
    QString t = value.trimmed();
    const QChar point = UserDecimalPoint();
    // With a decimal comma, "2,5" is parsed as 2.5, while a text holding a dot is emptied before
    // parsing.
    if (point != u'.') {
        if (t.contains(u'.'))
            t.clear(); // not a number in this locale
        t.replace(point, u'.');
    }
    double v = 0;
    // The message names the value as it was stored, before trimming and the change of separator.
    if (!TryStrToFloatDot(t, v))
        throw EConvertError(FormatText(LoadResStringCached(SInvalidFloat), {value}));
    return v;
}

// Needs at least one value, since the sum is divided by the count. EvaluateName calls it only for
// functions that were given arguments.
double Mean(const std::vector<double> &x)
{
    double sum = 0;
    for (double v : x)
        sum += v;
    return sum / double(x.size());
}

// Divides by n - 1 and so needs two values; fewer give 0. For 2, 4 and 6 the mean is 4, the
// squares add up to 8, and the root of 8 / 2 is 2.
double SampleStdDev(const std::vector<double> &x)
{
    if (x.size() < 2)
        return 0;
    const double mean = Mean(x);
    double squares = 0;
    for (double v : x)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / double(x.size() - 1));
}

// Adds in 64 bits and clamps, because overflow of a signed int is undefined: INT_MAX plus 5 stays
// INT_MAX. Offsets grow with each completed page, which is why CompletePage adds through here.
int SaturatingAdd(int a, int b)
{
    const long long sum = static_cast<long long>(a) + b;
    return int(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// What the first memo of a page's completion pass found for the page.
struct TPageHighest
{
    // Page and Pass form the key under which Highest is valid. The pointer is only compared, never
    // followed, so the cache does not keep a page alive.
    const TPage *Page = nullptr;
    quint64 Pass = 0;
    std::vector<int> Highest;
};

// One cache for each thread, so no lock is needed around it.
TPageHighest &PageHighest()
{
    thread_local TPageHighest cache;
    return cache;
}

// "-" for the fields of a memo not drawn with values yet.
const QString &NoValueText()
{
    // Loaded once and handed out by reference, so memos without values can all refer to the same
    // string.
    static const QString text = NoValue();
    return text;
}

// A memo's own settings, described once for every memo.
struct TMemoInfos
{
    // MemoInfos fills this struct by position, so a member added or moved here needs the same
    // change in its initializer list.
    TPropertyInfoRef FontName, FontSize, FontColor, Bold, Italic, Underline, Strikeout, WordWrap, Text, Expression,
        Alignment;
};

const TMemoInfos &MemoInfos()
{
    // Built on first use; the language guarantees that a local static is initialized once even
    // when several threads arrive together.
    static const TMemoInfos infos = [] {
        auto info = [](const QString &name, TPropertyKind kind, const QString &caption, const QStringList &options = {},
                       TPropertyFormGetter editor = nullptr) {
            return MakePropertyInfo(name, kind, PropertyCaption(caption), options, editor);
        };
        QStringList alignments;
        alignments.reserve(AlignmentCount);
        // The position in this list is the alignment number that Draw later passes to
        // PlaceRectInAnchor and tests in its switch.
        for (int i = 0; i < AlignmentCount; ++i)
            alignments << AlignmentName(i);
        return TMemoInfos{
            info(QStringLiteral("FontName"), pkFontName, QStringLiteral("FontName")),
            info(QStringLiteral("FontSize"), pkInteger, QStringLiteral("FontSize"), FontSizeOptions()),
            info(QStringLiteral("FontColor"), pkColor, QStringLiteral("FontColour")),
            info(QStringLiteral("Bold"), pkBoolean, QStringLiteral("Bold")),
            info(QStringLiteral("Italic"), pkBoolean, QStringLiteral("Italic")),
            info(QStringLiteral("Underline"), pkBoolean, QStringLiteral("Underline")),
            info(QStringLiteral("Strikeout"), pkBoolean, QStringLiteral("Strikeout")),
            info(QStringLiteral("WordWrap"), pkBoolean, QStringLiteral("WordWrap")),
            info(KText, pkMemoText, QStringLiteral("Text"), {}, &MemoEditorForm),
            info(KExpression, pkExpression, QStringLiteral("Expression"), {}, &ExpressionTestForm),
            info(QStringLiteral("Alignment"), pkList, QStringLiteral("Alignment"), alignments)};
    }();
    return infos;
}

// The number of properties the constructor below adds itself, told to the base class beforehand.
// Adding or removing one there means changing this count.
constexpr int MemoProperties = 11;

} // namespace PageItemMemoImpl

TPageItemMemo::TPageItemMemo(TPage &page) : TPageItem(page, PageItemMemoImpl::MemoProperties)
{
    const PageItemMemoImpl::TMemoInfos &infos = PageItemMemoImpl::MemoInfos();
    TPropertyList &list = Properties();
    list.Add(infos.FontName, QStringLiteral("Arial"));
    list.Add(infos.FontSize, 8);
    list.Add(infos.FontColor, 0);
    list.Add(infos.Bold, false);
    list.Add(infos.Italic, false);
    list.Add(infos.Underline, false);
    list.Add(infos.Strikeout, false);
    list.Add(infos.WordWrap, false);
    // The pointer is used again after two more Add calls, so the list must not move its properties
    // while it grows.
    TProperty *text = list.Add(infos.Text, QString());
    list.Add(infos.Expression, QString());
    list.Add(infos.Alignment, 0);
    SetUniqueName(LoadResStringCached(MemoStrings::SMemoPrefix));
    // The memo starts out showing its own name, which is settled only by SetUniqueName, so this
    // cannot move up to the Add call.
    text->SetAsString(Name());
    list.SortByName();
    FitColumns();
}

TPageItemMemo::~TPageItemMemo() = default;

// Reading never allocates: without an array the shared no-value text is returned. The field must
// lie below MemoFieldCount, because std::array does not check its index.
const QString &TMemoFieldValues::operator[](std::size_t field) const
{
    return FValues ? (*FValues)[field] : PageItemMemoImpl::NoValueText();
}

// The array is created on the first write access, with each field preset to the no-value text. A
// memo nobody writes values to therefore carries only an empty pointer.
std::array<QString, MemoFieldCount> &TMemoFieldValues::Values()
{
    if (!FValues) {
        FValues = std::make_unique<std::array<QString, MemoFieldCount>>();
        FValues->fill(PageItemMemoImpl::NoValueText());
    }
    return *FValues;
}

// Clamped so that the conversion to size_t in FitColumns cannot meet a negative number and the
// vectors stay within MaxPagedColumns entries.
int TPageItemMemo::PageColumns() const
{
    return std::clamp(Page().BatchColumnsPerPage(), 0, MaxPagedColumns);
}

// Brings both vectors to the page's present column count. Existing entries survive and new ones
// start at 0: going from two to three columns keeps offsets 10 and 20 and adds a 0. Methods that
// index the vectors call it first, as the page's count may have changed.
void TPageItemMemo::FitColumns()
{
    const size_t n = size_t(PageColumns());
    if (ReadingOffsets.size() != n)
        ReadingOffsets.resize(n, 0);
    if (HighestReadings.size() != n)
        HighestReadings.resize(n, 0);
}

void TPageItemMemo::Assign(const TPersistent &source)
{
    TPageItem::Assign(source);
    const auto *src = dynamic_cast<const TPageItemMemo *>(&source);
    if (!src)
        return;
    // Sized by this item's own page, which can have another column count than the source. Columns
    // the source lacks start at 0, and its surplus columns are dropped.
    FitColumns();
    for (size_t c = 0; c < ReadingOffsets.size(); ++c) {
        ReadingOffsets[c] = c < src->ReadingOffsets.size() ? src->ReadingOffsets[c] : 0;
        HighestReadings[c] = c < src->HighestReadings.size() ? src->HighestReadings[c] : 0;
    }
    // Goes along with the highest readings, so a copy of an evaluated memo answers from them
    // without evaluating again.
    Evaluated = src->Evaluated;
}

void TPageItemMemo::ResetPages()
{
    TPageItem::ResetPages();
    // Evaluated again on the next layout: an item evaluated once would
    // otherwise keep highest readings of zero and stop paging.
    Evaluated = false;
    // With offsets at 0, R1 means the first counted reading again.
    ReadingOffsets.assign(size_t(PageColumns()), 0);
    HighestReadings.assign(size_t(PageColumns()), 0);
}

int TPageItemMemo::GetHighestReading(int column)
{
    if (!Evaluated) {
        Evaluated = true;
        // Only the side effect is wanted: ReplaceCalculations notes the reading numbers in
        // HighestReadings, and the filled copy of the text is thrown away. In placeholder mode
        // nothing is calculated, so the highest readings stay 0.
        QString copy = Property(PageItemMemoImpl::KText).GetAsString();
        ReplaceCalculations(copy);
    }
    FitColumns();
    return HasColumn(column) ? HighestReadings[size_t(column)] : 0;
}

// A column without an entry has not been paged and counts from the start, hence 0.
int TPageItemMemo::GetReadingOffset(int column) const
{
    return HasColumn(column) ? ReadingOffsets[size_t(column)] : 0;
}

// Takes the maximum in each column over the memos of the page, evaluating those not yet evaluated.
// If one memo goes up to R10 and another up to R4, the result is 10 and both later skip ten
// readings, which keeps them in step.
std::vector<int> TPageItemMemo::HighestOnPage(int columns)
{
    std::vector<int> highest(size_t(columns), 0);
    TPage &page = Page();
    for (int i = 0; i < page.Count(); ++i) {
        page.PrefetchAhead(i, 1);
        if (auto *memo = dynamic_cast<TPageItemMemo *>(page.GetItem(i)))
            for (int c = 0; c < columns; ++c)
                highest[size_t(c)] = std::max(highest[size_t(c)], memo->GetHighestReading(c));
    }
    return highest;
}

// Moves this memo's offsets past the readings of the finished page and clears Complete while a
// batch still has readings beyond them. With 25 readings and a highest of 10 the offsets become
// 10, 20 and 30; the first two clear Complete, the third does not.
void TPageItemMemo::CompletePage()
{
    TPageItem::CompletePage();
    FitColumns();
    TPage &page = Page();
    const int columns = int(ReadingOffsets.size());
    // Every memo of the page advances by the same highest readings. Within
    // one pass of the page they cannot change (each memo is evaluated on
    // the first question and the pass moves only offsets), so the first
    // memo of the pass weighs the page up for all of them.
    auto &cache = PageItemMemoImpl::PageHighest();
    const quint64 pass = page.CompletionPass();
    std::vector<int> own;
    const std::vector<int> *highest = &cache.Highest;
    // Pass 0 neither uses nor fills the cache. The column count is compared too, because the loop
    // below indexes the vector up to that count.
    if (pass == 0 || cache.Page != &page || cache.Pass != pass || int(cache.Highest.size()) != columns) {
        own = HighestOnPage(columns);
        highest = &own;
        if (pass != 0) {
            cache = {&page, pass, std::move(own)};
            // The move has emptied the local vector, so the pointer must be turned to the cached
            // one.
            highest = &cache.Highest;
        }
    }
    for (int c = 0; c < columns; ++c) {
        // A column in which no memo names a reading has an offset that never moves. Letting it
        // clear Complete would ask for further copies without end.
        if ((*highest)[size_t(c)] <= 0)
            continue;
        int &offset = ReadingOffsets[size_t(c)];
        offset = PageItemMemoImpl::SaturatingAdd(offset, (*highest)[size_t(c)]);
        TBatchList *list = page.BatchList;
        // Widened before the addition, so a large first index cannot overflow ahead of the range
        // check.
        const long long index = static_cast<long long>(page.FirstBatchIndex) + c;
        if (list && index >= 0 && index < list->Count() && offset < list->GetItem(int(index))->GetCount())
            Complete = false;
    }
}

// ---- Fields -----------------------------------------------------------------

void TPageItemMemo::FillFieldValues()
{
    using namespace PageItemMemoImpl;
    // Each field starts as no value and the code below writes only what it can supply. Without a
    // batch all of them stay that way, the date and page number included.
    FieldValues.fill(NoValue());
    TBatchItem *batch = GetBatch();
    if (!batch)
        return;
    TBatchItem &b = *batch;
    auto &v = FieldValues;
    const bool combine = SettingFlag("Combine");
    const int counted = b.GetCount();

    v[mfBatchID] = b.GetTitle();
    v[mfFilePath] = RelativeFolder(Page().BaseFolder, b.Folder);
    v[mfTodaysDate] = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    v[mfRows] = QString::number(b.Rows);
    if (SettingFlag("Averaged")) {
        // With AveragedCount 3 and 20 counted readings the text receives 20 and 60. The product is
        // formed in 64 bits because both factors are ints.
        const long long from = static_cast<long long>(SettingInteger("AveragedCount")) * counted;
        v[mfReadings] = FormatText(LoadResStringCached(MemoStrings::SMemoAveragedFrom), {counted, from});
    } else {
        v[mfReadings] = QString::number(counted);
    }
    v[mfPageNumber] = QString::number(Page().PageNumber);
    v[mfUnits] = b.GetUnitsShort();
    v[mfOverRange] = QString::number(b.GetCountOverRange());
    v[mfUnderRange] = QString::number(b.GetCountUnderRange());
    v[mfPerOverRange] = Percent1(b.GetPercentOverRange());
    v[mfPerUnderRange] = Percent1(b.GetPercentUnderRange());
    // The setting holds a fraction: 0.8 is shown as 80. The same goes for the next field.
    v[mf8020PercentOfLow] = FormatFixed(SettingReal("8020PercentOfLow") * 100, 0, UserDecimalPoint());
    v[mf8020PercentOfValuesBeforeFail] =
        FormatFixed(SettingReal("8020PercentOfValuesBeforeFail") * 100, 0, UserDecimalPoint());
    v[mf8020MultipleOfNominal] = QString::number(SettingInteger("8020MultipleOfNominal"));
    v[mfOffset] = WithUnits(b.FormatReading(b.Offset), b);
    v[mfBatchType] = BatchTypeName(b.BatchType);
    v[mfUnitsDescription] = b.GetUnitsCaption();
    v[mfBatchGroupName] = b.Name.isEmpty() ? NoValue() : b.Name;
    v[mfBatchColumnName] = b.Description;

    // With nothing counted these six fields keep the no-value text instead of showing statistics
    // of an empty set.
    if (counted > 0) {
        v[mfMeanAverage] = WithUnits(b.FormatStatistic(b.GetMean()), b);
        v[mfStandardDeviation] = WithUnits(b.FormatSpread(b.GetStdDev()), b);
        v[mfMax] = WithUnits(b.FormatReading(b.GetMax()), b);
        v[mfMin] = WithUnits(b.FormatReading(b.GetMin()), b);
        // Both ends are rounded before they are subtracted, not the difference afterwards. Rounded
        // to one decimal, 10.26 and 10.14 give 10.3 - 10.1 = 0.2, while their plain difference of
        // 0.12 would show as 0.1.
        const double range = b.RoundToResolution(b.ToDisplayUnitsDelta(b.GetMax())) -
                             b.RoundToResolution(b.ToDisplayUnitsDelta(b.GetMin()));
        v[mfRange] = WithUnits(FormatFixed(range, b.BatchResolution, UserDecimalPoint()), b);
        v[mfCoefficientOfVariation] = FormatFixed(b.GetCoefficientOfVariation(), 1, UserDecimalPoint());
    }

    // With Combine on, the note and tag fields become blank rather than "-", and the fields filled
    // after this return keep the no-value text.
    if (combine) {
        v[mfNote].clear();
        v[mfCustomTagNames].clear();
        v[mfCustomTagValues].clear();
        return;
    }

    v[mfNote] = b.Note;
    QStringList names, values;
    for (int i = 0; i < b.Tags.Count(); ++i) {
        names << b.Tags.GetItem(i)->Tag;
        values << b.Tags.GetItem(i)->Value;
    }
    // Both lists are joined in tag order with the same separator. LayoutLines later breaks at the
    // line feed and removes the carriage return.
    v[mfCustomTagNames] = names.join(QStringLiteral("\r\n"));
    v[mfCustomTagValues] = values.join(QStringLiteral("\r\n"));
    v[mfCreateDate] = DateTimeText(b.CreationDate);
    v[mfUpdateDate] = DateTimeText(b.UpdateDate);
    // A stored limit is shown only while its flag is set; otherwise its value, count and
    // percentage all stay at no value. The low limit follows the same rule.
    if (b.HighLimitApplied) {
        v[mfHighLimit] = WithUnits(b.FormatReading(b.HighLimit), b);
        v[mfAboveHighLimit] = QString::number(b.GetCountAboveHigh());
        v[mfPerAboveHighLimit] = Percent1(b.GetPercentAboveHigh());
    }
    if (b.LowLimitApplied) {
        v[mfLowLimit] = WithUnits(b.FormatReading(b.LowLimit), b);
        v[mfBelowLowLimit] = QString::number(b.GetCountBelowLow());
        v[mfPerBelowLowLimit] = Percent1(b.GetPercentBelowLow());
    }
    if (b.NominalApplied)
        v[mfNominal] = WithUnits(b.FormatReading(b.Nominal), b);

    try {
        int count = 0;
        const T8020Result rules = Check8020Rules(b, count);
        v[mf8020Rule] = RuleStatusText(rules.Overall);
        // The count is shown only when the limit rule gave a verdict. If the rule is not enabled
        // or not available, its status text takes the place of the number.
        v[mfNumberBelowReasonable] = rules.LimitStatus == RuleStatusNotEnabled ||
                                             rules.LimitStatus == RuleStatusNotAvailable
                                         ? RuleStatusText(rules.LimitStatus)
                                         : QString::number(count);
        v[mfMeanAboveNominal] = RuleStatusText(rules.MeanStatus);
        v[mfMaxBelowMultipleOfNominal] = RuleStatusText(rules.MultipleStatus);
    } catch (const Exception &e) {
        // A rule setting out of range: the four fields stay "-".
        qCWarning(lcReports) << "80/20 fields of" << Name() << "left empty:" << e.Message();
    }

    if (b.GaugeTypeID != QLatin1String("NO_GAUGE")) {
        v[mfGaugeMeasureType] = MeasureTypeCaption(b.MeasureType, b.CountedAverageCount);
        v[mfCalibrationMethod] = CalibrationMethodName(b.CalibrationMethod);
        v[mfProbeSerialNumber] = b.ProbeSerialNumber;
        v[mfProbeType] = b.ProbeType;
        v[mfProbeSubTypes] = b.GetProbeSubTypes();
        TGaugeTypeList &types = GaugeTypeList();
        // Held until the display name has been copied, since Find returns a pointer to an entry of
        // the shared list.
        std::lock_guard guard(types.LockObject());
        const TGaugeTypeItem *type = types.Find(b.GaugeTypeID);
        v[mfGaugeType] = type ? type->DisplayName : LoadResStringCached(MemoStrings::SMemoNoGaugeType);
    }
}

// Goes from bracket to bracket, trying the field tokens first and the report tags second, so a
// field wins over a tag of the same name. Needs FillFieldValues to have run for the current batch;
// otherwise the values are old or "-".
QString TPageItemMemo::ReplaceFields(const QString &text) const
{
    const TPage &page = Page();
    // In placeholder mode the tokens themselves are meant to be seen, so they are left in place.
    if (page.PlaceholderMode || !text.contains(u'['))
        return text;
    // On a page of another type than 1, recognized tokens are replaced by a notice instead of a
    // value.
    const bool inner = page.PageType() == 1;
    const QString notice = LoadResStringCached(MemoStrings::SMemoInnerPagesOnly);
    QStringList fieldTokens;
    for (int i = 0; i < MemoFieldCount; ++i)
        fieldTokens << MemoFieldToken(i);
    const TBatchTagList &tags = ReportTagList();

    // One pass: a value put in is never searched for tokens again, so a
    // note or tag value that holds tokens cannot make the text grow without
    // end.
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(u'[', from);
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        const QStringView rest = QStringView(text).mid(at);
        qsizetype used = 0;
        for (int i = 0; i < MemoFieldCount && !used; ++i) {
            if (rest.startsWith(fieldTokens.at(i))) {
                out += inner ? FieldValues[size_t(i)] : notice;
                used = fieldTokens.at(i).size();
            }
        }
        for (int i = 0; i < tags.Count() && !used; ++i) {
            const TBatchTagItem *tag = tags.GetItem(i);
            // The closing bracket is looked for at its expected place before the name is compared;
            // for a tag Site it must be at position 5, and [Site] uses up 6 characters. The length
            // test comes first so that at() stays inside the text. Upper and lower case must match
            // here, unlike in EvaluateName.
            if (rest.size() >= tag->Tag.size() + 2 && rest.at(tag->Tag.size() + 1) == u']' &&
                rest.mid(1, tag->Tag.size()) == tag->Tag) {
                out += inner ? tag->Value : notice;
                used = tag->Tag.size() + 2;
            }
        }
        // A bracket that starts no known token is ordinary text. Stepping over it by one character
        // keeps the next search from finding it again.
        if (!used) {
            out += u'[';
            used = 1;
        }
        from = at + used;
    }
    out += QStringView(text).mid(from);
    return out;
}

// ---- Calculations ----------------------------------------------------------

void TPageItemMemo::ReplaceCalculations(QString &text)
{
    FitColumns();
    // EvaluateName only raises these values, so they must start from 0 for each evaluation or
    // numbers from an earlier text would linger.
    std::fill(HighestReadings.begin(), HighestReadings.end(), 0);
    const bool placeholder = Page().PlaceholderMode;
    const QString calc = LoadResStringCached(MemoStrings::SMemoCalcPlaceholder);
    // Each calculation is the first "{" up to the first "}" when that comes
    // after it. Replacements hold no braces, so the search goes on after
    // each one and the whole text is read once.
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'{', from);
        const qsizetype close = text.indexOf(u'}', from);
        // A closing brace ahead of the next opening one ends the search, and the remaining text is
        // copied unchanged: in "a } b {R1}" nothing is calculated.
        if (open < 0 || close < 0 || open > close)
            break;
        out += QStringView(text).mid(from, open - from);
        if (placeholder) {
            out += calc;
        } else {
            const QString inner = text.mid(open + 1, close - open - 1);
            const qsizetype comma = inner.indexOf(u',');
            QString expression = inner;
            QString format;
            // The first comma separates the expression from the decimals: {R1,2} evaluates R1 with
            // the format "%.2f". Without a comma the batch's reading format applies, or three
            // decimals when there is no batch.
            if (comma >= 0) {
                expression = inner.left(comma);
                format = QStringLiteral("%.") + inner.mid(comma + 1) + u'f';
            } else {
                const TBatchItem *batch = GetBatch();
                format = batch ? batch->GetReadingFormat() : QStringLiteral("%.3f");
            }
            try {
                out += Calculate(expression, format);
            } catch (const std::exception &) {
                // A failing calculation shows as nothing.
            }
        }
        from = close + 1;
    }
    out += QStringView(text).mid(from);
    text = out;
}

QString TPageItemMemo::Calculate(const QString &expression, const QString &format)
{
    // The format is never handed to a printf function; only its number of decimals is taken out.
    // "%.2f" gives 2 and "%.f" gives 0, while other shapes or a number too large for an int throw.
    static const QRegularExpression fixed(QStringLiteral("^%\\.([0-9]*)f$"));
    const QRegularExpressionMatch m = fixed.match(format);
    int decimals = 0;
    if (!m.hasMatch() || (!m.capturedView(1).isEmpty() && !PageItemMemoImpl::ParseCount(m.capturedView(1), decimals)))
        throw EConvertError(LoadResStringCached(MemoStrings::SInvalidCalcFormat).arg(format));
    TFatExpression evaluator;
    evaluator.Text = expression;
    evaluator.OnEvaluate = [this](const QString &name, const std::vector<double> &args, double &value,
                                  bool &handled) { EvaluateName(name, args, value, handled); };
    return FormatFixed(evaluator.Value(), decimals, PageItemMemoImpl::UserDecimalPoint());
}

void TPageItemMemo::EvaluateName(const QString &fullName, const std::vector<double> &args, double &value,
                                 bool &handled)
{
    using namespace PageItemMemoImpl;
    using namespace MemoStrings;
    QString name = fullName;
    TBatchItem *batch = GetBatch();
    // The page counts batch columns from 1, the paging vectors from 0.
    int column = BatchColumnNumber() - 1;

    // NAME[k]: the page's k-th batch column.
    if (name.size() > 1) {
        const qsizetype open = name.lastIndexOf(u'[');
        const qsizetype close = name.lastIndexOf(u']');
        if (open >= 0 && close >= 0) {
            int k = -1;
            // Anything but plain digits between the brackets sets k to -1 and so ends in the
            // exception below, as does an index of 0.
            if (close <= open || !ParseCount(QStringView(name).mid(open + 1, close - open - 1), k))
                k = -1;
            TBatchList *list = Page().BatchList;
            // With FirstBatchIndex 3, BATCH_MAX[2] reads list item 3 + 2 - 1 = 4. For R5[2] the
            // offset of column 1 applies as well.
            const long long index = static_cast<long long>(Page().FirstBatchIndex) + k - 1;
            if (k < 1 || !list || index < 0 || index >= list->Count())
                throw Exception(LoadResStringCached(SInvalidBatchIndex));
            batch = list->GetItem(int(index));
            column = k - 1;
            name = name.left(open);
        }
    }
    const QString key = name.toUpper();

    if (!args.empty()) {
        const double x1 = args[0];
        // Asked for only by the range and limit functions, so that AVERAGE, SQRT and the like also
        // work in a memo without a batch.
        auto needBatch = [&]() -> TBatchItem & {
            if (!batch)
                throw Exception(LoadResStringCached(SNoBatchData));
            return *batch;
        };
        // (low, high, values...): how many values compare so with the bounds.
        auto countRange = [&](auto test) {
            TBatchItem &b = needBatch();
            if (args.size() < 2)
                throw Exception(LoadResStringCached(SMemoArgumentCount).arg(name));
            // Arguments arrive in display units and are converted before they are compared, so
            // bounds and values meet in the batch's own units.
            const double low = b.FromDisplayUnits(args[0]);
            const double high = b.FromDisplayUnits(args[1]);
            int n = 0;
            // The first two arguments are the bounds, so counting starts at the third.
            // BELOWRANGE(10, 20, 8, 12, 25) finds only 8 below 10 and gives 1; with nothing after
            // the bounds the result is 0.
            for (size_t i = 2; i < args.size(); ++i)
                n += test(b, b.FromDisplayUnits(args[i]), low, high) ? 1 : 0;
            return double(n);
        };
        auto countLimit = [&](bool above) {
            TBatchItem &b = needBatch();
            const bool applied = above ? b.HighLimitApplied : b.LowLimitApplied;
            // Without an applied limit no value can lie beyond it, so the count is 0. Asking for
            // the limit itself, as BATCH_HIGHLIMIT does, throws instead.
            if (!applied)
                return 0.0;
            // The stored limit is already in the batch's own units; only the arguments need
            // converting.
            const double limit = above ? b.HighLimit : b.LowLimit;
            int n = 0;
            for (double x : args) {
                const int cmp = b.CompareAtResolution(b.FromDisplayUnits(x), limit);
                n += (above ? cmp > 0 : cmp < 0) ? 1 : 0;
            }
            return double(n);
        };
        // Assumed for the whole chain and taken back in its last branch, so each new function
        // needs only its value.
        handled = true;
        if (key == QLatin1String("AVERAGE"))
            value = Mean(args);
        else if (key == QLatin1String("STDEV"))
            value = SampleStdDev(args);
        else if (key == QLatin1String("COEF"))
            value = args.size() < 2 ? 0 : 100 * SampleStdDev(args) / Mean(args);
        else if (key == QLatin1String("BELOWRANGE"))
            value = countRange([](TBatchItem &b, double v, double low, double) {
                return b.CompareAtResolution(v, low) < 0;
            });
        else if (key == QLatin1String("ABOVERANGE"))
            value = countRange([](TBatchItem &b, double v, double, double high) {
                return b.CompareAtResolution(v, high) > 0;
            });
        else if (key == QLatin1String("WITHINRANGE"))
            value = countRange([](TBatchItem &b, double v, double low, double high) {
                // Both bounds belong to the range: a value equal to one of them at the batch's
                // resolution counts as within, and neither as below nor as above.
                return b.CompareAtResolution(v, low) >= 0 && b.CompareAtResolution(v, high) <= 0;
            });
        else if (key == QLatin1String("ABOVELIMIT"))
            value = countLimit(true);
        else if (key == QLatin1String("BELOWLIMIT"))
            value = countLimit(false);
        else if (key == QLatin1String("MAX"))
            value = *std::max_element(args.begin(), args.end());
        else if (key == QLatin1String("MIN"))
            value = *std::min_element(args.begin(), args.end());
        else if (key == QLatin1String("ABS"))
            value = std::fabs(x1);
        else if (key == QLatin1String("SQRT"))
            value = std::sqrt(x1);
        else if (key == QLatin1String("EXP"))
            value = std::exp(x1);
        else if (key == QLatin1String("LN"))
            value = std::log(x1);
        else if (key == QLatin1String("LOG2"))
            value = std::log2(x1);
        else if (key == QLatin1String("LOG10"))
            value = std::log10(x1);
        else if (key == QLatin1String("COS"))
            value = std::cos(x1);
        else if (key == QLatin1String("SIN"))
            value = std::sin(x1);
        else if (key == QLatin1String("TAN"))
            value = std::tan(x1);
        else if (key == QLatin1String("SQR"))
            value = x1 * x1;
        else if (key == QLatin1String("TRUNC") || key == QLatin1String("INT"))
            value = std::trunc(x1);
        else if (key == QLatin1String("ROUND"))
            value = std::nearbyint(x1); // halves to even in the default rounding mode
        else if (key == QLatin1String("FRAC"))
            value = x1 - std::trunc(x1);
        else if (key == QLatin1String("LOGN")) {
            if (args.size() < 2)
                throw Exception(LoadResStringCached(SMemoArgumentCount).arg(name));
            // The first argument is the base: LOGN(2, 8) is ln 8 / ln 2 = 3.
            value = std::log(args[1]) / std::log(x1);
        } else
            handled = false;
        return;
    }

    // Report tags come first.
    const TBatchTagList &tags = ReportTagList();
    // Case is ignored, and a tag named like a statistic hides that statistic. A tag whose value is
    // not a number throws in TagNumber rather than falling through to the names below.
    for (int i = 0; i < tags.Count(); ++i) {
        if (tags.GetItem(i)->Tag.compare(name, Qt::CaseInsensitive) == 0) {
            value = TagNumber(tags.GetItem(i)->Value);
            handled = true;
            return;
        }
    }
    // Checked only after the tags, so calculations with report tags alone work without a batch.
    if (!batch)
        throw Exception(LoadResStringCached(SNoBatchData));
    TBatchItem &b = *batch;

    auto limit = [&](bool applied, double stored) {
        // Throwing keeps a stored but unapplied limit from entering a calculation as if it were in
        // force.
        if (!applied)
            throw Exception(LoadResStringCached(SLimitNotAvailable));
        return b.ToDisplayUnits(stored);
    };
    // Statistics of no readings would be the start values of the search.
    auto statistic = [&](double shown) {
        // The argument has already been computed by now; this test only decides whether it is
        // passed on.
        if (b.GetCount() == 0)
            throw Exception(LoadResStringCached(SNoBatchData));
        return shown;
    };
    handled = true;
    // BATCH_READINGS does not go through the statistic check, so an empty batch gives 0 there and
    // an exception for the others, such as BATCH_MAX.
    if (key == QLatin1String("BATCH_AVERAGE"))
        value = statistic(b.ToDisplayUnits(b.GetMean()));
    else if (key == QLatin1String("BATCH_MAX"))
        value = statistic(b.ToDisplayUnits(b.GetMax()));
    else if (key == QLatin1String("BATCH_MIN"))
        value = statistic(b.ToDisplayUnits(b.GetMin()));
    else if (key == QLatin1String("BATCH_STDEV"))
        value = statistic(b.ToDisplayUnitsDelta(b.GetStdDev()));
    else if (key == QLatin1String("BATCH_COEF"))
        value = statistic(b.GetCoefficientOfVariation());
    else if (key == QLatin1String("BATCH_READINGS"))
        value = b.GetCount();
    else if (key == QLatin1String("BATCH_HIGHLIMIT"))
        value = limit(b.HighLimitApplied, b.HighLimit);
    else if (key == QLatin1String("BATCH_NOMINAL"))
        value = limit(b.NominalApplied, b.Nominal);
    else if (key == QLatin1String("BATCH_LOWLIMIT"))
        value = limit(b.LowLimitApplied, b.LowLimit);
    else
        handled = false;
    if (handled)
        return;

    // R<n>: the n-th reading of this copy of the page; I<n>: its number.
    int n = 0;
    // The letter must be a capital and the rest digits only. Other names return here with handled
    // still false.
    if (name.size() < 2 || (name.front() != u'R' && name.front() != u'I') ||
        !ParseCount(QStringView(name).mid(1), n))
        return;
    FitColumns();
    // A column the page has no entry for reads from the first reading and
    // does not page.
    const bool paged = HasColumn(column);
    // Recorded before the reading is looked up, so a number past the end still counts. On a last
    // copy with too few readings R10 throws, yet the page advances by the full 10 and the offset
    // passes the batch's count.
    if (paged)
        HighestReadings[size_t(column)] = std::max(HighestReadings[size_t(column)], n);
    // With an offset of 10, R3 is counted reading 13, found at position 12 because RowOfCounted is
    // given a position counted from 0. I3 gives the number 13 itself. The sum is formed in 64 bits
    // and checked before it is narrowed.
    const long long number = static_cast<long long>(paged ? ReadingOffsets[size_t(column)] : 0) + n;
    const int row = number >= 1 && number <= INT_MAX ? b.RowOfCounted(true, int(number - 1)) : -1;
    if (row < 0)
        throw Exception(LoadResStringCached(SInvalidReadingIndex));
    value = name.front() == u'R' ? b.ToDisplayUnits(b.GetReading(row)) : double(number);
    handled = true;
}

// Compares two expressions and, depending on the result, replaces the colour, the text or both.
// Draw calls it after fields and calculations are replaced, so tokens or braces in the replacement
// text are shown as they stand.
void TPageItemMemo::ApplyExpression(int &color, QString &text)
{
    const QString source = Property(PageItemMemoImpl::KExpression).GetAsString();
    if (source.isEmpty())
        return;
    TSettings settings;
    // The pair \r\n comes first in the pattern, so it is taken as one line end and not as two with
    // an empty line between.
    settings.LoadFromStrings(source.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))));
    // A name missing from the stored lines reads as an empty text, 0 or false through the helpers
    // below. A missing comparison therefore means code 0, less than.
    auto item = [&settings](const char *name) -> const TSettingsItem * {
        const int i = settings.IndexOf(QString::fromLatin1(name));
        return i < 0 ? nullptr : settings.GetItem(i);
    };
    auto str = [&](const char *name) { const TSettingsItem *s = item(name); return s ? s->GetAsString() : QString(); };
    auto integer = [&](const char *name) { const TSettingsItem *s = item(name); return s ? s->GetAsInteger() : 0; };
    auto flag = [&](const char *name) { const TSettingsItem *s = item(name); return s && s->GetAsBoolean(); };

    double left = 0, right = 0;
    try {
        TFatExpression evaluator;
        evaluator.OnEvaluate = [this](const QString &name, const std::vector<double> &args, double &value,
                                      bool &handled) { EvaluateName(name, args, value, handled); };
        evaluator.Text = str("ExpressionLeft");
        left = evaluator.Value();
        evaluator.Text = str("ExpressionRight");
        right = evaluator.Value();
    } catch (const std::exception &) {
        return; // a failing condition changes nothing
    }
    bool result = false;
    // An unknown code leaves the result false, so the false colour and text apply if their flags
    // are set. Codes 2 and 5 compare the doubles exactly, so values that print alike can still be
    // unequal.
    switch (integer("ExpressionCompare")) {
    case 0: result = left < right; break;
    case 1: result = left > right; break;
    case 2: result = left == right; break;
    case 3: result = left <= right; break;
    case 4: result = left >= right; break;
    case 5: result = left != right; break;
    default: break;
    }
    if (flag("ChangeColor"))
        color = integer(result ? "ColorTrue" : "ColorFalse");
    if (flag("ChangeText"))
        text = str(result ? "TextTrue" : "TextFalse");
}

// ---- Layout and drawing ----------------------------------------------------

void TPageItemMemo::LayoutLines(const QString &text, const std::function<int(const QString &)> &textWidth, int width,
                                bool wordWrap)
{
    // Words keep their trailing blank, so joining them restores the spacing and the blank counts
    // towards the width. Widths come from the callback, which leaves this method independent of
    // fonts and painters.
    Lines.clear();
    QString line;
    long long lineWidth = 0;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = from;
        while (end < text.size() && text.at(end) != u' ' && text.at(end) != u'\n')
            ++end;
        const bool lineFeed = end < text.size() && text.at(end) == u'\n';
        if (end < text.size())
            ++end; // the blank or line feed belongs to the word
        QString word = text.mid(from, end - from);
        from = end;
        // Must come after lineFeed is noted, because it strips the line feed itself along with
        // carriage returns and tabs.
        word.removeIf([](QChar c) { return c.unicode() < 32; });
        const int w = textWidth(word);
        // The test for a filled line keeps a word wider than the item from leaving an empty line
        // before it; such a word simply overflows. At width 100, words of 60 and 50 add up to 110,
        // so the second starts a new line.
        if (wordWrap && lineWidth > 0 && lineWidth + w > width) {
            Lines << line;
            line.clear();
            lineWidth = 0;
        }
        line += word;
        // The line is added even when empty, so two line feeds in a row leave a blank line.
        if (lineFeed) {
            Lines << line;
            line.clear();
            lineWidth = 0;
        } else {
            lineWidth += w;
        }
    }
    // Only a remaining piece of text is added; a text that ends in a line feed gets no extra empty
    // line.
    if (!line.isEmpty())
        Lines << line;
}

void TPageItemMemo::Draw()
{
    TPageItem::Draw();
    if (Width() <= 0 || Height() <= 0)
        return;
    TPage &page = Page();
    QPainter *canvas = page.Canvas();
    if (!canvas)
        return;
    const TPixelRect r = page.MmRectToPixels(Left(), Top(), Width(), Height());
    QString text = Property(PageItemMemoImpl::KText).GetAsString();
    if (page.PlaceholderMode)
        text = TokensToDisplay(text);
    FillFieldValues();
    // Fields go first, so a token inside braces has become its value by the time the calculation
    // is evaluated. A bracket that matches no token, as in R1[2], is left for EvaluateName.
    text = ReplaceFields(text);
    ReplaceCalculations(text);

    // A point is 1/72 inch, so 8 points at 96 pixels per inch make about 10.67 pixels. The font
    // takes the whole part, 10, while g keeps its fraction as the distance between lines.
    const double g = Property(QStringLiteral("FontSize")).GetAsInteger() * page.PixelsPerInch() / 72.0;
    QFont font(Property(QStringLiteral("FontName")).GetAsString());
    // Qt requires a pixel size above zero, hence the lower bound of 1 for tiny sizes or
    // resolutions.
    font.setPixelSize(std::max(1, int(std::trunc(std::max(1.0, g)))));
    font.setBold(Property(QStringLiteral("Bold")).GetAsBoolean());
    font.setItalic(Property(QStringLiteral("Italic")).GetAsBoolean());
    font.setUnderline(Property(QStringLiteral("Underline")).GetAsBoolean());
    font.setStrikeOut(Property(QStringLiteral("Strikeout")).GetAsBoolean());
    int color = Property(QStringLiteral("FontColor")).GetAsColor();
    // Comes before the layout because the expression can replace the text whose lines are measured
    // next.
    ApplyExpression(color, text);

    const QFontMetrics metrics(font);
    LayoutLines(
        text, [&metrics](const QString &word) { return metrics.horizontalAdvance(word); }, r.Width(),
        Property(QStringLiteral("WordWrap")).GetAsBoolean());
    int blockWidth = 0;
    for (const QString &line : Lines)
        blockWidth = std::max(blockWidth, metrics.horizontalAdvance(line));
    const long long blockHeight = static_cast<long long>(metrics.height()) * Lines.size();
    const int alignment = Property(QStringLiteral("Alignment")).GetAsInteger();
    // The height is cut to half of INT_MAX, which leaves room for adding a position to it without
    // overflow.
    const TPixelRect b = PlaceRectInAnchor(alignment, r, blockWidth, int(std::min<long long>(blockHeight, INT_MAX / 2)));

    canvas->save();
    // Lines wider than the item, or reaching below it, are cut at its edge instead of running over
    // neighbouring items.
    canvas->setClipRect(r.ToQRect());
    canvas->setFont(font);
    canvas->setPen(ColorFromRef(color));
    canvas->setBrush(Qt::NoBrush);
    for (int k = 0; k < Lines.size(); ++k) {
        // Each position is rounded from k times g rather than summed up, so rounding errors do not
        // pile up. With g at 10.67 the lines start 0, 11, 21 and 32 pixels below the top.
        const int y = b.Top + RoundHalfAway(static_cast<long double>(k) * g);
        if (y > r.Bottom)
            break; // the rest lies below the item
        const QString &line = Lines.at(k);
        const int lineWidth = metrics.horizontalAdvance(line);
        int x = 0;
        // The three columns of the alignment grid are left, centre and right. Each line is placed
        // within the block, which is as wide as the longest line; a value outside 0 to 8 draws
        // nothing.
        switch (alignment) {
        case 0: case 3: case 6: x = b.Left; break;
        case 1: case 4: case 7: x = b.Left + b.Width() / 2 - lineWidth / 2; break;
        case 2: case 5: case 8: x = b.Right - lineWidth; break;
        default: continue;
        }
        // QPainter takes the y of the baseline, so the ascent is added to the top of the line.
        canvas->drawText(x, y + metrics.ascent(), line);
    }
    canvas->restore();
}
