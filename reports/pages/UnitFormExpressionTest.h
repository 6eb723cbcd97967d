#pragma once
// The editor of a memo's condition ("Memo Expression Test"): two
// expressions and a comparison, and what the result changes (the text
// colour, the whole text). It edits the property's lines of settings; it
// does not evaluate anything.
#include "reports/pages/UnitPropertyForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TFormExpressionTest : public TPropertyForm
{
public:
    explicit TFormExpressionTest(QWidget *parent = nullptr);

    QLineEdit *EditExpressionLeft;
    QComboBox *ComboBoxExpressionCompare;
    QLineEdit *EditExpressionRight;
    QCheckBox *CheckBoxChangeColor;
    QComboBox *ColorBoxColorIfTrue;
    QComboBox *ColorBoxColorIfFalse;
    QCheckBox *CheckBoxChangeText;
    QLineEdit *EditTextIfTrue;
    QLineEdit *EditTextIfFalse;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

    void ButtonOKClick();

    // The Windows colour value chosen in a colour box, and the reverse (a
    // colour that is not listed is added).
    static int ColorBoxValue(const QComboBox &box);
    static void SetColorBoxValue(QComboBox &box, int color);

protected:
    void showEvent(QShowEvent *event) override;
};

// The one expression editor, made on first use (needs the application
// object); destroyed when the application ends.
TPropertyForm *ExpressionTestForm();
