/*
 * Turns a message into an argument list, runs xdg-email with it and translates the way it ended
 * into a result code. Send calls MailArguments, which may create the attachment folder and copy
 * files into it, then starts the process and leaves; the process signals, or a failed start, lead
 * to Finished. Finished settles what becomes of the folder before it tells the owner through
 * OnDone. Folders that must outlive their mail go into one process-wide list behind a mutex, which
 * is emptied when the program ends.
 */
#include "reports/UnitSendMail.h"

#include "core/text/UnitPerformance.h"
#include "reports/UnitLogReports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <array>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace SendMailImpl {

// Indexed by the result code itself, so the order is binding: code 11 finds the text for a missing
// attachment. An entry of nullptr, as at 0 and 7, makes MapiErrorText fall back to the
// unknown-error text with the number.
const std::array<const TResStringRec *, 27> ErrorTexts = {
    nullptr,
    &SMapiUserCancelled,
    &SMapiFailure,
    &SMapiLogonFailure,
    &SMapiDiskFull,
    &SMapiInsufficientMemory,
    &SMapiAccessDenied,
    nullptr, // 7 has no text
    &SMapiTooManySessions,
    &SMapiTooManyFiles,
    &SMapiTooManyRecipients,
    &SMapiAttachmentNotFound,
    &SMapiAttachmentOpenFailure,
    &SMapiAttachmentWriteFailure,
    &SMapiUnknownRecipient,
    &SMapiBadRecipType,
    &SMapiNoMessages,
    &SMapiInvalidMessage,
    &SMapiTextTooLarge,
    &SMapiInvalidSession,
    &SMapiTypeNotSupported,
    &SMapiAmbiguousRecipient,
    &SMapiMessageInUse,
    &SMapiNetworkFailure,
    &SMapiInvalidEditFields,
    &SMapiInvalidRecips,
    &SMapiNotSupported,
};

struct TKeptFolders
{
    // Guards both Paths and Registered.
    std::mutex Lock;
    std::vector<QString> Paths;
    bool Registered = false;
};

TKeptFolders &Kept()
{
    // Built on the first call. KeepUntilExit calls this before std::atexit, so the list is
    // destroyed only after the exit handler has run and the handler never meets a dead object.
    static TKeptFolders kept;
    return kept;
}

void RemoveAtExit()
{
    RemoveKeptMailAttachments();
}

// xdg-email's exit codes as the messaging results the callers know.
int ResultOfExitCode(int code)
{
    switch (code) {
    case 0: return MapiResults::Success;
    case 1: return MapiResults::InvalidMessage;       // wrong arguments
    case 2: return MapiResults::AttachmentNotFound;   // a file does not exist
    case 5: return MapiResults::AccessDenied;         // no permission to read a file
    default: return MapiResults::Failure;             // no composer, or it failed
    }
}

// The last part of a path written with either separator.
QString PlainName(const QString &path)
{
    // With no separator both searches give -1, so the whole text is returned; a path that ends in
    // a separator gives an empty name.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

} // namespace SendMailImpl

QString MapiErrorText(int result)
{
    using namespace SendMailImpl;
    if (result >= 0 && result < static_cast<int>(ErrorTexts.size()) && ErrorTexts[static_cast<std::size_t>(result)])
        return LoadResStringCached(*ErrorTexts[static_cast<std::size_t>(result)]);
    return LoadResStringCached(SMapiUnknownError) + QString::number(result);
}

// ---- Attachment folder ----------------------------------------------------

TMailAttachmentFolder::TMailAttachmentFolder()
{
    // QTemporaryDir makes the folder for the owner only (0700).
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tessaly-mail-XXXXXX"));
    // On failure FPath stays empty, which is what IsValid reports.
    if (!dir.isValid()) {
        qCWarning(lcReports) << "mail: no attachment folder:" << dir.errorString();
        return;
    }
    // The QTemporaryDir is local: without this its destructor would delete the folder as the
    // constructor returns. From here on FPath and FKept decide the removal.
    dir.setAutoRemove(false);
    FPath = dir.path() + u'/';
}

TMailAttachmentFolder::~TMailAttachmentFolder()
{
    // The test for an empty path matters: QDir takes an empty path as the current directory, and
    // removing that recursively would delete the working directory.
    if (!FPath.isEmpty() && !FKept)
        QDir(FPath).removeRecursively();
}

void TMailAttachmentFolder::KeepUntilExit()
{
    using namespace SendMailImpl;
    // A second call stops here, so a folder is listed once.
    if (FPath.isEmpty() || FKept)
        return;
    FKept = true;
    TKeptFolders &kept = Kept();
    const std::lock_guard lock(kept.Lock);
    kept.Paths.push_back(FPath);
    if (!kept.Registered) {
        kept.Registered = true;
        std::atexit(&RemoveAtExit);
        // The post routine runs while the application object is being destroyed, the atexit
        // handler later or when there was no such object. Running both is harmless, since the
        // first one leaves the list empty.
        if (QCoreApplication::instance())
            qAddPostRoutine(&RemoveAtExit);
    }
}

void RemoveKeptMailAttachments()
{
    using namespace SendMailImpl;
    std::vector<QString> paths;
    {
        TKeptFolders &kept = Kept();
        const std::lock_guard lock(kept.Lock);
        // The list is taken over under the lock and the slow deletion happens outside it; folders
        // kept meanwhile go into the fresh list.
        paths.swap(kept.Paths);
    }
    for (const QString &path : paths)
        QDir(path).removeRecursively();
}

// ---- Mail -------------------------------------------------------------------

TMAPIMail::TMAPIMail() = default;

TMAPIMail::~TMAPIMail()
{
    // Destroying a running QProcess kills it and can emit signals. Their handlers capture this
    // mail, so they are cut off first; otherwise Finished and OnDone could run on a mail half
    // destroyed.
    if (FProcess) {
        FProcess->disconnect();
        // The composer may already hold the files: they go at exit.
        if (FFolder)
            FFolder->KeepUntilExit();
    }
}

void TMAPIMail::TakeAttachmentFolder(std::unique_ptr<TMailAttachmentFolder> folder)
{
    // A folder held before is destroyed here, and its files with it unless it was kept.
    FFolder = std::move(folder);
}

bool TMAPIMail::Running() const
{
    return FProcess && FProcess->state() != QProcess::NotRunning;
}

QStringList TMAPIMail::MailArguments()
{
    using namespace SendMailImpl;
    // Comes first because xdg-email applies it to the options that follow.
    QStringList args{QStringLiteral("--utf8")};
    if (!Subject.isEmpty())
        args << QStringLiteral("--subject") << Subject;
    if (!Body.isEmpty())
        args << QStringLiteral("--body") << Body;
    // Main recipients are plain arguments without an option, so they are collected here and
    // appended after all options; copies go straight into args. The lines "cc: X" and "Y" end up
    // as --cc X ... Y.
    QStringList to;
    for (const QString &line : Recipients) {
        QString option;
        QString address = line;
        if (line.left(3).toUpper() == QLatin1String("CC:")) {
            option = QStringLiteral("--cc");
            address = line.mid(3);
        } else if (line.left(4).toUpper() == QLatin1String("BCC:")) {
            option = QStringLiteral("--bcc");
            address = line.mid(4);
        }
        // Trimmed before the two tests below, so "CC:  " counts as empty and a dash behind spaces
        // is still noticed.
        address = address.trimmed();
        if (address.isEmpty())
            continue;
        if (address.startsWith(u'-')) {
            qCWarning(lcReports) << "mail: recipient left out, it would read as an option";
            continue;
        }
        if (option.isEmpty())
            to << address;
        else
            args << option << address;
    }
    for (int i = 0; i < Attachments.size(); ++i) {
        QString path = Attachments.at(i);
        const QString own = QFileInfo(path).fileName();
        // Reduced to its last part so that a shown name holding folders cannot lead out of the
        // subfolder made below; "." and ".." are refused for the same reason.
        const QString shown = i < AttachmentNames.size() ? PlainName(AttachmentNames.at(i)) : QString();
        if (!shown.isEmpty() && shown != own && shown != QLatin1String(".") && shown != QLatin1String("..")) {
            // The composer shows a file's own name: give it the shown one.
            if (!FFolder)
                FFolder = std::make_unique<TMailAttachmentFolder>();
            if (FFolder->IsValid()) {
                // One subfolder per index keeps equal shown names apart: two attachments shown as
                // Report.pdf become 0/Report.pdf and 1/Report.pdf.
                const QString sub = FFolder->Path() + QString::number(i) + u'/';
                const QString target = sub + shown;
                // A copy already there is reused, so calling this again does not fail on it. If
                // the folder or the copy cannot be made, path is unchanged and the file is
                // attached under its own name.
                if (QDir().mkpath(sub) && (QFile::exists(target) || QFile::copy(path, target)))
                    path = target;
            }
        }
        args << QStringLiteral("--attach") << path;
    }
    args << to;
    return args;
}

bool TMAPIMail::Send()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    // May create FFolder, so each way out below has to end in Finished, which keeps or removes it.
    const QStringList args = MailArguments();
    if (program.isEmpty()) {
        qCWarning(lcReports) << "mail: xdg-email is not installed";
        Finished(MapiResults::Failure);
        return false;
    }
    FProcess = std::make_unique<QProcess>();
    FProcess->setProgram(program);
    FProcess->setArguments(args);
    // Nothing here reads the child's output, so it goes to the null device instead of piling up in
    // QProcess buffers.
    FProcess->setStandardInputFile(QProcess::nullDevice());
    FProcess->setStandardOutputFile(QProcess::nullDevice());
    FProcess->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(FProcess.get(), &QProcess::finished, FProcess.get(),
                     [this](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit)
                             qCWarning(lcReports) << "mail: xdg-email ended abnormally";
                         else if (code != 0)
                             qCWarning(lcReports) << "mail: xdg-email failed with exit code" << code;
                         Finished(status == QProcess::NormalExit ? SendMailImpl::ResultOfExitCode(code)
                                                                 : MapiResults::Failure);
                     });
    // QProcess emits no finished signal when the program fails to start, so that case is reported
    // here. Other errors are passed over: a crash also emits finished, and handling it twice would
    // run OnDone twice.
    QObject::connect(FProcess.get(), &QProcess::errorOccurred, FProcess.get(), [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            qCWarning(lcReports) << "mail: xdg-email did not start:" << FProcess->errorString();
            Finished(MapiResults::Failure);
        }
    });
    FProcess->start();
    // A failed start may be reported before start() returns; Finished has then stored Failure and
    // the answer is false.
    return FProcess->state() != QProcess::NotRunning || LastResult == MapiResults::Success;
}

void TMAPIMail::Finished(int result)
{
    // Stored before OnDone, which reads it.
    LastResult = result;
    if (FFolder) {
        // Success only means that the composer took the message, so the files must stay. FFolder
        // still points to the folder, but its destructor no longer removes it.
        if (result == MapiResults::Success)
            FFolder->KeepUntilExit();
        else
            FFolder.reset(); // the files were never handed over
    }
    if (OnDone)
        OnDone(*this);
}
