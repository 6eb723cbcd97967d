// Value texts of the property editor: each kind shown and typed back, in
// both report units.
#include "core/text/UnitConversion.h"
#include "reports/designer/UnitPropertyText.h"
#include "reports/pages/UnitProperty.h"

#include <gtest/gtest.h>

namespace TestPropertyTextImpl {

// Sets the report unit for one scope and puts the former one back at the end, also when a check
// leaves the scope early. The unit is shared by the whole program, so a test that left it changed
// would affect later ones. Copying is forbidden because a copy would restore the unit a second
// time.
class TUnitGuard
{
public:
    explicit TUnitGuard(int unit) : FOld(ReportUnits()) { SetReportUnits(unit); }
    ~TUnitGuard() { SetReportUnits(FOld); }
    TUnitGuard(const TUnitGuard &) = delete;
    TUnitGuard &operator=(const TUnitGuard &) = delete;

private:
    int FOld;
};

} // namespace TestPropertyTextImpl

using TestPropertyTextImpl::TUnitGuard;

TEST(PropertyText, LengthsInTheReportUnit)
{
    // Stored values are in millimetres in either unit. Only the shown and the typed text follow
    // Unit.
    struct Case
    {
        int Unit;
        double Stored;
        const char *Shown;
        const char *Typed;
        double StoredAfter;
        const char *Caption;
    };
    // In inches 25.4 is shown as "1.00", and typing "2" stores 2 * 25.4 = 50.8. Millimetres are
    // shown without decimals, 12.5 as "13", yet a typed 7.5 is stored in full.
    const Case cases[] = {
        {0, 25.4, "25", "30", 30.0, "Left (mm)"},
        {1, 25.4, "1.00", "2", 50.8, "Left (in)"},
        {0, 12.5, "13", "7.5", 7.5, "Left (mm)"},
    };
    for (const Case &c : cases) {
        TUnitGuard unit(c.Unit);
        TPropertyList list;
        TProperty *p = list.Add(QStringLiteral("Left"), pkLength, c.Stored);
        p->SetCaption(QStringLiteral("Left"));
        EXPECT_EQ(PropertyValueText(*p), QString::fromLatin1(c.Shown));
        EXPECT_EQ(PropertyCaptionText(*p), QString::fromLatin1(c.Caption));
        SetPropertyValueText(*p, QString::fromLatin1(c.Typed));
        EXPECT_DOUBLE_EQ(p->GetAsFloat(), c.StoredAfter);
        // Text that is no number raises an error, and the value typed before it must remain.
        EXPECT_THROW(SetPropertyValueText(*p, QStringLiteral("wide")), EConvertError);
        EXPECT_DOUBLE_EQ(p->GetAsFloat(), c.StoredAfter);
    }
    // Long lengths are shown in feet instead of inches: 3048 / 304.8 gives "10.00".
    TUnitGuard unit(1);
    TPropertyList list;
    TProperty *p = list.Add(QStringLiteral("Run"), pkLongLength, 3048.0);
    p->SetCaption(QStringLiteral("Run"));
    EXPECT_EQ(PropertyValueText(*p), QStringLiteral("10.00"));
    EXPECT_EQ(PropertyCaptionText(*p), QStringLiteral("Run (ft)"));
}

TEST(PropertyText, EveryKindShownAndTypedBack)
{
    // For a refused text, After repeats the old value, since a refusal must not change the
    // property.
    struct Case
    {
        TPropertyKind Kind;
        QVariant Value;
        QString Shown;
        QString Typed;  // empty: not typed
        QVariant After; // read back as the kind's getter gives it
        QString Error;  // the refusal of Typed, if any
    };
    const QStringList options{QStringLiteral("Top Left"), QStringLiteral("Top Middle"), QStringLiteral("Bottom Right")};
    // Colours hold red in the lowest byte, so clRed is 0x0000FF and "clblue" gives 0xFF0000.
    // Anchors add up Left 1, Top 2, Right 4 and Bottom 8, so "[left,right]" is 5. Colour, list and
    // anchor names are found in any case, while brush styles need the exact spelling. List entries
    // must match in full: "Middle" does not find "Top Middle". Text typed for a picture or an
    // expression is ignored without an error.
    const Case cases[] = {
        {pkInteger, 7, "7", "-12", -12, ""},
        {pkInteger, 7, "7", "1.5", 7, "'1.5' is not a valid integer value"},
        {pkBoolean, true, "True", "false", false, ""},
        {pkBoolean, false, "False", "TRUE", true, ""},
        {pkBoolean, true, "True", "yes", true, "Invalid boolean value 'yes'"},
        {pkString, QStringLiteral("Memo"), "Memo", "Other", QStringLiteral("Other"), ""},
        {pkList, 1, "Top Middle", "bottom right", 2, ""},
        {pkList, 1, "Top Middle", "Middle", 1, "Invalid property value"},
        {pkColor, 0x0000FF, "clRed", "clblue", 0xFF0000, ""},
        {pkColor, 0x123456, "$00123456", "$00ABCDEF", 0xABCDEF, ""},
        {pkColor, 0x0000FF, "clRed", "255", 255, ""},
        {pkColor, 0x0000FF, "clRed", "reddish", 0x0000FF, "'reddish' is not a valid integer value"},
        {pkColor, 0x1FFFFFFF, "clNone", "", 0x1FFFFFFF, ""},
        {pkBrushStyle, QVariant::fromValue<uchar>(4), "bsFDiagonal", "bsClear", 1, ""},
        {pkBrushStyle, QVariant::fromValue<uchar>(4), "bsFDiagonal", "bsclear", 4, "Invalid brush style 'bsclear'"},
        {pkPenStyle, QVariant::fromValue<uchar>(5), "psClear", "psDashDot", 3, ""},
        {pkPenStyle, QVariant::fromValue<uchar>(5), "psClear", "dash", 5, "Invalid pen style 'dash'"},
        {pkAnchors, 3, "[Left,Top]", "[left,right]", 5, ""},
        {pkAnchors, 15, "[Left,Top,Right,Bottom]", "[]", 0, ""},
        {pkAnchors, 3, "[Left,Top]", "Left", 3, "Invalid property value"},
        {pkGraphic, QString(), "(None)", "typed", QString(), ""},
        {pkExpression, QStringLiteral("[Mean] > 1"), "", "ignored", QStringLiteral("[Mean] > 1"), ""},
        {pkFontName, QStringLiteral("Arial"), "Arial", "Courier New", QStringLiteral("Courier New"), ""},
        {pkMemoText, QStringLiteral("a\r\nb"), "a\r\nb", "c", QStringLiteral("c"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.Shown + u" <- " + c.Typed).toStdString());
        TPropertyList list;
        TProperty *p = list.Add(QStringLiteral("P"), c.Kind, c.Value, c.Kind == pkList ? options : QStringList());
        EXPECT_EQ(PropertyValueText(*p), c.Shown);
        if (c.Typed.isEmpty())
            continue;
        try {
            SetPropertyValueText(*p, c.Typed);
            // Reaching this line means the text was accepted, which is wrong if the row expects an
            // error. An unexpected refusal fails in the handler instead, where its message is
            // compared with an empty text.
            EXPECT_TRUE(c.Error.isEmpty()) << "accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.Error);
        }
        // The type of After selects the getter. Styles, colours, anchors and list positions are
        // all compared as integers.
        if (c.After.typeId() == QMetaType::QString) {
            EXPECT_EQ(p->GetAsString(), c.After.toString());
        } else if (c.After.typeId() == QMetaType::Bool) {
            EXPECT_EQ(p->GetAsBoolean(), c.After.toBool());
        } else {
            EXPECT_EQ(p->GetAsInteger(), c.After.toInt());
        }
    }
}

TEST(PropertyText, TablesOfNames)
{
    // The position in the table is the anchor value itself, so entry 12 is Right 4 plus Bottom 8.
    const QStringList anchors = AnchorTexts();
    ASSERT_EQ(anchors.size(), 16);
    EXPECT_EQ(anchors.at(0), QStringLiteral("[]"));
    EXPECT_EQ(anchors.at(1), QStringLiteral("[Left]"));
    EXPECT_EQ(anchors.at(2), QStringLiteral("[Top]"));
    EXPECT_EQ(anchors.at(12), QStringLiteral("[Right,Bottom]"));
    EXPECT_EQ(PenStyleNames().size(), 7);
    EXPECT_EQ(BrushStyleNames().size(), 8);
    for (const QString &name : BasicColorNames())
        EXPECT_EQ(ColorToText(ColorFromText(name)), name);
    // The cast makes this a negative integer, and it must still be found under its name.
    EXPECT_EQ(ColorToText(int(0xFF00000F)), QStringLiteral("clBtnFace"));
}
