#pragma once
// What the report windows (preview, report manager, page design window) need
// of the application above them: its prompt service, the storage folders,
// the standard reports and the report sample batch, and whether the browsing
// panels are on show. The application installs its own host at start-up;
// tests install one that scripts the answers. Without one, a desktop host
// asks through Qt's own dialogs and has no storage folders.
//
//   ReportHost().Message(this, text, QString(), QMessageBox::Yes | QMessageBox::No, QMessageBox::Question);
#include <QMessageBox>
#include <QString>

#include <memory>

class QDialog;
class QWidget;
class TBatchFile;
class TFileList;

class IReportHost
{
public:
    virtual ~IReportHost() = default;

    // ---- Questions and dialogs ----
    // The button chosen (QMessageBox::Cancel when the box is closed otherwise).
    virtual QMessageBox::StandardButton Message(QWidget *parent, const QString &text, const QString &caption,
                                                QMessageBox::StandardButtons buttons, QMessageBox::Icon kind) = 0;
    // A file to write; empty when cancelled. `suffix` is added to a name
    // typed without one.
    virtual QString SaveFileName(QWidget *parent, const QString &title, const QString &start,
                                 const QString &filter, const QString &suffix) = 0;
    // A file to read; empty when cancelled.
    virtual QString OpenFileName(QWidget *parent, const QString &title, const QString &start,
                                 const QString &filter) = 0;
    // Shows a dialog (the print dialog, the page design window) modally.
    virtual int ShowModal(QDialog &dialog) = 0;

    // ---- Storage (folders end with '/') ----
    virtual QString StorageRoot() = 0;
    virtual QString BarReportsFolder() = 0;
    virtual QString CustomReportsFolder() = 0;
    // The standard report templates, loaded, and their reload.
    virtual TFileList &BarReports() = 0;
    virtual void LoadBarReports() = 0;
    // The user's reports (the report manager's "My Reports" list).
    virtual TFileList &MyReports() = 0;
    // The batches pages are filled with while they are designed; may be null.
    virtual TBatchFile *ReportBatch() = 0;

    // ---- Layout ----
    // The folder tree and the file pane are on show (the report outputs are
    // offered only then).
    virtual bool BrowsePanelsVisible() = 0;
};

// The host in force.
IReportHost &ReportHost();
// Installs a host and returns the previous one; null restores the desktop host.
std::shared_ptr<IReportHost> SetReportHost(std::shared_ptr<IReportHost> host);
