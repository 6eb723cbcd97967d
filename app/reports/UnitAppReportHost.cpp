/*
 * Answers the report windows' requests by passing them on: questions and dialogs to the prompt
 * service, folders, standard reports, sample batch and layout to the main window. Nothing from the
 * window is cached, so each call gives its present state.
 */
#include "app/reports/UnitAppReportHost.h"

#include "app/shell/UnitDockedPane.h"
#include "app/shell/UnitPrompts.h"

namespace AppReportHostImpl {

// NoIcon falls to the default along with Information, so a message without an icon is shown as
// information.
TPromptKind KindOf(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Critical: return TPromptKind::Error;
    case QMessageBox::Warning: return TPromptKind::Warning;
    case QMessageBox::Question: return TPromptKind::Question;
    default: return TPromptKind::Information;
    }
}

} // namespace AppReportHostImpl

// The window is held by reference and not owned, so it has to outlive the calls made through this
// host.
TAppReportHost::TAppReportHost(IPaneHost &window) : FWindow(window) {}

QMessageBox::StandardButton TAppReportHost::Message(QWidget *parent, const QString &text, const QString &caption,
                                                    QMessageBox::StandardButtons buttons, QMessageBox::Icon kind)
{
    return Prompts().Message(parent, text, caption, buttons, AppReportHostImpl::KindOf(kind));
}

QString TAppReportHost::SaveFileName(QWidget *parent, const QString &title, const QString &start,
                                     const QString &filter, const QString &suffix)
{
    return Prompts().SaveFileName(parent, title, start, filter, suffix);
}

QString TAppReportHost::OpenFileName(QWidget *parent, const QString &title, const QString &start,
                                     const QString &filter)
{
    return Prompts().OpenFileName(parent, title, start, filter);
}

int TAppReportHost::ShowModal(QDialog &dialog)
{
    return Prompts().ShowModal(dialog);
}

QString TAppReportHost::StorageRoot()
{
    return FWindow.GetStorageRoot();
}

QString TAppReportHost::BarReportsFolder()
{
    return FWindow.GetBarReportsFolder();
}

QString TAppReportHost::CustomReportsFolder()
{
    return FWindow.GetCustomReportsFolder();
}

TFileList &TAppReportHost::BarReports()
{
    return FWindow.StandardReports();
}

void TAppReportHost::LoadBarReports()
{
    FWindow.LoadBarReports();
}

TFileList &TAppReportHost::MyReports()
{
    // The caller gets a valid reference even with no list set: the host's own FNoReports stands
    // in. The choice is made anew on each call, so SetMyReports takes effect from the next one.
    return FMyReports ? *FMyReports : FNoReports;
}

TBatchFile *TAppReportHost::ReportBatch()
{
    return &FWindow.ReportSampleBatch();
}

bool TAppReportHost::BrowsePanelsVisible()
{
    return FWindow.BrowsePanelsVisible();
}
