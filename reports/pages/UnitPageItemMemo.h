#pragma once
// The text item of report pages. Its text may name batch fields
// ("[MeanAverage]"), report tags ("[DUCTLIMIT]") and calculations between
// braces ("{BATCH_AVERAGE,2}", "{R1}"); when the page is drawn with values
// they are replaced by the values of the item's batch. A condition (the
// "Expression" property) may change the text colour or replace the text.
// Reading names R<n> and I<n> page through long batches: the layout repeats
// the page until every counted reading has been shown.
//
// Everything that reaches the evaluator (memo texts, batch notes and
// titles, report tag values) is evaluated by TFatExpression alone, which
// only does arithmetic and asks EvaluateName for names.
#include "platform/UnitResString.h"
#include "reports/pages/UnitMemoFields.h"
#include "reports/pages/UnitPageItem.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QFontMetrics;
class TBatchItem;

namespace MemoStrings {
inline constexpr TResStringRec SMemoPrefix{30570, "SMemoPrefix", "Memo"};
inline constexpr TResStringRec SMemoNoValue{30571, "SMemoNoValue", "-"};
inline constexpr TResStringRec SMemoInnerPagesOnly{
    30572, "SMemoInnerPagesOnly", "Data values only available on inner pages"};
inline constexpr TResStringRec SMemoCalcPlaceholder{30573, "SMemoCalcPlaceholder", "[CALC]"};
inline constexpr TResStringRec SMemoAveragedFrom{30574, "SMemoAveragedFrom", "%d averaged from %d"};
inline constexpr TResStringRec SMemoNoGaugeType{30575, "SMemoNoGaugeType", "None"};
inline constexpr TResStringRec SInvalidBatchIndex{30576, "SInvalidBatchIndex", "Invalid Batch Index"};
inline constexpr TResStringRec SNoBatchData{30577, "SNoBatchData", "No batch data"};
inline constexpr TResStringRec SLimitNotAvailable{30578, "SLimitNotAvailable", "Limit not available"};
inline constexpr TResStringRec SInvalidReadingIndex{30579, "SInvalidReadingIndex", "Invalid Reading Index"};
inline constexpr TResStringRec SInvalidCalcFormat{30580, "SInvalidCalcFormat", "Invalid format '%1'"};
inline constexpr TResStringRec SMemoArgumentCount{30581, "SMemoArgumentCount", "Too few arguments for %1"};
} // namespace MemoStrings

// The values of the memo fields for the batch a memo last drew, each "-"
// until then. Made on first use: the many memos of a page that are loaded,
// copied or laid out but never drawn with values cost nothing for them.
class TMemoFieldValues
{
public:
    QString &operator[](std::size_t field) { return Values()[field]; }
    const QString &operator[](std::size_t field) const;
    void fill(const QString &value) { Values().fill(value); }

private:
    std::array<QString, MemoFieldCount> &Values();
    std::unique_ptr<std::array<QString, MemoFieldCount>> FValues;
};

class TPageItemMemo : public TPageItem
{
public:
    // Columns of one page beyond this count read without paging.
    static constexpr int MaxPagedColumns = 1024;

    explicit TPageItemMemo(TPage &page);
    ~TPageItemMemo() override;
    QString ClassName() const override { return QStringLiteral("TPageItemMemo"); }

    void Assign(const TPersistent &source) override;
    void Draw() override;
    void ResetPages() override;
    void CompletePage() override;

    // Evaluates the calculations of the text once (the first call) and
    // returns the highest reading number asked of that column.
    int GetHighestReading(int column);
    // Readings of that column shown on earlier copies of the page; 0 for a
    // column the page does not page through.
    int GetReadingOffset(int column) const;

    // ---- The steps of drawing, open to tests ----
    // Every FieldValues entry "-", then the batch's values (when it has one).
    void FillFieldValues();
    // Field tokens, then report tag tokens, replaced by value, by the
    // inner-page notice or (placeholder mode) not at all. Inserted values
    // are not searched for tokens again.
    QString ReplaceFields(const QString &text) const;
    // Every "{expression[,decimals]}" replaced by its value, "[CALC]" in
    // placeholder mode, or nothing when it fails.
    void ReplaceCalculations(QString &text);
    // One evaluation formatted with "%.<n>f"; raises on any failure.
    QString Calculate(const QString &expression, const QString &format);
    // The evaluator's handler of names.
    void EvaluateName(const QString &name, const std::vector<double> &args, double &value, bool &handled);
    // The condition of the "Expression" property; a failing evaluation
    // changes nothing.
    void ApplyExpression(int &color, QString &text);
    // Words into Lines (widths by textWidth, wrapping at width).
    void LayoutLines(const QString &text, const std::function<int(const QString &)> &textWidth, int width,
                     bool wordWrap);

    QStringList Lines;
    bool Evaluated = false;
    std::vector<int> ReadingOffsets;
    std::vector<int> HighestReadings;
    TMemoFieldValues FieldValues;

private:
    // Both arrays as long as the page's current column count (new columns
    // zero), so a column count changed since creation never reads past them.
    void FitColumns();
    int PageColumns() const;
    bool HasColumn(int column) const { return column >= 0 && column < int(ReadingOffsets.size()); }
    // The highest reading asked of each column by any memo of the page.
    std::vector<int> HighestOnPage(int columns);
};
