#pragma once
// "Logging Interval": how often a climate gauge logs into its linked batch,
// and whether the batch keeps only its last readings.
//
//   dlg.SetInterval(5); dlg.SetIntervalType(1); dlg.SetLimitReadings(false); dlg.SetLimitReadingCount(100);
//   if (Prompts().ShowModal(dlg) == QDialog::Accepted) interval = dlg.Interval(); ...
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// An edit with an up-down: digits only (other printable characters beep),
// the position kept within its range while the text may be empty or 0.
class TDigitUpDown : public QSpinBox
{
    Q_OBJECT
public:
    TDigitUpDown(int maxLength, int minimum, int maximum, QWidget *parent = nullptr);
    // The typed text as a number, 0 when it is none.
    int TextValue() const;
    QLineEdit *Edit() const { return lineEdit(); }

protected:
    QValidator::State validate(QString &text, int &pos) const override;
    void fixup(QString &text) const override;
};

class TFormSetInterval : public QDialog
{
    Q_OBJECT
public:
    explicit TFormSetInterval(QWidget *parent = nullptr);
    ~TFormSetInterval() override;

    QComboBox *ComboBoxIntervalType;
    TDigitUpDown *EditInterval;    // 1 to 999
    QCheckBox *CheckBoxLimit;
    TDigitUpDown *EditLimit;       // 1 to 32000
    QAction *ActionOK;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

    int Interval() const;
    void SetInterval(int value);
    int IntervalType() const;
    void SetIntervalType(int value);
    bool LimitReadings() const;
    void SetLimitReadings(bool value);
    int LimitReadingCount() const;
    void SetLimitReadingCount(int value);

    void ActionOKUpdate();
};

// The program's one instance (the first one made), or null.
TFormSetInterval *FormSetInterval();
