#pragma once
// Shows the maker's software licence text; nothing is checked or stored.
#include <QDialog>

class QPlainTextEdit;

class TFormLicense : public QDialog
{
    Q_OBJECT
public:
    explicit TFormLicense(QWidget *parent = nullptr);
    QPlainTextEdit *MemoLicense;
};
