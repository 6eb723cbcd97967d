#pragma once
// The report windows' host in the program: their questions and file
// dialogs go through the prompt service (so tests script them), and the
// storage folders, the standard reports, the report sample batch and the
// browsing layout come from the main window through its pane host. The
// user's reports are the report manager's "My Reports" list.
//
//   auto host = std::make_shared<TAppReportHost>(*main);   // after the main window
//   host->SetMyReports(&reportsPane.Form().MyReports);
//   previous = SetReportHost(host);                        // ... SetReportHost(previous) before the window goes
#include "core/files/UnitFileList.h"
#include "reports/UnitReportHost.h"

class IPaneHost;

class TAppReportHost : public IReportHost
{
public:
    explicit TAppReportHost(IPaneHost &window);

    // The list the preview offers as "My Reports" (not owned; null: none).
    void SetMyReports(TFileList *list) { FMyReports = list; }

    QMessageBox::StandardButton Message(QWidget *parent, const QString &text, const QString &caption,
                                        QMessageBox::StandardButtons buttons, QMessageBox::Icon kind) override;
    QString SaveFileName(QWidget *parent, const QString &title, const QString &start, const QString &filter,
                         const QString &suffix) override;
    QString OpenFileName(QWidget *parent, const QString &title, const QString &start,
                         const QString &filter) override;
    int ShowModal(QDialog &dialog) override;

    QString StorageRoot() override;
    QString BarReportsFolder() override;
    QString CustomReportsFolder() override;
    TFileList &BarReports() override;
    void LoadBarReports() override;
    TFileList &MyReports() override;
    TBatchFile *ReportBatch() override;
    bool BrowsePanelsVisible() override;

private:
    IPaneHost &FWindow;
    TFileList *FMyReports = nullptr;
    TFileList FNoReports;
};
