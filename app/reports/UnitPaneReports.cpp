/*
 * Wraps the report manager in a docked pane and forwards reloads, setting changes and toolbar
 * actions to it, doing the page drawing just while it is visible.
 */
#include "app/reports/UnitPaneReports.h"

#include "reports/UnitFormReports.h"

#include <QVBoxLayout>

TPaneReports::TPaneReports(QWidget *parent) : TDockedPane(parent)
{
    setObjectName(QStringLiteral("PaneReports"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FForm = new TFormReports(this);
    layout->addWidget(FForm);
}

TPaneReports::~TPaneReports() = default;

void TPaneReports::Reload()
{
    // A form inside a hidden pane also counts as not visible; then the user's list alone is
    // refreshed.
    if (!FForm->isVisible()) {
        FForm->RefreshMyReports();
        return;
    }
    // Lists first, since the pages are drawn for the report selected in them.
    FForm->RefreshLists();
    FForm->ShowSelectedReport();
}

void TPaneReports::SettingsChanged()
{
    if (FForm->isVisible())
        FForm->ShowSelectedReport();
}

QAction *TPaneReports::PaneAction(TPaneAction role) const
{
    switch (role) {
    case TPaneAction::NewReport: return FForm->ActionNewReport;
    case TPaneAction::DeleteReport: return FForm->ActionDeleteReport;
    case TPaneAction::RenameReport: return FForm->ActionRenameReport;
    case TPaneAction::CopyReport: return FForm->ActionCopyReport;
    case TPaneAction::PasteReport: return FForm->ActionPasteReport;
    // Null tells the caller that this pane has no action for the role.
    default: return nullptr;
    }
}
