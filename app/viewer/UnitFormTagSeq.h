#pragma once
// "Tag Entry": a sequence and a tag for the next readings. Made with the
// measurements grid; nothing in the program shows it yet.
#include <QDialog>

class QLineEdit;

class TFormTagSeq : public QDialog
{
    Q_OBJECT
public:
    explicit TFormTagSeq(QWidget *parent = nullptr);

    QLineEdit *EditSequence;
    QLineEdit *EditTag;

protected:
    void showEvent(QShowEvent *event) override;
};
