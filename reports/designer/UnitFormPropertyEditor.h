#pragma once
// The property editor docked beside a page: one property list at a time
// (the page's or the selected item's) as a two-column grid of captions and
// value texts. What is typed, picked, double-clicked or chosen in a dialog
// goes through the property's setters, whose checks decide.
#include <QStringList>
#include <QWidget>
#include <functional>

class QHeaderView;
class QLabel;
class TDataGrid;
class TProperty;
class TPropertyList;

class TFormPropertyEditor : public QWidget
{
public:
    explicit TFormPropertyEditor(QWidget *parent = nullptr);
    ~TFormPropertyEditor() override;

    TPropertyList *PropertyList() const { return FList; }
    // null hides the grid. The row of the last selected property name stays
    // selected when the new list has it, else "Name", else the first.
    void SetPropertyList(TPropertyList *list);
    QString SelectedName() const { return FSelectedName; }
    const QStringList &AnchorTexts() const { return FAnchorTexts; }
    TDataGrid &Grid() const { return *FGrid; }
    // Fired after a change was stored in a property.
    std::function<void()> OnPropertyChanged;

    QString GetValueText(int index) const;
    // Raises what the property refuses.
    void SetValueText(int index, const QString &text);

    // What the grid's events do, callable for the current row.
    // The cell's text is stored; on refusal the cell shows the property
    // again and the error goes on to the caller.
    void StoreCurrentCell();
    // Colour: the colour dialog; a pick list: the next entry.
    void CellDoubleClicked();
    // Picture: the picture dialog; an editor form: shown modally.
    void CellButtonClicked();
    void SelectRow(int row);

    // Dialog hooks, so that tests answer them: a colour for a colour, a
    // file name for a picture (empty: cancelled).
    std::function<bool(int &color)> ChooseColor;
    std::function<QString()> ChoosePictureFile;
    static QStringList FontNames();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void PropertyChanged(int index);
    void SetupValueColumn(TProperty &property);
    void FitColumns();

    TPropertyList *FList = nullptr;
    QString FSelectedName;
    QStringList FAnchorTexts;
    QLabel *FHeader;
    TDataGrid *FGrid;
};
