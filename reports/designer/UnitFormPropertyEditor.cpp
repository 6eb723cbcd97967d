/*
 * Edits one property list in a two-column grid, captions in column 0 and value texts in column 1,
 * with row i standing for property i. The grid's edits lead to StoreCurrentCell, which passes the
 * cell's text to the property and then calls OnPropertyChanged; pictures go in directly as
 * graphics. In the other direction the list's OnChange calls PropertyChanged, which refreshes that
 * cell. SelectRow must run when the current row changes, because the one value column is set up
 * for the property in that row. The list isn't owned and has to be replaced through
 * SetPropertyList before it is destroyed.
 */
#include "reports/designer/UnitFormPropertyEditor.h"

#include "reports/pages/UnitEditorTexts.h"
#include "controls/UnitDataGrid.h"
#include "controls/UnitUIHelpers.h"
#include "core/pictures/UnitVostGraphic.h"
#include "reports/designer/UnitPropertyText.h"
#include "reports/pages/UnitPageCanvas.h"
#include "reports/pages/UnitPropertyForm.h"
#include "reports/pages/UnitPropertyNames.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace FormPropertyEditorImpl {

bool DialogColor(int &color)
{
    const QColor chosen = QColorDialog::getColor(ColorFromRef(color));
    // An invalid colour means the dialog was cancelled; color then keeps its value.
    if (!chosen.isValid())
        return false;
    color = ColorToRef(chosen);
    return true;
}

QString DialogPictureFile()
{
    return QFileDialog::getOpenFileName(
        nullptr, LoadResString(EditorTexts::SSelectPicture), QString(), LoadResString(EditorTexts::SPictureFilter));
}

} // namespace FormPropertyEditorImpl

TFormPropertyEditor::TFormPropertyEditor(QWidget *parent)
    : QWidget(parent), FAnchorTexts(::AnchorTexts()), FHeader(new QLabel(LoadResString(EditorTexts::SPropertyEditorTitle), this)),
      FGrid(new TDataGrid(this))
{
    ChooseColor = &FormPropertyEditorImpl::DialogColor;
    ChoosePictureFile = &FormPropertyEditorImpl::DialogPictureFile;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FHeader->setFixedHeight(20);
    FHeader->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(FHeader);
    layout->addWidget(FGrid, 1);

    FGrid->Columns().Add();
    FGrid->Columns().Add();
    FGrid->SyncColCount();
    FGrid->SetFixedRows(0);
    FGrid->SetFixedCols(1);
    FGrid->SetDefaultColWidth(175);
    FGrid->SetDefaultRowHeight(16);
    FGrid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing |
                      goAlwaysShowEditor | goThumbTracking);
    FGrid->setVisible(false);

    FGrid->OnSelectCell = [this](QObject *, int, int row, bool &) { SelectRow(row); };
    FGrid->OnUserChanged = [this](QObject *) { StoreCurrentCell(); };
    FGrid->OnEditButtonClick = [this](QObject *) { CellButtonClicked(); };
    FGrid->OnDblClick = [this](QObject *) { CellDoubleClicked(); };
    FGrid->OnPickListPick = [this](int row, int, int index) {
        TMyColumn *column = FGrid->Columns().Items(1);
        if (column->HasPickList() && index >= 0 && index < column->PickList().size())
            FGrid->SetCells(1, row, column->PickList().at(index));
        StoreCurrentCell();
    };
    FGrid->OnKeyPress = [this](QObject *, QChar &key) {
        if (key == QChar(u'\r')) {
            // Storing comes first: if the property refuses the text, the exception leaves before
            // the cell editor is reopened.
            StoreCurrentCell();
            FGrid->HideEditor();
            FGrid->ShowEditor();
        }
    };
    ApplyUIFont(this);
}

// The list can outlive the editor and its OnChange captures this object, so it is unhooked here.
TFormPropertyEditor::~TFormPropertyEditor()
{
    if (FList)
        FList->OnChange = nullptr;
}

void TFormPropertyEditor::SetPropertyList(TPropertyList *list)
{
    if (list == FList)
        return;
    // The cell editor closes while FList and the cells still belong together, before the old list
    // is let go.
    FGrid->SetEditorMode(false);
    if (FList)
        FList->OnChange = nullptr;
    FList = list;
    FGrid->setVisible(list != nullptr);
    if (!list)
        return;
    list->OnChange = [this](TPropertyList &, int index) { PropertyChanged(index); };
    FGrid->SetRowCount(std::max(1, list->Count()));
    for (int i = 0; i < list->Count(); ++i) {
        FGrid->SetCells(0, i, PropertyCaptionText(*list->GetItem(i)));
        FGrid->SetCells(1, i, GetValueText(i));
    }
    // Looked up before SetRow, since SelectRow overwrites FSelectedName with the name of the row
    // it is given.
    int row = list->IndexOfName(FSelectedName);
    if (row < 0)
        row = list->IndexOfName(QStringLiteral("Name"));
    if (row < 0)
        row = 0;
    if (list->Count() > 0) {
        FGrid->SetCol(1);
        FGrid->SetRow(row);
        // Called directly as well, so the value column is set up even if SetRow leaves the row as
        // it was and raises no event.
        SelectRow(row);
    }
    FitColumns();
    FGrid->SetEditorMode(true);
}

QString TFormPropertyEditor::GetValueText(int index) const
{
    if (!FList || index < 0 || index >= FList->Count())
        return QString();
    return PropertyValueText(*FList->GetItem(index));
}

void TFormPropertyEditor::SetValueText(int index, const QString &text)
{
    if (!FList || index < 0 || index >= FList->Count())
        return;
    SetPropertyValueText(*FList->GetItem(index), text);
}

void TFormPropertyEditor::PropertyChanged(int index)
{
    if (index >= 0 && index < FGrid->RowCount()) {
        const QString text = GetValueText(index);
        // A cell that already shows the text is left alone, which matters while it is being
        // edited.
        if (text != FGrid->Cells(1, index))
            FGrid->SetCells(1, index, text);
    }
}

void TFormPropertyEditor::StoreCurrentCell()
{
    const int row = FGrid->Row();
    if (!FList || row < 0 || row >= FList->Count())
        return;
    try {
        // If the property reports a change while it is being set, PropertyChanged replaces the
        // typed text with the property's own form of it.
        SetValueText(row, FGrid->Cells(1, row));
    } catch (...) {
        // The exception leaves before OnPropertyChanged, so listeners aren't told of a refused
        // value.
        FGrid->SetCells(1, row, GetValueText(row));
        throw;
    }
    if (OnPropertyChanged)
        OnPropertyChanged();
}

void TFormPropertyEditor::SelectRow(int row)
{
    if (!FList || row < 0 || row >= FList->Count())
        return;
    TProperty &p = *FList->GetItem(row);
    FSelectedName = p.Name();
    SetupValueColumn(p);
}

// Read-only state, pick list and button are all assigned on each call, so nothing of the previous
// row's setup stays in the shared column.
void TFormPropertyEditor::SetupValueColumn(TProperty &p)
{
    TMyColumn *column = FGrid->Columns().Items(1);
    QStringList pick;
    TColumnButtonStyle button = TColumnButtonStyle::cbsAuto;
    bool readOnly = false;
    switch (p.Kind()) {
    case pkFontName: pick = FontNames(); break;
    case pkGraphic: button = TColumnButtonStyle::cbsEllipsis; break;
    case pkBoolean: pick = {BooleanText(true), BooleanText(false)}; break;
    case pkColor: pick = BasicColorNames(); break;
    case pkPenStyle: pick = PenStyleNames(); break;
    case pkBrushStyle: pick = BrushStyleNames(); break;
    default:
        // For the kinds not named above, an editor form brings an ellipsis button and blocks
        // typing unless AllowTextEdit permits it. Without a form the property's own options become
        // the pick list.
        if (p.EditorForm()) {
            button = TColumnButtonStyle::cbsEllipsis;
            readOnly = !p.AllowTextEdit();
        } else {
            pick = p.Options();
        }
        break;
    }
    column->SetReadOnly(readOnly);
    column->SetPickList(&pick);
    column->SetButtonStyle(button);
}

void TFormPropertyEditor::CellDoubleClicked()
{
    const int row = FGrid->Row();
    if (!FList || row < 0 || row >= FList->Count())
        return;
    TProperty &p = *FList->GetItem(row);
    // Colours have a pick list too, so this branch returns before the stepping below.
    if (p.Kind() == pkColor) {
        int color = p.GetAsColor();
        if (ChooseColor && ChooseColor(color)) {
            FGrid->SetCells(1, row, ColorToText(color));
            StoreCurrentCell();
        }
        return;
    }
    TMyColumn *column = FGrid->Columns().Items(1);
    if (!column->HasPickList() || column->PickList().isEmpty())
        return;
    const QStringList &pick = column->PickList();
    const int at = pick.indexOf(FGrid->Cells(1, row));
    if (at < 0)
        return;
    // The remainder wraps the last entry round to the first: with two entries and at = 1, (1 + 1)
    // % 2 = 0. Text that isn't in the list has no next entry and was left alone above.
    FGrid->SetCells(1, row, pick.at((at + 1) % pick.size()));
    StoreCurrentCell();
}

void TFormPropertyEditor::CellButtonClicked()
{
    const int row = FGrid->Row();
    if (!FList || row < 0 || row >= FList->Count())
        return;
    TProperty &p = *FList->GetItem(row);
    if (p.Kind() == pkGraphic) {
        const QString file = ChoosePictureFile ? ChoosePictureFile() : QString();
        if (file.isEmpty())
            return;
        TVostGraphic picture;
        picture.LoadFromFile(file); // raises: the property keeps its picture
        p.SetGraphic(picture);
        // SetGraphic bypasses StoreCurrentCell, so the cell text and OnPropertyChanged are handled
        // here.
        FGrid->SetCells(1, row, GetValueText(row));
        if (OnPropertyChanged)
            OnPropertyChanged();
        return;
    }
    if (p.EditorForm()) {
        if (TPropertyForm *form = p.EditorForm()()) {
            form->EditedProperty = &p;
            form->exec();
            form->EditedProperty = nullptr;
            // The result of exec isn't looked at, so this runs after a cancel too. It counts on
            // PropertyChanged having put the form's new value in the cell, as a stale cell text
            // would be written back over it.
            StoreCurrentCell();
        }
    }
}

QStringList TFormPropertyEditor::FontNames()
{
    QStringList names{QStringLiteral("Default")};
    // The starting entry makes names.last() valid from the first pass. Comparing with the last
    // name added drops neighbours that differ only in case, such as Arial and ARIAL. The sort
    // afterwards moves Default to its alphabetical place among the families.
    for (const QString &family : QFontDatabase::families())
        if (QFontDatabase::isScalable(family) && family.compare(names.last(), Qt::CaseInsensitive) != 0)
            names << family;
    names.sort();
    return names;
}

void TFormPropertyEditor::FitColumns()
{
    const int caption = QFontMetrics(font()).horizontalAdvance(u'M') + PropertyCaptionWidth(QFontMetrics(font()));
    FGrid->SetColWidths(0, caption);
    // The value column takes what the captions leave, but at least 20: with captions 120 wide, a
    // viewport of 300 gives 180 and one of 100 gives 20.
    FGrid->SetColWidths(1, std::max(20, FGrid->viewport()->width() - caption));
}

void TFormPropertyEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FitColumns();
}

// Fitted again on showing, as the viewport's width before that may not be the final one.
void TFormPropertyEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FitColumns();
}
