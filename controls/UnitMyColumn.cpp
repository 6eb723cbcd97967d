/*
 * Gives a grid column and its title values that follow the grid until they are assigned. A bit in
 * the column's FAssignedValues, which column and title share, decides whether a getter returns the
 * stored field or the default. The setters of such values store the value, set the bit and call
 * Changed, which passes the news to the owning collection. RestoreDefaults clears the bits, and
 * the column's Assign starts from it before copying what the source owns.
 */
#include "controls/UnitMyColumn.h"

#include "controls/UnitDataGrid.h"
#include "controls/UnitDataGridColumns.h"

// ------------------------------------------------------------- column title

TAlignment TColumnTitle::Alignment() const
{
    return (FColumn->FAssignedValues & cvTitleAlignment) ? FAlignment : TAlignment::taLeftJustify;
}

void TColumnTitle::SetAlignment(TAlignment value)
{
    FColumn->SetOwnValue(FAlignment, value, cvTitleAlignment);
}

QString TColumnTitle::Caption() const
{
    return (FColumn->FAssignedValues & cvTitleCaption) ? FCaption : QString();
}

void TColumnTitle::SetCaption(const QString &value)
{
    FColumn->SetOwnValue(FCaption, value, cvTitleCaption);
}

TFont TColumnTitle::DefaultFont() const
{
    if (TDataGrid *g = FColumn->Grid())
        return g->Font();
    return FColumn->Font();
}

TFont TColumnTitle::Font() const
{
    return (FColumn->FAssignedValues & cvTitleFont) ? FFont : DefaultFont();
}

void TColumnTitle::SetFont(const TFont &value)
{
    // Unlike the setters built on SetOwnValue, this one notifies even when the same font is set
    // again.
    FFont = value;
    FColumn->FAssignedValues |= cvTitleFont;
    FColumn->Changed();
}

void TColumnTitle::RestoreDefaults()
{
    // The bit is read before it is cleared: a title that had its own font makes Changed report the
    // whole collection instead of this column.
    const bool fontAssigned = bool(FColumn->FAssignedValues & cvTitleFont);
    FColumn->FAssignedValues &= ~TColumnValues(cvTitleCaption | cvTitleAlignment | cvTitleFont);
    FCaption.clear();
    FFont = DefaultFont();
    FColumn->Changed(fontAssigned);
}

void TColumnTitle::Assign(const TColumnTitle &source)
{
    // Only values the source title owns are copied; a value this title already owns stays when the
    // source lacks it.
    const TColumnValues a = source.FColumn->FAssignedValues;
    if (a & cvTitleAlignment)
        SetAlignment(source.FAlignment);
    if (a & cvTitleCaption)
        SetCaption(source.FCaption);
    if (a & cvTitleFont)
        SetFont(source.FFont);
}

// ------------------------------------------------------------------ column

TMyColumn::TMyColumn(TDataGridColumns *collection) : FCollection(collection)
{
    FColor = QColor(Qt::white);
}

TMyColumn::~TMyColumn() = default;

TDataGrid *TMyColumn::Grid() const
{
    return FCollection ? FCollection->Grid() : nullptr;
}

int TMyColumn::Index() const
{
    return FCollection ? FCollection->IndexOf(this) : -1;
}

std::unique_ptr<TColumnTitle> TMyColumn::CreateTitle()
{
    return std::make_unique<TColumnTitle>(this);
}

TColumnTitle &TMyColumn::Title()
{
    // Building the title on first use lets a derived CreateTitle run; a virtual call from the
    // constructor would not reach it.
    if (!FTitle)
        FTitle = CreateTitle();
    return *FTitle;
}

void TMyColumn::Changed(bool allItems)
{
    // A null item stands for the whole collection; a column without a collection changes silently.
    if (FCollection)
        FCollection->Update(allItems ? nullptr : this);
}

TAlignment TMyColumn::Alignment() const
{
    return (FAssignedValues & cvAlignment) ? FAlignment : TAlignment::taLeftJustify;
}

void TMyColumn::SetAlignment(TAlignment value)
{
    SetOwnValue(FAlignment, value, cvAlignment);
}

void TMyColumn::SetButtonStyle(TColumnButtonStyle value)
{
    if (value == FButtonStyle)
        return;
    FButtonStyle = value;
    Changed();
}

void TMyColumn::SetFormat(TColumnFormat value)
{
    if (value == FFormat)
        return;
    FFormat = value;
    // The display mask is dropped with the old format, so a caller setting both has to set the
    // format first.
    FDisplayMask.clear();
    Changed();
}

QColor TMyColumn::DefaultColor() const
{
    if (TDataGrid *g = Grid())
        return g->Color();
    return QColor(Qt::white);
}

QColor TMyColumn::Color() const
{
    return (FAssignedValues & cvColor) ? FColor : DefaultColor();
}

void TMyColumn::SetColor(const QColor &value)
{
    SetOwnValue(FColor, value, cvColor);
}

TFont TMyColumn::DefaultFont() const
{
    if (TDataGrid *g = Grid())
        return g->Font();
    return FFont;
}

TFont TMyColumn::Font() const
{
    return (FAssignedValues & cvFont) ? FFont : DefaultFont();
}

void TMyColumn::SetFont(const TFont &value)
{
    FFont = value;
    FAssignedValues |= cvFont;
    Changed();
}

QStringList &TMyColumn::PickList()
{
    if (!FPickList)
        FPickList = std::make_unique<QStringList>();
    return *FPickList;
}

void TMyColumn::SetPickList(const QStringList *value)
{
    if (!value)
        FPickList.reset();
    else
        PickList() = *value;
}

bool TMyColumn::DefaultReadOnly() const
{
    // An unassigned column is read-only while the grid lacks goEditing, and also when there is no
    // grid to ask.
    if (TDataGrid *g = Grid())
        return !(g->Options() & goEditing);
    return true;
}

bool TMyColumn::ReadOnly() const
{
    return (FAssignedValues & cvReadOnly) ? FReadOnly : DefaultReadOnly();
}

void TMyColumn::SetReadOnly(bool value)
{
    SetOwnValue(FReadOnly, value, cvReadOnly);
}

void TMyColumn::SetDisplayMask(const QString &value)
{
    FDisplayMask = value;
    Changed();
}

void TMyColumn::RestoreDefaults()
{
    const bool fontAssigned = bool(FAssignedValues & cvFont);
    // The title keeps its bits in the same FAssignedValues, so it has to look at its font bit
    // before the whole set is cleared.
    Title().RestoreDefaults();
    FAssignedValues = {};
    FFont = DefaultFont();
    FPickList.reset();
    FButtonStyle = TColumnButtonStyle::cbsAuto;
    Changed(fontAssigned);
}

void TMyColumn::Assign(const TMyColumn &source)
{
    if (FCollection)
        FCollection->BeginUpdate();
    // Starting from the defaults leaves the values that the source does not own following the grid
    // here as well.
    RestoreDefaults();
    const TColumnValues a = source.FAssignedValues;
    if (a & cvColor)
        SetColor(source.FColor);
    if (a & cvFont)
        SetFont(source.FFont);
    if (a & cvAlignment)
        SetAlignment(source.FAlignment);
    if (a & cvReadOnly)
        SetReadOnly(source.FReadOnly);
    Title().Assign(source.Title());
    FDropDownRows = source.FDropDownRows;
    SetButtonStyle(source.FButtonStyle);
    PickList() = const_cast<TMyColumn &>(source).PickList();
    SetPopupMenu(source.PopupMenu());
    if (FCollection)
        FCollection->EndUpdate();
}
