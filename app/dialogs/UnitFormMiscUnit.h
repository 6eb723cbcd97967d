#pragma once
// "Miscellaneous Unit": the one field of a miscellaneous unit name, for the
// preferences' unit list. Made once at start-up; the edit takes the focus
// each showing.
//
//   FormMiscUnit()->EditUnit->setText(name);
//   if (Prompts().ShowModal(*FormMiscUnit()) == QDialog::Accepted) name = FormMiscUnit()->EditUnit->text();
#include <QDialog>

class QLineEdit;
class QPushButton;

class TFormMiscUnit : public QDialog
{
    Q_OBJECT
public:
    explicit TFormMiscUnit(QWidget *parent = nullptr);
    ~TFormMiscUnit() override;

    QLineEdit *EditUnit;
    QPushButton *ButtonOK;
    QPushButton *ButtonCancel;

protected:
    void showEvent(QShowEvent *event) override;
};

// The program's one instance (the first one made), or null.
TFormMiscUnit *FormMiscUnit();
