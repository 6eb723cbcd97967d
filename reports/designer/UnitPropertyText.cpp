/*
 * Converts property values to the text of the editor's cells and back, with a switch on the
 * property's kind in each direction. Writing parses the text first and calls the setter last, so a
 * text that fails to parse throws EConvertError and leaves the property as it was. Styles,
 * booleans and anchor sets are matched against the localised texts, so a text must be read back
 * under the language that produced it. The memo converters are the one piece of shared state that
 * changes at run time.
 */
#include "reports/designer/UnitPropertyText.h"

#include "core/text/UnitConversion.h"
#include "core/text/UnitPerformance.h"
#include "reports/pages/UnitProperty.h"

#include <QLocale>
#include <array>
#include <cmath>

namespace PropertyTextImpl {

// These records carry no style value: the value is the position in the lists built by
// PenStyleNames and BrushStyleNames.
inline constexpr TResStringRec SPsSolid{30320, "SPsSolid", "psSolid"};
inline constexpr TResStringRec SPsDash{30321, "SPsDash", "psDash"};
inline constexpr TResStringRec SPsDot{30322, "SPsDot", "psDot"};
inline constexpr TResStringRec SPsDashDot{30323, "SPsDashDot", "psDashDot"};
inline constexpr TResStringRec SPsDashDotDot{30324, "SPsDashDotDot", "psDashDotDot"};
inline constexpr TResStringRec SPsClear{30325, "SPsClear", "psClear"};
inline constexpr TResStringRec SPsInsideFrame{30326, "SPsInsideFrame", "psInsideFrame"};
inline constexpr TResStringRec SBsSolid{30330, "SBsSolid", "bsSolid"};
inline constexpr TResStringRec SBsClear{30331, "SBsClear", "bsClear"};
inline constexpr TResStringRec SBsHorizontal{30332, "SBsHorizontal", "bsHorizontal"};
inline constexpr TResStringRec SBsVertical{30333, "SBsVertical", "bsVertical"};
inline constexpr TResStringRec SBsFDiagonal{30334, "SBsFDiagonal", "bsFDiagonal"};
inline constexpr TResStringRec SBsBDiagonal{30335, "SBsBDiagonal", "bsBDiagonal"};
inline constexpr TResStringRec SBsCross{30336, "SBsCross", "bsCross"};
inline constexpr TResStringRec SBsDiagCross{30337, "SBsDiagCross", "bsDiagCross"};

// Values keep red in the low byte, so clRed is 0x0000FF and clBlue is 0xFF0000.
struct TColorName
{
    int Value;
    const char *Name;
};
// The Windows program's colour names; system colours carry the high byte 0xFF.
constexpr std::array<TColorName, 46> ColorNames{{
    {0x000000, "clBlack"},      {0x000080, "clMaroon"},    {0x008000, "clGreen"},
    {0x008080, "clOlive"},      {0x800000, "clNavy"},      {0x800080, "clPurple"},
    {0x808000, "clTeal"},       {0x808080, "clGray"},      {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},        {0x00FF00, "clLime"},      {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},       {0xFF00FF, "clFuchsia"},   {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},      {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},      {0xA4A0A0, "clMedGray"},
    {int(0xFF000000), "clScrollBar"},       {int(0xFF000001), "clBackground"},
    {int(0xFF000002), "clActiveCaption"},   {int(0xFF000003), "clInactiveCaption"},
    {int(0xFF000004), "clMenu"},            {int(0xFF000005), "clWindow"},
    {int(0xFF000006), "clWindowFrame"},     {int(0xFF000007), "clMenuText"},
    {int(0xFF000008), "clWindowText"},      {int(0xFF000009), "clCaptionText"},
    {int(0xFF00000A), "clActiveBorder"},    {int(0xFF00000B), "clInactiveBorder"},
    {int(0xFF00000C), "clAppWorkSpace"},    {int(0xFF00000D), "clHighlight"},
    {int(0xFF00000E), "clHighlightText"},   {int(0xFF00000F), "clBtnFace"},
    {int(0xFF000010), "clBtnShadow"},       {int(0xFF000011), "clGrayText"},
    {int(0xFF000012), "clBtnText"},         {int(0xFF000013), "clInactiveCaptionText"},
    {int(0xFF000014), "clBtnHighlight"},    {int(0xFF000015), "cl3DDkShadow"},
    {int(0xFF000016), "cl3DLight"},         {int(0xFF000017), "clInfoText"},
    {int(0xFF000018), "clInfoBk"},          {0x1FFFFFFF, "clNone"},
}};

// Both stay null until SetMemoTextConverters runs, so the pointer is tested before each call.
TMemoTextConverter MemoToDisplay = nullptr;
TMemoTextConverter MemoToTokens = nullptr;

// Numbers as typed: the user's decimal separator, then ".".
double ParseFloat(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // The user's locale goes first, so a text that is valid in both notations takes the user's
    // meaning; the C locale is tried only after a failure.
    double v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    // Qt accepts words such as "inf" and "nan" as numbers, so a successful parse does not yet
    // prove a finite value.
    if (!ok || !std::isfinite(v))
        throw EConvertError(LoadResStringCached(SPropInvalidFloat).arg(text));
    return v;
}

int ParseInt(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    int v = 0;
    // Hexadecimal goes through unsigned, because $FF00000F exceeds the signed range and toInt
    // would refuse it; the cast then gives the same negative int that ColorNames holds.
    if (t.startsWith(u'$'))
        v = static_cast<int>(t.mid(1).toUInt(&ok, 16));
    else
        v = t.toInt(&ok);
    if (!ok)
        throw EConvertError(LoadResStringCached(SPropInvalidInteger).arg(text));
    return v;
}

// Returns the first match, so of two entries that differ only in letter case the later one cannot
// be reached by text; -1 means no match.
int IndexOfNoCase(const QStringList &list, const QString &text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace PropertyTextImpl

QString BooleanText(bool value) { return LoadResStringCached(value ? STrueText : SFalseText); }

// Blanks around the text are not trimmed, so " True" throws.
bool BooleanFromText(const QString &text)
{
    if (text.compare(BooleanText(true), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(BooleanText(false), Qt::CaseInsensitive) == 0)
        return false;
    throw EConvertError(LoadResStringCached(SInvalidBooleanValue).arg(text));
}

// The order of this list defines the style numbers: moving or inserting a record would make
// existing numbers show and parse as another style.
QStringList PenStyleNames()
{
    using namespace PropertyTextImpl;
    QStringList names;
    for (const TResStringRec *r : {&SPsSolid, &SPsDash, &SPsDot, &SPsDashDot, &SPsDashDotDot, &SPsClear, &SPsInsideFrame})
        names << LoadResStringCached(*r);
    return names;
}

QStringList BrushStyleNames()
{
    using namespace PropertyTextImpl;
    QStringList names;
    for (const TResStringRec *r : {&SBsSolid, &SBsClear, &SBsHorizontal, &SBsVertical, &SBsFDiagonal, &SBsBDiagonal,
                                   &SBsCross, &SBsDiagCross})
        names << LoadResStringCached(*r);
    return names;
}

// Matching is exact in letter case and blanks, unlike the list and anchor kinds, so "PSSOLID"
// throws.
int PenStyleFromName(const QString &name)
{
    const int i = PenStyleNames().indexOf(name);
    if (i < 0)
        throw EConvertError(LoadResStringCached(SInvalidPenStyle).arg(name));
    return i;
}

int BrushStyleFromName(const QString &name)
{
    const int i = BrushStyleNames().indexOf(name);
    if (i < 0)
        throw EConvertError(LoadResStringCached(SInvalidBrushStyle).arg(name));
    return i;
}

QStringList AnchorTexts()
{
    const QString names[4] = {LoadResStringCached(SAnchorLeft), LoadResStringCached(SAnchorTop),
                              LoadResStringCached(SAnchorRight), LoadResStringCached(SAnchorBottom)};
    QStringList texts;
    // Bits 0 to 3 stand for left, top, right and bottom: set 5 (1 + 4) gives "[Left,Right]" and
    // set 0 gives "[]". Sides come in bit order, so a typed "[Right,Left]" matches no entry.
    for (int set = 0; set < 16; ++set) {
        QStringList parts;
        for (int bit = 0; bit < 4; ++bit)
            if (set & (1 << bit))
                parts << names[bit];
        texts << u'[' + parts.join(u',') + u']';
    }
    return texts;
}

QString ColorToText(int color)
{
    for (const auto &c : PropertyTextImpl::ColorNames)
        if (c.Value == color)
            return QString::fromLatin1(c.Name);
    // 0x123456 has no name and becomes "$00123456". The padding to eight digits covers all 32
    // bits, and ParseInt reads this form back.
    return QStringLiteral("$%1").arg(static_cast<unsigned>(color), 8, 16, QLatin1Char('0')).toUpper();
}

// Names are tried first, and a text that matches none must parse as a number: "255" gives the
// value of clRed, while a misspelt name throws the invalid integer message.
int ColorFromText(const QString &text)
{
    for (const auto &c : PropertyTextImpl::ColorNames)
        if (text.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0)
            return c.Value;
    return PropertyTextImpl::ParseInt(text);
}

// Each entry also stands in ColorNames, which lets ColorFromText accept any choice from the list;
// a name added here needs an entry there.
QStringList BasicColorNames()
{
    return {"clAqua", "clBlack", "clBlue", "clFuchsia", "clGray", "clGreen", "clLime", "clMaroon",
            "clNavy", "clOlive", "clPurple", "clRed", "clSilver", "clTeal", "clWhite", "clYellow"};
}

void SetMemoTextConverters(TMemoTextConverter toDisplay, TMemoTextConverter toTokens)
{
    PropertyTextImpl::MemoToDisplay = toDisplay;
    PropertyTextImpl::MemoToTokens = toTokens;
}

QString PropertyValueText(const TProperty &p)
{
    switch (p.Kind()) {
    case pkLength: return FormatReportLength(p.GetAsFloat());
    case pkLongLength: return FormatReportLargeLength(p.GetAsFloat());
    case pkInteger: return QString::number(p.GetAsInteger());
    case pkBoolean: return BooleanText(p.GetAsBoolean());
    case pkString:
    case pkFontName: return p.GetAsString();
    // value() returns an empty string for an index outside the list, so an unknown number shows as
    // a blank cell instead of reading out of range. The style and anchor cases rely on the same
    // behaviour.
    case pkList: return p.Options().value(p.GetAsInteger());
    case pkColor: return ColorToText(p.GetAsColor());
    case pkBrushStyle: return BrushStyleNames().value(p.GetAsBrushStyle());
    case pkPenStyle: return PenStyleNames().value(p.GetAsPenStyle());
    case pkGraphic:
        // IsEmpty is tested first, so the string is fetched only when the property is not empty.
        return LoadResStringCached(p.IsEmpty() || p.GetAsString().isEmpty() ? SGraphicNone : SGraphicPresent);
    case pkMemoText: {
        const QString text = p.GetAsString();
        return PropertyTextImpl::MemoToDisplay ? PropertyTextImpl::MemoToDisplay(text) : text;
    }
    case pkExpression: return QString();
    case pkAnchors: return AnchorTexts().value(p.GetAsInteger());
    }
    return QString();
}

void SetPropertyValueText(TProperty &p, const QString &text)
{
    using namespace PropertyTextImpl;
    switch (p.Kind()) {
    case pkLength: p.SetAsFloat(ReportUnitsToMm(ParseFloat(text))); break;
    case pkLongLength: p.SetAsFloat(ReportLargeUnitsToMm(ParseFloat(text))); break;
    case pkInteger: p.SetAsInteger(ParseInt(text)); break;
    case pkBoolean: p.SetAsBoolean(BooleanFromText(text)); break;
    case pkString:
    case pkFontName: p.SetAsString(text); break;
    case pkList: {
        // The text is stored as its position in the options, the same number PropertyValueText
        // looks up again.
        const int i = IndexOfNoCase(p.Options(), text);
        if (i < 0)
            throw EConvertError(LoadResStringCached(SInvalidPropertyValue));
        p.SetAsInteger(i);
        break;
    }
    case pkColor: p.SetAsColor(ColorFromText(text)); break;
    // The cast loses nothing, since the name lists give indexes of at most 7 for brushes and 6 for
    // pens.
    case pkBrushStyle: p.SetAsBrushStyle(static_cast<std::uint8_t>(BrushStyleFromName(text))); break;
    case pkPenStyle: p.SetAsPenStyle(static_cast<std::uint8_t>(PenStyleFromName(text))); break;
    case pkGraphic:
    case pkExpression: break;
    // Without a converter the typed text is stored unchanged, mirroring the display side.
    case pkMemoText: p.SetAsString(MemoToTokens ? MemoToTokens(text) : text); break;
    case pkAnchors: {
        const int i = IndexOfNoCase(AnchorTexts(), text);
        if (i < 0)
            throw EConvertError(LoadResStringCached(SInvalidPropertyValue));
        p.SetAsInteger(i);
        break;
    }
    }
}

QString PropertyCaptionText(const TProperty &p)
{
    // Both arguments go in through one arg call, so a caption that itself contains "%2" is not
    // substituted a second time.
    if (p.Kind() == pkLength)
        return QStringLiteral("%1 (%2)").arg(p.Caption(), ReportUnitName());
    if (p.Kind() == pkLongLength)
        return QStringLiteral("%1 (%2)").arg(p.Caption(), ReportLargeUnitName());
    return p.Caption();
}
