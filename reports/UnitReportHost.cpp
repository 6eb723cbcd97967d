/*
 * Holds the one host that the report windows ask for dialogs, folders and report lists, and
 * supplies a fallback built on Qt's own dialogs. The fallback is made at the first request and
 * stays in force until another host is installed. Installing hands back the host before it, so a
 * caller can put that one back later.
 */
#include "reports/UnitReportHost.h"

#include "core/files/UnitFileList.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>

namespace ReportHostImpl {

// Qt's own dialogs and no storage: enough for a window shown on its own.
class TDesktopReportHost : public IReportHost
{
public:
    QMessageBox::StandardButton Message(QWidget *parent, const QString &text, const QString &caption,
                                        QMessageBox::StandardButtons buttons, QMessageBox::Icon kind) override
    {
        QMessageBox box(kind, caption.isEmpty() ? QApplication::applicationName() : caption, text, buttons, parent);
        const int result = box.exec();
        // Zero is QMessageBox::NoButton. It becomes Cancel even if the box offered no Cancel
        // button, so callers must treat Cancel as a possible answer to any question.
        return result == 0 ? QMessageBox::Cancel : static_cast<QMessageBox::StandardButton>(result);
    }
    QString SaveFileName(QWidget *parent, const QString &title, const QString &start, const QString &filter,
                         const QString &suffix) override
    {
        QFileDialog dialog(parent, title, start, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The caller asks before replacing, as the program always did.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(suffix);
        if (!start.isEmpty())
            dialog.selectFile(start);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    }
    QString OpenFileName(QWidget *parent, const QString &title, const QString &start, const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    }
    int ShowModal(QDialog &dialog) override { return dialog.exec(); }
    QString StorageRoot() override { return QString(); }
    QString BarReportsFolder() override { return QString(); }
    QString CustomReportsFolder() override { return QString(); }
    TFileList &BarReports() override { return FBar; }
    void LoadBarReports() override {}
    TFileList &MyReports() override { return FMine; }
    TBatchFile *ReportBatch() override { return nullptr; }
    bool BrowsePanelsVisible() override { return true; }

private:
    TFileList FBar;
    TFileList FMine;
};

// A static inside the function exists from its first use, whatever order other statics start in.
// The reference lets SetReportHost replace the pointer itself.
std::shared_ptr<IReportHost> &Current()
{
    static std::shared_ptr<IReportHost> host = std::make_shared<TDesktopReportHost>();
    return host;
}

} // namespace ReportHostImpl

IReportHost &ReportHost()
{
    return *ReportHostImpl::Current();
}

std::shared_ptr<IReportHost> SetReportHost(std::shared_ptr<IReportHost> host)
{
    // This copy keeps the old host alive across the assignment. Once the caller lets it go,
    // references obtained earlier from ReportHost() may dangle.
    auto previous = ReportHostImpl::Current();
    ReportHostImpl::Current() = host ? std::move(host) : std::make_shared<ReportHostImpl::TDesktopReportHost>();
    return previous;
}
