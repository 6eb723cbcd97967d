/*
 * Builds a combo box in which each colour item carries its value as item data, while the last item
 * carries none and asks OnPickOther for a colour instead. FOtherIndex follows that last item as
 * others are inserted or removed in front of it. FLast keeps the last real colour, so Selected()
 * has an answer while the last item is current. SetSelected() gives an unlisted colour its own
 * item at index 0.
 */
#include "app/dialogs/UnitColorBox.h"

#include "app/dialogs/UnitPreferencesTexts.h"
#include "platform/UnitResString.h"

#include <QPainter>
#include <QPixmap>

namespace ColorBoxImpl {

// Names of the standard colours, in the order the list shows them.
inline constexpr TResStringRec SColorBlack{45120, "SColorBlack", "Black"};
inline constexpr TResStringRec SColorMaroon{45121, "SColorMaroon", "Maroon"};
inline constexpr TResStringRec SColorGreen{45122, "SColorGreen", "Green"};
inline constexpr TResStringRec SColorOlive{45123, "SColorOlive", "Olive"};
inline constexpr TResStringRec SColorNavy{45124, "SColorNavy", "Navy"};
inline constexpr TResStringRec SColorPurple{45125, "SColorPurple", "Purple"};
inline constexpr TResStringRec SColorTeal{45126, "SColorTeal", "Teal"};
inline constexpr TResStringRec SColorGray{45127, "SColorGray", "Gray"};
inline constexpr TResStringRec SColorSilver{45128, "SColorSilver", "Silver"};
inline constexpr TResStringRec SColorRed{45129, "SColorRed", "Red"};
inline constexpr TResStringRec SColorLime{45130, "SColorLime", "Lime"};
inline constexpr TResStringRec SColorYellow{45131, "SColorYellow", "Yellow"};
inline constexpr TResStringRec SColorBlue{45132, "SColorBlue", "Blue"};
inline constexpr TResStringRec SColorFuchsia{45133, "SColorFuchsia", "Fuchsia"};
inline constexpr TResStringRec SColorAqua{45134, "SColorAqua", "Aqua"};
inline constexpr TResStringRec SColorWhite{45135, "SColorWhite", "White"};

using TColor = std::int32_t;

// Stored colours are 0x00BBGGRR.
QColor ToQColor(TColor c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
TColor FromQColor(const QColor &c)
{
    // The alpha of the QColor is dropped, as the stored form has no place for it.
    return TColor((c.blue() << 16) | (c.green() << 8) | c.red());
}

struct TNamedColor
{
    TColor Color;
    const TResStringRec *Name;
};
const TNamedColor StandardColors[] = {
    {0x000000, &SColorBlack}, {0x000080, &SColorMaroon}, {0x008000, &SColorGreen},   {0x008080, &SColorOlive},
    {0x800000, &SColorNavy},  {0x800080, &SColorPurple}, {0x808000, &SColorTeal},    {0x808080, &SColorGray},
    {0xC0C0C0, &SColorSilver}, {0x0000FF, &SColorRed},   {0x00FF00, &SColorLime},    {0x00FFFF, &SColorYellow},
    {0xFF0000, &SColorBlue},  {0xFF00FF, &SColorFuchsia}, {0xFFFF00, &SColorAqua},   {0xFFFFFF, &SColorWhite},
};

QIcon Swatch(TColor color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(ToQColor(color));
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    // A one-pixel pen reaches one pixel past the given width and height, so 15 by 11 frames the
    // whole 16 by 12 pixmap.
    p.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

// The digits follow the stored order of blue, green, red, so pure red (0x0000FF) reads $0000FF.
QString HexName(TColor color)
{
    return QStringLiteral("$%1").arg(std::uint32_t(color) & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace ColorBoxImpl

using namespace ColorBoxImpl;

TColorBox::TColorBox(QWidget *parent) : QComboBox(parent)
{
    for (const TNamedColor &c : StandardColors)
        AddColor(c.Color, LoadResString(*c.Name), count());
    addItem(LoadResString(SPrefOtherColour));
    FOtherIndex = count() - 1;
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { Activated(index); });
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        // The last item has no colour to read; skipping it leaves FLast at the colour chosen
        // before.
        if (index >= 0 && index != FOtherIndex)
            FLast = TColor(itemData(index).toInt());
    });
}

int TColorBox::AddColor(std::int32_t color, const QString &name, int at)
{
    insertItem(at, Swatch(color), name, QVariant(int(color)));
    // During the first filling FOtherIndex is -1, below any position, and stays put; later an
    // insertion at 0 moves it from 16 to 17.
    if (FOtherIndex >= at)
        ++FOtherIndex;
    return at;
}

std::int32_t TColorBox::Selected() const
{
    const int index = currentIndex();
    if (index < 0 || index == FOtherIndex)
        return FLast;
    return TColor(itemData(index).toInt());
}

void TColorBox::SetSelected(std::int32_t color)
{
    color = TColor(std::uint32_t(color) & 0xFFFFFFu);
    int index = findData(QVariant(int(color)));
    // An item 0 that is not a standard colour is an earlier colour of this kind and makes way for
    // the new one, so the list stays at 18 items at most.
    if (index < 0) {
        // One item for a colour of the user's own, first in the list.
        if (FOtherIndex != 0 && !itemData(0).isNull() &&
            std::none_of(std::begin(StandardColors), std::end(StandardColors),
                         [&](const TNamedColor &c) { return QVariant(int(c.Color)) == itemData(0); })) {
            removeItem(0);
            --FOtherIndex;
        }
        index = AddColor(color, HexName(color), 0);
    }
    // Set after the list has changed, because inserting or removing an item can fire
    // currentIndexChanged while FOtherIndex is out of step, which would overwrite FLast.
    FLast = color;
    setCurrentIndex(index);
}

void TColorBox::Activated(int index)
{
    if (index != FOtherIndex)
        return;
    const TColor before = FLast;
    const std::optional<QColor> picked = OnPickOther ? OnPickOther(ToQColor(before)) : std::nullopt;
    // Runs even when nothing was picked, to move the box off the last item and back to the
    // previous colour.
    SetSelected(picked && picked->isValid() ? FromQColor(*picked) : before);
}
