/*
 * Puts the tag editor in a dialog with OK and Cancel. Tags refers to the editor's own list, so the
 * caller fills it before showing and reads it after OK. Each showing rebuilds the editor's rows,
 * and accept commits pending edits before the dialog closes.
 */
#include "app/gauges/UnitFormDownloadTags.h"

#include "app/dialogs/UnitFormTagEntry.h"
#include "app/gauges/UnitGaugeTexts.h"
#include "app/shell/UnitAppTexts.h"
#include "controls/UnitUIHelpers.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace FormDownloadTagsRegistry {
TFormDownloadTags *Instance = nullptr;
}

TFormDownloadTags *FormDownloadTags()
{
    return FormDownloadTagsRegistry::Instance;
}

// Tags is bound through TagEntry, so TagEntry must stay declared before it in the class: members
// are initialised in declaration order.
TFormDownloadTags::TFormDownloadTags(QWidget *parent)
    : QDialog(parent), TagEntry(new TFormTagEntry(this, TFormTagEntry::THeadings::Above)), Tags(TagEntry->Tags)
{
    if (!FormDownloadTagsRegistry::Instance)
        FormDownloadTagsRegistry::Instance = this;
    setObjectName(QStringLiteral("FormDownloadTags"));
    setWindowTitle(LoadResString(SInitialTagsTitle));
    TagEntry->setObjectName(QStringLiteral("FormTagEntryInitialTags"));

    ButtonOK = new QPushButton(LoadResString(SOK), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(LoadResString(SCancel), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    TagEntry->TabAfterRows = ButtonOK;

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TagEntry, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    resize(420, 320);
    ApplyUIFont(this);
}

TFormDownloadTags::~TFormDownloadTags()
{
    if (FormDownloadTagsRegistry::Instance == this)
        FormDownloadTagsRegistry::Instance = nullptr;
}

void TFormDownloadTags::FormShow()
{
    // Ends a rename left from an earlier showing before the rows are rebuilt.
    TagEntry->CancelRename();
    TagEntry->Rebuild();
    // With no tags there is no first row, and front() on an empty container is undefined.
    if (!TagEntry->Rows.empty())
        TagEntry->Rows.front().Value->setFocus();
}

void TFormDownloadTags::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFormDownloadTags::accept()
{
    // Must precede QDialog::accept, after which the caller reads Tags. Cancel goes through reject
    // and skips this commit.
    TagEntry->CommitEdits();
    QDialog::accept();
}
