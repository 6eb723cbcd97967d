/*
 * Builds a fixed-size dialog around the panel that BuildAboutPanel fills, keeps the returned
 * Parts, and passes them to ShowAboutParts each time the dialog is shown.
 */
#include "app/dialogs/UnitFormAbout.h"

#include "app/shell/UnitAppTexts.h"
#include "app/shell/UnitVersionText.h"
#include "controls/UnitUIHelpers.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

TFormAbout::TFormAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(LoadResString(SAbout));
    setFixedSize(437, 293);
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(4, 4, 429, 245);
    Parts = BuildAboutPanel(panel, 429, 245);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(4, 252, 429, 2);
    auto *ok = new QPushButton(LoadResString(SButtonOK), this);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setGeometry(437 - 88, 260, 80, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ApplyUIFont(this);
    Parts.Version->setText(ProgramVersionText());
}

void TFormAbout::showEvent(QShowEvent *event)
{
    // The same 429 by 245 as the panel's geometry and the BuildAboutPanel call in the constructor;
    // a change of size has to be made in all three.
    ShowAboutParts(Parts, 429, 245);
    QDialog::showEvent(event);
}
