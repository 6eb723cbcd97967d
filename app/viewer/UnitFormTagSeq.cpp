/*
 * Builds a small dialog with two text fields, a sequence and a tag, and reports OK or Cancel as
 * the dialog result. The text is neither checked nor cleared here: the caller sets the fields
 * before showing and reads them after OK, and old text stays for the next showing.
 */
#include "app/viewer/UnitFormTagSeq.h"

#include "app/viewer/UnitViewerTexts.h"
#include "controls/UnitUIHelpers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormTagSeq::TFormTagSeq(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormTagSeq"));
    setWindowTitle(LoadResString(ViewerTexts::STagEntry));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditSequence = new QLineEdit(this);
    EditSequence->setObjectName(QStringLiteral("EditSequence"));
    EditTag = new QLineEdit(this);
    EditTag->setObjectName(QStringLiteral("EditTag"));
    form->addRow(LoadResString(ViewerTexts::SSequence), EditSequence);
    form->addRow(LoadResString(ViewerTexts::STagLabel), EditTag);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(LoadResString(ViewerTexts::SOK), QDialogButtonBox::AcceptRole);
    buttons->addButton(LoadResString(ViewerTexts::SCancelButton), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ApplyUIFont(this);
}

// The focus goes to the first field the user can type in. A caller that disables the sequence or
// makes it read-only therefore gets the cursor in the tag field.
void TFormTagSeq::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (EditSequence->isEnabled() && !EditSequence->isReadOnly())
        EditSequence->setFocus();
    else
        EditTag->setFocus();
}
