#pragma once
// A report host for one test: storage folders under a temporary folder, the
// standard and user reports listed from them, a report sample batch, and
// scripted answers to every question and dialog.
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileList.h"
#include "core/settings/UnitSettings.h"
#include "reports/UnitReportHost.h"
#include "reports/pages/UnitReport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

namespace ReportTest {

// Runs the event loop until `done` holds; false after `ms`.
inline bool ProcessEventsUntil(const std::function<bool()> &done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class TTestReportHost : public IReportHost
{
public:
    TTestReportHost()
    {
        QDir().mkpath(BarReportsFolder());
        QDir().mkpath(CustomReportsFolder());
        Batch = std::make_unique<TBatchFile>();
    }

    QStringList Messages;                              // texts of message boxes, in order
    std::deque<QMessageBox::StandardButton> Answers;    // next answers; Cancel when empty
    std::deque<QString> SaveNames;                      // next file names of save dialogs
    std::deque<QString> OpenNames;                      // next file names of open dialogs
    QStringList Dialogs;                                // object names of modal windows shown
    std::function<int(QDialog &)> OnShowModal;          // plays the user's part; Accepted without
    bool PanelsVisible = true;
    std::unique_ptr<TBatchFile> Batch;

    QMessageBox::StandardButton Message(QWidget *, const QString &text, const QString &, QMessageBox::StandardButtons,
                                        QMessageBox::Icon) override
    {
        Messages << text;
        if (Answers.empty())
            return QMessageBox::Cancel;
        const auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    QString SaveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return Next(SaveNames);
    }
    QString OpenFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return Next(OpenNames);
    }
    int ShowModal(QDialog &dialog) override
    {
        Dialogs << dialog.objectName();
        return OnShowModal ? OnShowModal(dialog) : int(QDialog::Accepted);
    }
    QString StorageRoot() override { return FDir.path() + QStringLiteral("/root/"); }
    QString BarReportsFolder() override { return StorageRoot() + QStringLiteral("All Reports/EN/Bar/"); }
    QString CustomReportsFolder() override { return StorageRoot() + QStringLiteral("All Reports/EN/Custom/"); }
    TFileList &BarReports() override { return FBar; }
    void LoadBarReports() override
    {
        ScanFolder(BarReportsFolder(), FBar);
        for (int i = FBar.Count() - 1; i >= 0; --i)
            if (FBar.GetItem(i)->FileType != FileTypes::Report)
                FBar.Delete(i);
        for (int i = 0; i < FBar.Count(); ++i)
            FBar.GetItem(i)->Load();
        FBar.Sort(0, 1);
    }
    TFileList &MyReports() override { return FMine; }
    TBatchFile *ReportBatch() override { return Batch.get(); }
    bool BrowsePanelsVisible() override { return PanelsVisible; }

    QString Path(const QString &name) const { return FDir.path() + u'/' + name; }

private:
    static QString Next(std::deque<QString> &names)
    {
        if (names.empty())
            return QString();
        QString name = names.front();
        names.pop_front();
        return name;
    }
    QTemporaryDir FDir;
    TFileList FBar;
    TFileList FMine;
};

// Installs a test host and clean settings for one test.
class THostGuard
{
public:
    THostGuard() : Host(std::make_shared<TTestReportHost>())
    {
        RegisterReportFileModel();
        FPrevious = SetReportHost(Host);
        Settings().AutoSave = false;
        Settings().Clear();
    }
    ~THostGuard()
    {
        SetReportHost(FPrevious);
        Settings().Clear();
    }
    THostGuard(const THostGuard &) = delete;
    THostGuard &operator=(const THostGuard &) = delete;
    TTestReportHost *operator->() const { return Host.get(); }
    TTestReportHost &operator*() const { return *Host; }
    std::shared_ptr<TTestReportHost> Host;

private:
    std::shared_ptr<IReportHost> FPrevious;
};

// A coating batch of `count` readings stepping evenly from `first` by `step`.
inline void FillBatch(TBatchItem &batch, const QString &name, int count, double first, double step)
{
    batch.Name = name;
    batch.BatchType = 3;
    batch.BatchResolution = 1;
    batch.SetRowCount(count);
    for (int i = 0; i < count; ++i) {
        batch.SetReadingType(i, TReadingTypeSet{rtReading});
        batch.SetReading(i, first + step * i);
    }
    batch.Readings = count;
}

} // namespace ReportTest
