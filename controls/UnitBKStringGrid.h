#pragma once
// A string grid that reports every cell text the user changed (or code
// wrote) through one event that may replace the text, sorts its data rows by
// one column, and ignores the mouse wheel.
#include "controls/UnitKeelEncryption.h"
#include "controls/UnitMyStringGrid.h"

#include "platform/UnitException.h"
#include <memory>

class EWrongCol : public Exception
{
public:
    using Exception::Exception;
};

using TSetEditEventModify = std::function<void(QObject *Sender, int ACol, int ARow, QString &Value)>;

class TBKStringGrid : public TMyStringGrid
{
    Q_OBJECT

public:
    explicit TBKStringGrid(QWidget *parent = nullptr);
    ~TBKStringGrid() override;

    bool CaseSensitive = false;
    bool SortByFixedCol = false;
    QString Filename = QStringLiteral("TBKStringGrid.txt");
    TNotifyEvent OnSortedAsc;
    TNotifyEvent OnSortedDesc;
    bool BlanksDown = true;
    bool Encryption = true;
    QString EncryptionKey;
    TSetEditEventModify OnUserChangedCell;

    // Sorts the data rows by the texts of column ACol.
    virtual void SortGrid(int ACol, bool Ascending);

    int SortCol() const { return FSortCol; }
    QString LastEditText() const { return FLastEditText; }
    bool ChangeReportArmed() const { return FChangeReportArmed; }
    TKeelEncryption &EncryptionComponent() { return *FEncryption; }

    QString GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const QString &Value) override;
    bool SelectCell(int ACol, int ARow) override;
    bool DoMouseWheelDown(TShiftState Shift, QPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, QPoint MousePos) override;

    // A text with no character above the blank (127 counts as blank).
    static bool IsBlankText(const QString &S);

protected:
    void QuickSortRows(int L, int R);
    void ExchangeRows(int A, int B);
    void ReverseRows();
    void MoveBlankRowsDown();

private:
    int Compare(const QString &a, const QString &b) const;

    int FSortCol = 0;
    QString FLastEditText;
    bool FChangeReportArmed = true;
    std::unique_ptr<TKeelEncryption> FEncryption;
};
