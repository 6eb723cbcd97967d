#pragma once
// The memo text editor ("Text Editor"): the text with its field tokens in
// display form, and one button per batch field that inserts the field's
// token at the caret. OK stores the text with the fixed tokens.
#include "reports/pages/UnitPropertyForm.h"

#include <QList>

class QPlainTextEdit;
class QPushButton;
class QStatusBar;

class TFormMemoEditor : public TPropertyForm
{
public:
    explicit TFormMemoEditor(QWidget *parent = nullptr);

    QPlainTextEdit *MemoText;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;
    QStatusBar *StatusBarMemo;
    // In the order of the field table (index = field = the button's tag).
    QList<QPushButton *> FieldButtons;

    void ButtonPrintDateClick(int field);
    void ButtonOKClick();

protected:
    void showEvent(QShowEvent *event) override;
};

// The one memo text editor, made on first use (needs the application
// object); destroyed when the application ends.
TPropertyForm *MemoEditorForm();
