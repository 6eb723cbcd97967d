#pragma once
// The About box: the splash's parts on a lowered black panel and OK.
#include "app/dialogs/UnitFormSplash.h"

#include <QDialog>

class TFormAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *parent = nullptr);
    TAboutParts Parts;

protected:
    void showEvent(QShowEvent *event) override;
};
