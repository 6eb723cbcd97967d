#pragma once
// A column of the data grid: value type, editing limits, pick list or edit
// button, drawing settings and its title. Colour, font, alignment and the
// read-only flag follow the grid until they are set on the column.
#include "controls/UnitGridTypes.h"

#include <QFlags>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <memory>

class TDataGrid;
class TDataGridColumns;
class TMyColumn;

enum class TColumnFormat { cfString, cfNumber, cfDate };
enum class TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

enum TColumnValue : std::uint32_t {
    cvColor = 1u << 0,
    cvFont = 1u << 1,
    cvAlignment = 1u << 2,
    cvReadOnly = 1u << 3,
    cvTitleCaption = 1u << 4,
    cvTitleAlignment = 1u << 5,
    cvTitleFont = 1u << 6,
};
Q_DECLARE_FLAGS(TColumnValues, TColumnValue)
Q_DECLARE_OPERATORS_FOR_FLAGS(TColumnValues)

class TColumnTitle
{
public:
    explicit TColumnTitle(TMyColumn *column) : FColumn(column) {}
    virtual ~TColumnTitle() = default;

    TMyColumn *Column() const { return FColumn; }
    TAlignment Alignment() const;
    void SetAlignment(TAlignment value);
    QString Caption() const;
    virtual void SetCaption(const QString &value);
    TFont Font() const;
    void SetFont(const TFont &value);
    TFont DefaultFont() const;

    virtual void RestoreDefaults();
    virtual void Assign(const TColumnTitle &source);

private:
    TMyColumn *FColumn;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    QString FCaption;
    TFont FFont;
};

class TMyColumn
{
public:
    explicit TMyColumn(TDataGridColumns *collection);
    virtual ~TMyColumn();

    TDataGridColumns *Collection() const { return FCollection; }
    TDataGrid *Grid() const;
    int Index() const;

    QString EditMask() const { return FEditMask; }
    void SetEditMask(const QString &v) { FEditMask = v; }
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int v) { FMaxLength = v; }
    bool LimitToList() const { return FLimitToList; }
    void SetLimitToList(bool v) { FLimitToList = v; }
    TAlignment Alignment() const;
    virtual void SetAlignment(TAlignment value);
    TColumnButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TColumnButtonStyle value);
    TColumnFormat Format() const { return FFormat; }
    void SetFormat(TColumnFormat value);
    QColor Color() const;
    void SetColor(const QColor &value);
    unsigned DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(unsigned v) { FDropDownRows = v; }
    TFont Font() const;
    void SetFont(const TFont &value);
    // The list is made empty the first time it is asked for.
    QStringList &PickList();
    bool HasPickList() const { return FPickList != nullptr; }
    // nullptr frees the list; anything else is copied.
    void SetPickList(const QStringList *value);
    QMenu *PopupMenu() const { return FPopupMenu.data(); }
    void SetPopupMenu(QMenu *value) { FPopupMenu = value; }
    bool ReadOnly() const;
    virtual void SetReadOnly(bool value);
    TColumnTitle &Title();
    const TColumnTitle &Title() const { return const_cast<TMyColumn *>(this)->Title(); }
    void SetTitle(const TColumnTitle &value) { Title().Assign(value); }
    QString DisplayMask() const { return FDisplayMask; }
    virtual void SetDisplayMask(const QString &value);
    int InternalCol() const { return FInternalCol; }
    void SetInternalCol(int v) { FInternalCol = v; }

    TColumnValues AssignedValues() const { return FAssignedValues; }
    TFont DefaultFont() const;
    QColor DefaultColor() const;
    bool DefaultReadOnly() const;

    virtual void RestoreDefaults();
    virtual void Assign(const TMyColumn &source);

    // The item-changed notification of the collection.
    void Changed(bool allItems = false);

protected:
    // Makes the column's title; called once, on the title's first use.
    virtual std::unique_ptr<TColumnTitle> CreateTitle();

private:
    friend class TColumnTitle;
    // Sets a value that otherwise follows the grid: the first assignment, or
    // a change, makes it the column's own and notifies.
    template <typename T>
    void SetOwnValue(T &field, const T &value, TColumnValue flag)
    {
        if ((FAssignedValues & flag) && value == field)
            return;
        field = value;
        FAssignedValues |= flag;
        Changed();
    }

    TDataGridColumns *FCollection;
    QString FEditMask;
    int FMaxLength = 0;
    bool FLimitToList = false;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    TColumnButtonStyle FButtonStyle = TColumnButtonStyle::cbsAuto;
    TColumnFormat FFormat = TColumnFormat::cfString;
    QColor FColor;
    unsigned FDropDownRows = 7;
    TFont FFont;
    std::unique_ptr<QStringList> FPickList;
    QPointer<QMenu> FPopupMenu;
    bool FReadOnly = false;
    std::unique_ptr<TColumnTitle> FTitle;
    QString FDisplayMask;
    int FInternalCol = 0;
    TColumnValues FAssignedValues;
};
