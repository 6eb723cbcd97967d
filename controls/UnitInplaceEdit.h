#pragma once
// The grid's in-place editor: a line edit laid over the current cell that
// hands navigation keys to its grid and writes every change of its text
// straight through to the cell it edits.
#include "controls/UnitGridTypes.h"

#include <QLineEdit>

class TMyCustomGrid;

class TInplaceEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TInplaceEdit(TMyCustomGrid *grid);
    ~TInplaceEdit() override;

    TMyCustomGrid *Grid() const { return FGrid; }

    // Loads the editor for the grid's current cell: mask, text, limit.
    virtual void UpdateContents();
    virtual void BoundsChanged();
    virtual void KeyDown(int &Key, TShiftState Shift);
    virtual void KeyPress(QChar &Key);

    // Places the editor over loc (hides it for an empty rectangle) and
    // gives it the focus when the grid has it.
    void Move(const QRect &loc);
    // Hides the editor; when it had the focus the grid takes it.
    void Hide();
    void Deselect();
    void SelectAllText() { selectAll(); }
    // The selection as the edit control reports it: an empty selection is
    // the caret position.
    void GetSel(int &start, int &end) const;

    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    QString EditMask() const { return FEditMask; }
    void SetEditMask(const QString &value);
    QString Text() const { return text(); }
    void SetText(const QString &value);
    bool Modified() const { return isModified(); }
    void SetModified(bool value) { setModified(value); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool value) { setReadOnly(value); }
    bool EditCanModify() const;
    bool Loading() const { return FLoading > 0; }

    // A character as the grid hands it over after showing the editor.
    void SendChar(QChar ch);
    // The grid is about to move its current cell away from the edited one.
    virtual void CommitBeforeMove() {}

protected:
    // Paste, cut and clear are allowed.
    virtual bool CanPasteCutClear() const;
    // Space the text leaves free on the right (for a button).
    void SetRightMargin(int px);

    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    bool event(QEvent *e) override;
    bool focusNextPrevChild(bool next) override;

    // Set by KeyDown to drop the character that the same key press carries.
    bool FKillChar = false;
    int FLoading = 0;

private:
    bool LeftSide() const;
    bool RightSide() const;
    void ParentEvent(int &Key, TShiftState Shift);
    void ApplyMargins();

    TMyCustomGrid *FGrid;
    int FMaxLength = 0;
    QString FEditMask;
    int FRightMargin = 0;
    // The last press since the editor was placed landed on the editor: only
    // then is a second click a double click of the editor.
    bool FPressedHere = false;
};
