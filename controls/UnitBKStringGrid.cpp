/*
 * Tracks edits by comparing a cell's text with FLastEditText, which GetEditText records when the
 * text is fetched for editing. SelectCell reports a change when the user leaves a cell in editor
 * mode, SetEditText when a text is written outside it, and FChangeReportArmed keeps the two from
 * reporting the same edit twice. SortGrid sorts whole rows ascending in place, then reverses them
 * or moves leading blank rows to the end.
 */
#include "controls/UnitBKStringGrid.h"

#include "platform/UnitResString.h"

#include <QApplication>
#include <QCursor>

namespace BKStringGridImpl {

inline constexpr TResStringRec SWrongSortCol{
    20001, "SWrongSortCol",
    "You cannot sort by one of the fixed columns when the SortByFixedCol property is set to false."};

// Ordinal comparison with ASCII letters folded to upper case.
int CompareTextAscii(const QString &a, const QString &b)
{
    // The common length is compared first, then the shorter text wins: "ab" against "ABC" gives
    // -1. Folding to upper case puts "a" (65 after folding) before "_" (95), although its own code
    // is 97.
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        ushort x = a.at(i).unicode();
        ushort y = b.at(i).unicode();
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Redrawing off and the wait cursor for the length of a sort.
class TSortBracket
{
public:
    explicit TSortBracket(QWidget *w) : FWidget(w)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FWidget->setUpdatesEnabled(false);
    }
    ~TSortBracket()
    {
        FWidget->setUpdatesEnabled(true);
        FWidget->update();
        QApplication::restoreOverrideCursor();
    }

private:
    QWidget *FWidget;
};

} // namespace BKStringGridImpl

TBKStringGrid::TBKStringGrid(QWidget *parent) : TMyStringGrid(parent), FEncryption(std::make_unique<TKeelEncryption>())
{
    FEncryption->SetKey(EncryptionKey.isEmpty() ? TKeelEncryption::DefaultKey() : EncryptionKey);
}

TBKStringGrid::~TBKStringGrid() = default;

QString TBKStringGrid::GetEditText(int ACol, int ARow)
{
    FLastEditText = TMyStringGrid::GetEditText(ACol, ARow);
    return FLastEditText;
}

bool TBKStringGrid::SelectCell(int ACol, int ARow)
{
    if (EditorMode()) {
        // The next SetEditText outside editor mode stays silent and arms the report again, since
        // this change is reported here.
        FChangeReportArmed = false;
        if (OnUserChangedCell) {
            QString text = Cells(Col(), Row());
            if (text != FLastEditText)
                OnUserChangedCell(this, Col(), Row(), text);
        }
    }
    return TMyStringGrid::SelectCell(ACol, ARow);
}

void TBKStringGrid::SetEditText(int ACol, int ARow, const QString &Value)
{
    QString v = Value;
    // The handler may replace v, and the replacement is what the base class stores.
    if (!EditorMode() && FChangeReportArmed && OnUserChangedCell && v != FLastEditText)
        OnUserChangedCell(this, ACol, ARow, v);
    TMyStringGrid::SetEditText(ACol, ARow, v);
    FChangeReportArmed = true;
}

bool TBKStringGrid::DoMouseWheelDown(TShiftState, QPoint)
{
    return false;
}

bool TBKStringGrid::DoMouseWheelUp(TShiftState, QPoint)
{
    return false;
}

// An empty text is blank, as are tabs and line breaks; a no-break space (160) is not.
bool TBKStringGrid::IsBlankText(const QString &S)
{
    for (QChar c : S)
        if (c.unicode() > 32 && c.unicode() != 127)
            return false;
    return true;
}

int TBKStringGrid::Compare(const QString &a, const QString &b) const
{
    if (CaseSensitive)
        return a < b ? -1 : (b < a ? 1 : 0);
    return BKStringGridImpl::CompareTextAscii(a, b);
}

void TBKStringGrid::SortGrid(int ACol, bool Ascending)
{
    // The edited cell is reported and stored while Col and Row still name it; after the sort its
    // row may be elsewhere.
    if (EditorMode() && (Options() & goAlwaysShowEditor) && OnUserChangedCell) {
        QString text = Cells(Col(), Row());
        OnUserChangedCell(this, Col(), Row(), text);
        SetCells(Col(), Row(), text);
    }
    // Created before the column check, so that its destructor restores the cursor and redrawing on
    // a throw too.
    BKStringGridImpl::TSortBracket bracket(this);
    if (ACol < FixedCols() && !SortByFixedCol)
        throw EWrongCol(LoadResString(BKStringGridImpl::SWrongSortCol));
    FSortCol = ACol;
    BeginUpdate();
    try {
        QuickSortRows(FixedRows(), RowCount() - 1);
        // Empty texts sort first, so reversing already puts them last and the blank rows need no
        // separate move.
        if (!Ascending)
            ReverseRows();
        else if (BlanksDown)
            MoveBlankRowsDown();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    if (Ascending) {
        if (OnSortedAsc)
            OnSortedAsc(this);
    } else if (OnSortedDesc) {
        OnSortedDesc(this);
    }
}

void TBKStringGrid::QuickSortRows(int L, int R)
{
    // Hoare's partition on the sort column, always ascending.
    int I;
    do {
        I = L;
        int J = R;
        // A copy of the text, not a row number, because an exchange may move the pivot row. With
        // c, a, b in rows 1 to 3 the pivot is "a"; rows 1 and 2 change places, and the loop goes
        // on with rows 2 and 3.
        const QString pivot = Cells(FSortCol, (I + J) / 2);
        do {
            while (Compare(Cells(FSortCol, I), pivot) < 0)
                ++I;
            while (Compare(Cells(FSortCol, J), pivot) > 0)
                --J;
            if (I <= J) {
                if (I != J)
                    ExchangeRows(I, J);
                ++I;
                --J;
            }
        } while (I <= J);
        // Recursion takes the left part and the outer loop the right. Rows with equal keys may
        // change their order.
        if (L < J)
            QuickSortRows(L, J);
        L = I;
    } while (I < R);
}

void TBKStringGrid::ExchangeRows(int A, int B)
{
    // Without SortByFixedCol the fixed columns stay put, so row headings keep their places while
    // the data moves.
    const int first = SortByFixedCol ? 0 : FixedCols();
    for (int c = first; c < ColCount(); ++c) {
        const QString ta = Cells(c, A);
        QObject *oa = Objects(c, A);
        SetCells(c, A, Cells(c, B));
        SetObjects(c, A, Objects(c, B));
        SetCells(c, B, ta);
        SetObjects(c, B, oa);
    }
}

void TBKStringGrid::ReverseRows()
{
    for (int a = FixedRows(), b = RowCount() - 1; a < b; ++a, --b)
        ExchangeRows(a, b);
}

void TBKStringGrid::MoveBlankRowsDown()
{
    const int c0 = SortByFixedCol ? 0 : FixedCols();
    auto blankRow = [&](int r) {
        for (int c = c0; c < ColCount(); ++c)
            if (!IsBlankText(Cells(c, r)))
                return false;
        return true;
    };
    // A row counts as blank only if its cells from c0 on are blank, not just the sort column. Only
    // a run at the top is moved.
    if (RowCount() <= FixedRows() || !blankRow(FixedRows()))
        return;
    int r = FixedRows();
    while (r < RowCount() && blankRow(r))
        ++r;
    if (r >= RowCount())
        return;
    // Exchanging forward keeps the filled rows in order: blank, blank, 1, 2, 3 becomes 1, blank,
    // blank, 2, 3, then 1, 2, blank, blank, 3, and finally 1, 2, 3, blank, blank.
    for (int k = 0; r + k < RowCount(); ++k)
        ExchangeRows(r + k, FixedRows() + k);
}
