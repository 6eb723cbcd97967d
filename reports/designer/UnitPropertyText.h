#pragma once
// The texts the property editor shows for each property kind, and how a
// typed text becomes a value again. Lengths are shown in the report unit and
// stored in millimetres; styles and colours by their names.
#include "platform/UnitException.h"
#include "platform/UnitResString.h"
#include "reports/pages/UnitEditorTexts.h"

#include <QString>
#include <QStringList>

class TProperty;

inline constexpr TResStringRec SInvalidBooleanValue{30300, "SInvalidBooleanValue", "Invalid boolean value '%1'"};
inline constexpr TResStringRec SInvalidPropertyValue{30301, "SInvalidPropertyValue", "Invalid property value"};
inline constexpr TResStringRec SInvalidBrushStyle{30302, "SInvalidBrushStyle", "Invalid brush style '%1'"};
inline constexpr TResStringRec SInvalidPenStyle{30303, "SInvalidPenStyle", "Invalid pen style '%1'"};
inline constexpr TResStringRec SPropInvalidFloat{30304, "SPropInvalidFloat", "'%1' is not a valid floating point value"};
inline constexpr TResStringRec SPropInvalidInteger{30305, "SPropInvalidInteger", "'%1' is not a valid integer value"};
inline constexpr TResStringRec STrueText{30306, "STrueText", "True"};
inline constexpr TResStringRec SFalseText{30307, "SFalseText", "False"};
inline constexpr TResStringRec SGraphicNone{30308, "SGraphicNone", "(None)"};
inline constexpr TResStringRec SGraphicPresent{30309, "SGraphicPresent", "(Graphic)"};
// The anchor sides, named as the anchor editor names them.
using EditorTexts::SAnchorLeft;
using EditorTexts::SAnchorTop;
using EditorTexts::SAnchorRight;
using EditorTexts::SAnchorBottom;

QString BooleanText(bool value);
// "True"/"False" in any letter case; raises "Invalid boolean value '%1'".
bool BooleanFromText(const QString &text);
// Index = style; localisable, so translations change only what is shown.
QStringList PenStyleNames();
QStringList BrushStyleNames();
// Exact names; raise "Invalid pen style '%1'" / "Invalid brush style '%1'".
int PenStyleFromName(const QString &name);
int BrushStyleFromName(const QString &name);
// "[Left,Top]" and so on for the 16 anchor sets, index = bit set.
QStringList AnchorTexts();
// Colour names as the Windows program shows them ("clRed"), else "$" and
// eight hexadecimal digits; the reverse takes a name, "$hex" or a decimal.
QString ColorToText(int color);
int ColorFromText(const QString &text);
// The sixteen basic colours offered in the drop-down list.
QStringList BasicColorNames();

// Memo text is shown with its field tokens in display form; the memo unit
// installs the two conversions (without it the text is shown as stored).
using TMemoTextConverter = QString (*)(const QString &);
void SetMemoTextConverters(TMemoTextConverter toDisplay, TMemoTextConverter toTokens);

// The value cell text of a property, by kind.
QString PropertyValueText(const TProperty &property);
// Stores a typed text by kind through the property's setters (its
// validation may refuse it). Raises the messages above; kinds edited only
// through their dialogs (pictures, expressions) ignore the text.
void SetPropertyValueText(TProperty &property, const QString &text);
// The caption cell: lengths carry their unit ("Left (mm)").
QString PropertyCaptionText(const TProperty &property);
