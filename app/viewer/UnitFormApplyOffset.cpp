/*
 * Asks a Yes or No question about the offset of one batch and answers through the dialog result.
 * The caller fills Batch, calls Prepare and then shows the dialog; showing it does not refresh the
 * text. The check box is only displayed and reset here, so the caller has to read it afterwards.
 */
#include "app/viewer/UnitFormApplyOffset.h"

#include "app/viewer/UnitViewerTexts.h"
#include "controls/UnitUIHelpers.h"
#include "core/batch/UnitBatchItem.h"
#include "platform/UnitFormat.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormApplyOffset::TFormApplyOffset(QWidget *parent) : QDialog(parent), Batch(std::make_unique<TBatchItem>())
{
    setObjectName(QStringLiteral("FormApplyOffset"));
    setWindowTitle(LoadResString(ViewerTexts::SApplyOffsetCaption));
    auto *layout = new QVBoxLayout(this);
    LabelQuestion = new QLabel(this);
    LabelQuestion->setObjectName(QStringLiteral("LabelQuestion"));
    CheckBoxDoNotAsk = new QCheckBox(LoadResString(ViewerTexts::SDoNotAskAgain), this);
    CheckBoxDoNotAsk->setObjectName(QStringLiteral("CheckBoxDoNotAsk"));
    auto *buttons = new QHBoxLayout;
    ButtonYes = new QPushButton(LoadResString(ViewerTexts::SYes), this);
    ButtonYes->setObjectName(QStringLiteral("ButtonYes"));
    ButtonYes->setDefault(true);
    ButtonNo = new QPushButton(LoadResString(ViewerTexts::SNo), this);
    ButtonNo->setObjectName(QStringLiteral("ButtonNo"));
    buttons->addStretch();
    buttons->addWidget(ButtonYes);
    buttons->addWidget(ButtonNo);
    layout->addWidget(LabelQuestion);
    layout->addWidget(CheckBoxDoNotAsk);
    layout->addLayout(buttons);
    // Escape rejects the dialog: it answers No.
    connect(ButtonYes, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonNo, &QPushButton::clicked, this, &QDialog::reject);
    ApplyUIFont(this);
}

// Defined here because the header only declares TBatchItem, and the unique_ptr needs the full type
// to delete it.
TFormApplyOffset::~TFormApplyOffset() = default;

// The offset is formatted by the batch itself, so it appears in that batch's own number format and
// unit.
void TFormApplyOffset::Prepare()
{
    LabelQuestion->setText(FormatText(LoadResString(ViewerTexts::SApplyOffsetQuestion),
                                      {Batch->FormatReading(Batch->Offset), Batch->GetUnitsShort()}));
    CheckBoxDoNotAsk->setChecked(false);
}

void TFormApplyOffset::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Return therefore answers Yes, even when the dialog was last left with the focus elsewhere.
    ButtonYes->setFocus();
}
