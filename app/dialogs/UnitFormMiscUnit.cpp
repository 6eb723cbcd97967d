/*
 * Builds a small dialog with one line edit and registers the first instance made, which
 * FormMiscUnit() returns to callers. The dialog neither checks nor clears the text: callers set
 * EditUnit before showing and read it after acceptance.
 */
#include "app/dialogs/UnitFormMiscUnit.h"

#include "app/dialogs/UnitFormDownloadBatches.h"
#include "app/dialogs/UnitPreferencesTexts.h"
#include "app/shell/UnitAppTexts.h"
#include "controls/UnitUIHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace FormMiscUnitRegistry {
TFormMiscUnit *Instance = nullptr;
}

TFormMiscUnit *FormMiscUnit()
{
    return FormMiscUnitRegistry::Instance;
}

TFormMiscUnit::TFormMiscUnit(QWidget *parent) : QDialog(parent)
{
    // A second instance does not replace the registered one.
    if (!FormMiscUnitRegistry::Instance)
        FormMiscUnitRegistry::Instance = this;
    setObjectName(QStringLiteral("FormMiscUnit"));
    setWindowTitle(LoadResString(SMiscUnitTitle));
    auto *label = new QLabel(LoadResString(SMiscUnitField), this);
    EditUnit = new QLineEdit(this);
    EditUnit->setObjectName(QStringLiteral("EditUnit"));
    label->setBuddy(EditUnit);
    ButtonOK = new QPushButton(LoadResString(SOK), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(LoadResString(SCancel), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(EditUnit, 0, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    // The buttons span both columns, so they line up with the right end of the edit.
    layout->addLayout(buttons, 1, 0, 1, 2);
    resize(300, 90);
    ApplyUIFont(this);
}

TFormMiscUnit::~TFormMiscUnit()
{
    // Only the registered instance resets the pointer, so FormMiscUnit() returns null after its
    // destruction.
    if (FormMiscUnitRegistry::Instance == this)
        FormMiscUnitRegistry::Instance = nullptr;
}

void TFormMiscUnit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A reused dialog can still have its focus on the button clicked last time, so the edit takes
    // it at each showing.
    EditUnit->setFocus();
}
