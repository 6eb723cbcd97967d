#include "core/folders/UnitFolderTree.h"

#include "core/settings/UnitGaugeManage.h"
#include "core/text/UnitPerformance.h"
#include "core/files/UnitThreadBatchSave.h"
#include "core/files/UnitUtilsFolders.h"
#include "platform/UnitFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace FolderTreeImpl {

std::mutex ConfirmLock;
TTreeConfirm RegisteredConfirm;

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

QString WithoutSlash(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

QString WithSlash(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString FullPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString NameOf(const QString &path)
{
    const QString p = WithoutSlash(path);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

QString FolderOf(const QString &path)
{
    const QString p = WithoutSlash(path);
    const qsizetype slash = p.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : p.left(slash));
}

Exception Failure(const TResStringRec &text, const QString &name = QString())
{
    return Exception(FormatText(LoadResStringCached(text), {name}));
}

// What a path is, without following a final link.
enum class TKind { Missing, File, Folder, Link };

TKind KindOf(const QString &path)
{
    struct stat st{};
    if (::lstat(Native(WithoutSlash(path)).constData(), &st) != 0)
        return TKind::Missing;
    if (S_ISLNK(st.st_mode))
        return TKind::Link;
    return S_ISDIR(st.st_mode) ? TKind::Folder : TKind::File;
}

bool IsFolderFollowingLinks(const QString &path)
{
    struct stat st{};
    return ::stat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The same directory entry (also a hard link of it).
bool SameEntry(const QString &a, const QString &b)
{
    struct stat sa{}, sb{};
    return ::lstat(Native(a).constData(), &sa) == 0 && ::lstat(Native(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The path with every link of its existing part resolved.
QString CanonicalPath(const QString &path)
{
    QString head = WithoutSlash(path);
    QString tail;
    while (!head.isEmpty()) {
        const QString canonical = QFileInfo(head).canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical + tail;
        const qsizetype slash = head.lastIndexOf(u'/');
        if (slash <= 0)
            break;
        tail = head.mid(slash) + tail;
        head = head.left(slash);
    }
    return WithoutSlash(path);
}

struct TEntry
{
    QString Name;
    TKind Kind;
};

// The entries of a folder that match the mask, as they are now.
std::vector<TEntry> ListEntries(const QString &folder, const QString &mask)
{
    std::vector<TEntry> entries;
    TSearchRec rec;
    for (int r = FindFirstEntry(WithSlash(folder) + mask, rec); r == FindResult::Success; r = FindNextEntry(rec)) {
        if (rec.Name == QLatin1String(".") || rec.Name == QLatin1String(".."))
            continue;
        const TKind kind = KindOf(WithSlash(folder) + rec.Name);
        if (kind != TKind::Missing)
            entries.push_back({rec.Name, kind});
    }
    FindCloseEntry(rec);
    return entries;
}

bool IsFolderLink(const QString &path)
{
    return KindOf(path) == TKind::Link && IsFolderFollowingLinks(path);
}

TTreeAnswer Ask(bool isFolder, const QString &path, const TTreeConfirm &confirm)
{
    TTreeQuestion question;
    question.IsFolder = isFolder;
    question.Name = NameOf(path);
    question.Message =
        FormatText(LoadResStringCached(isFolder ? SFolderAlreadyExists : SFileAlreadyExists), {question.Name});
    TTreeConfirm ask = confirm;
    if (!ask) {
        std::lock_guard guard(ConfirmLock);
        ask = RegisteredConfirm;
    }
    return ask ? ask(question) : TTreeAnswer::Cancel;
}

// Asks before something existing is replaced: False when the user said No.
bool MayReplace(bool isFolder, const QString &path, bool &yesToAll, const TTreeConfirm &confirm)
{
    if (yesToAll)
        return true;
    switch (Ask(isFolder, path, confirm)) {
    case TTreeAnswer::Cancel:
        throw ETreeCancelled(LoadResStringCached(SCopyCancelled));
    case TTreeAnswer::No:
        return false;
    case TTreeAnswer::YesToAll:
        yesToAll = true;
        return true;
    case TTreeAnswer::Yes:
        break;
    }
    return true;
}

// ---- gauge links

// A path relative to the gauge list's data folder; empty outside it.
QString RelativeName(const TGaugeList &gauges, const QString &path)
{
    const QString data = WithSlash(QDir::cleanPath(gauges.DataFolder));
    const QString full = FullPath(path);
    if (gauges.DataFolder.isEmpty() || !full.startsWith(data) || full.size() == data.size())
        return QString();
    return full.mid(data.size());
}

void SaveGaugesIfKept()
{
    if (!GaugesFileName().isEmpty())
        SaveGauges();
}

void UnlinkGauges(const QString &path)
{
    TGaugeList &gauges = GaugeList();
    std::lock_guard guard(gauges.LockObject());
    const QString name = RelativeName(gauges, path);
    if (!name.isEmpty() && gauges.UnlinkBatchFile(name))
        SaveGaugesIfKept();
}

// After a move: links to a replaced destination go, links to the source
// follow it (or go, when it left the data folder).
void RelinkGauges(const QString &source, const QString &destination, bool replaced)
{
    TGaugeList &gauges = GaugeList();
    std::lock_guard guard(gauges.LockObject());
    const QString from = RelativeName(gauges, source);
    const QString to = RelativeName(gauges, destination);
    bool changed = false;
    if (replaced && !to.isEmpty())
        changed = gauges.UnlinkBatchFile(to);
    if (!from.isEmpty())
        changed = (to.isEmpty() ? gauges.UnlinkBatchFile(from) : gauges.RenameBatchFile(from, to)) || changed;
    if (changed)
        SaveGaugesIfKept();
}

// ---- single files

// Removes a file (or a link) with its queued saves; under the saver's locks
// so that no write of it is under way.
bool RemoveWithSaves(const QString &path, bool goneIsRemoved = false)
{
    const auto remove = [&path, goneIsRemoved] {
        return ::unlink(Native(path).constData()) == 0 || (goneIsRemoved && errno == ENOENT);
    };
    TThreadBatchSave *saver = BatchSaver();
    return saver ? saver->DeleteFile(path, remove) : remove();
}

void DeleteOneFile(const QString &path, bool goneIsRemoved = false)
{
    UnlinkGauges(path);
    if (!RemoveWithSaves(path, goneIsRemoved))
        throw Failure(SUnableToDeleteFile, path);
}

// A copy of `source` written beside `destination` under a hidden temporary
// name, with the source's last-write time; removed again unless released.
// A source that is a symbolic link is copied as a link with the same target,
// never as the content it leads to: a link in a data folder must not pull a
// file from elsewhere into a copy.
class TTempCopy
{
public:
    TTempCopy(const QString &source, const QString &destination)
    {
        struct stat link{};
        if (::lstat(Native(source).constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
            CopyLink(source, destination);
            return;
        }
        // O_NOFOLLOW: a file that became a link since it was looked at is
        // not read through.
        const int in = ::open(Native(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st{};
        if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (in >= 0)
                ::close(in);
            throw Failure(SCannotReadSource);
        }
        QByteArray name = Native(WithSlash(FolderOf(destination)) + QLatin1String(".~copy-XXXXXX"));
        const int out = ::mkostemp(name.data(), O_CLOEXEC);
        if (out < 0) {
            ::close(in);
            throw Failure(SUnableToCopyFile, destination);
        }
        FPath = name;
        bool readFailed = false;
        bool ok = CopyBytes(in, out, readFailed);
        ok = ok && ::fchmod(out, st.st_mode & 0777) == 0;
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ok = ok && ::futimens(out, times) == 0;
        ok = ok && ::fdatasync(out) == 0;
        ok = ::close(out) == 0 && ok;
        ::close(in);
        if (!ok) {
            Discard();
            throw readFailed ? Failure(SCannotReadSource) : Failure(SUnableToCopyFile, destination);
        }
    }
    ~TTempCopy() { Discard(); }
    TTempCopy(const TTempCopy &) = delete;
    TTempCopy &operator=(const TTempCopy &) = delete;

    const QByteArray &Path() const { return FPath; }
    void Release() { FPath.clear(); }

private:
    void CopyLink(const QString &source, const QString &destination)
    {
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(Native(source).constData(), target.data(), std::size_t(target.size()));
        if (n < 0 || n >= target.size())
            throw Failure(SCannotReadSource);
        target.truncate(n);
        const QByteArray folder = Native(WithSlash(FolderOf(destination)));
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = folder + ".~link-" + QByteArray::number(::getpid()) + '-' +
                                    QByteArray::number(++counter);
            if (::symlink(target.constData(), name.constData()) == 0) {
                FPath = name;
                return;
            }
            if (errno != EEXIST)
                break;
        }
        throw Failure(SUnableToCopyFile, destination);
    }
    static bool CopyBytes(int in, int out, bool &readFailed)
    {
        std::vector<char> buffer(256 * 1024);
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                readFailed = true;
                return false;
            }
            if (n == 0)
                return true;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return false;
                done += w;
            }
        }
    }
    void Discard()
    {
        if (!FPath.isEmpty())
            ::unlink(FPath.constData());
        FPath.clear();
    }

    QByteArray FPath;
};

// Renames without replacing: False with errno EEXIST when the destination
// exists (a dangling link counts as existing).
bool RenameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system without the flag: a hard link fails on any existing name.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;
    struct stat st{};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

void CopyOneFile(const QString &source, const QString &destination, bool &yesToAll, const TTreeConfirm &confirm)
{
    const TKind kind = KindOf(source);
    if (kind != TKind::Link && !QFileInfo(source).isFile())
        throw Failure(SCannotReadSource);
    if (SameEntry(source, destination))
        return; // a file copied onto itself: nothing to do
    bool replace = yesToAll;
    if (!replace && KindOf(destination) != TKind::Missing) {
        if (!MayReplace(false, destination, yesToAll, confirm))
            return;
        replace = true;
    }
    if (KindOf(destination) == TKind::Folder)
        throw Failure(SUnableToCopyFile, destination);
    TTempCopy copy(source, destination);
    const QByteArray target = Native(destination);
    for (;;) {
        if (replace) {
            // Renamed over the destination: a link there is replaced, never
            // written through. The replaced file's saves and links go.
            TThreadBatchSave *saver = BatchSaver();
            const auto rename = [&] { return ::rename(copy.Path().constData(), target.constData()) == 0; };
            if (!(saver ? saver->DeleteFile(destination, rename) : rename()))
                throw Failure(SUnableToCopyFile, destination);
            copy.Release();
            UnlinkGauges(destination);
            return;
        }
        if (RenameNoReplace(copy.Path(), target)) {
            copy.Release();
            return;
        }
        if (errno != EEXIST)
            throw Failure(SUnableToCopyFile, destination);
        // Made meanwhile by someone else: ask as for any existing file.
        if (!MayReplace(false, destination, yesToAll, confirm))
            return;
        replace = true;
    }
}

// Gives the file its new name; across file systems by copy and delete.
bool MoveEntry(const QString &source, const QString &destination, bool replace)
{
    const QByteArray from = Native(source);
    const QByteArray to = Native(destination);
    if (replace ? ::rename(from.constData(), to.constData()) == 0 : RenameNoReplace(from, to))
        return true;
    // The source must be removable before anything is copied, so that a
    // move across file systems does not end with the file in both places.
    if (errno != EXDEV || KindOf(source) != TKind::File ||
        ::access(Native(FolderOf(source)).constData(), W_OK) != 0)
        return false;
    TTempCopy copy(source, destination);
    if (replace ? ::rename(copy.Path().constData(), to.constData()) != 0 : !RenameNoReplace(copy.Path(), to))
        return false;
    copy.Release();
    // Should the source still refuse to go, both copies stay and the move
    // counts as failed: nothing is lost and no link changes.
    return ::unlink(from.constData()) == 0;
}

void MoveOneFile(const QString &source, const QString &destination, bool &yesToAll, const TTreeConfirm &confirm)
{
    if (KindOf(source) == TKind::Missing)
        throw Failure(SCannotReadSource);
    if (SameEntry(source, destination))
        return;
    bool replace = false;
    for (;;) {
        if (!replace && KindOf(destination) != TKind::Missing) {
            if (!MayReplace(false, destination, yesToAll, confirm))
                return; // No: the file stays where it is
            replace = true;
        }
        if (replace && KindOf(destination) == TKind::Folder)
            throw Failure(SUnableToDeleteFile, destination);
        // The saver's copies of the source follow it, those of a replaced
        // destination go; the links change only once the file has moved.
        TThreadBatchSave *saver = BatchSaver();
        int error = 0;
        const auto move = [&] {
            const bool moved = MoveEntry(source, destination, replace);
            error = moved ? 0 : errno;
            return moved;
        };
        if (saver ? saver->MoveFile(source, destination, move) : move()) {
            RelinkGauges(source, destination, replace);
            return;
        }
        if (error != EEXIST || replace)
            throw Failure(SUnableToMoveFile, destination);
        // Made meanwhile: ask as for any existing file.
    }
}

// ---- folders

// The two folder paths with a trailing '/', after refusing a destination
// inside the source (also through links) and a destination that is a link.
void CheckFolders(const QString &source, const QString &destination, QString &src, QString &dst)
{
    src = WithSlash(FullPath(source));
    dst = WithSlash(FullPath(destination));
    if (dst.startsWith(src) || WithSlash(CanonicalPath(dst)).startsWith(WithSlash(CanonicalPath(src))))
        throw Failure(SDestinationSameAsSource);
    if (KindOf(dst) == TKind::Link)
        throw Failure(SUnableToCreateDirectories);
}

void MakeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder) || KindOf(folder) != TKind::Folder)
        throw Failure(SUnableToCreateDirectories);
}

void Step(const TTreeProgress &progress, const QString &path)
{
    if (progress)
        progress(path);
}

void CopyFolder(const QString &source, const QString &destination, bool &yesToAll, const QString &mask,
                const TTreeConfirm &confirm, const TTreeProgress &progress)
{
    QString src, dst;
    CheckFolders(source, destination, src, dst);
    if (KindOf(dst) != TKind::Missing && !MayReplace(true, dst, yesToAll, confirm))
        return;
    const std::vector<TEntry> entries = ListEntries(src, mask);
    for (const TEntry &e : entries)
        if (e.Kind == TKind::Folder)
            CopyFolder(src + e.Name, dst + e.Name, yesToAll, mask, confirm, progress);
    MakeFolder(dst);
    for (const TEntry &e : entries)
        if (e.Kind == TKind::File || (e.Kind == TKind::Link && !IsFolderLink(src + e.Name))) {
            Step(progress, src + e.Name);
            CopyOneFile(src + e.Name, dst + e.Name, yesToAll, confirm);
        }
}

void MoveFolder(const QString &source, const QString &destination, bool &yesToAll, const QString &mask,
                const TTreeConfirm &confirm, const TTreeProgress &progress)
{
    QString src, dst;
    CheckFolders(source, destination, src, dst);
    if (KindOf(dst) != TKind::Missing && !MayReplace(true, dst, yesToAll, confirm))
        return; // No: the whole folder stays
    const std::vector<TEntry> entries = ListEntries(src, mask);
    for (const TEntry &e : entries)
        if (e.Kind == TKind::Folder)
            MoveFolder(src + e.Name, dst + e.Name, yesToAll, mask, confirm, progress);
    MakeFolder(dst);
    for (const TEntry &e : entries)
        if (e.Kind == TKind::File || (e.Kind == TKind::Link && !IsFolderLink(src + e.Name))) {
            Step(progress, src + e.Name);
            MoveOneFile(src + e.Name, dst + e.Name, yesToAll, confirm);
        }
    // Whatever was left out keeps the folder.
    ::rmdir(Native(WithoutSlash(src)).constData());
}

void DeleteFolder(const QString &folder, const QString &mask, const TTreeProgress &progress)
{
    const QString path = WithSlash(folder);
    // Others may write in the folder while it goes (a pane's cache written
    // beside and renamed): a listed file already gone counts as deleted, and
    // a file that came after the listing is taken by another pass.
    constexpr int Passes = 3;
    for (int pass = 1;; ++pass) {
        const std::vector<TEntry> entries = ListEntries(path, mask);
        for (const TEntry &e : entries)
            if (e.Kind == TKind::Folder)
                DeleteFolder(path + e.Name, mask, progress);
        for (const TEntry &e : entries)
            if (e.Kind != TKind::Folder) {
                Step(progress, path + e.Name);
                DeleteOneFile(path + e.Name, true); // a link goes itself, never what it points at
            }
        if (::rmdir(Native(WithoutSlash(folder)).constData()) == 0 || mask != QLatin1String("*.*"))
            return;
        if ((errno != ENOTEMPTY && errno != EEXIST) || pass == Passes)
            throw Failure(SUnableToDeleteDirectory, WithoutSlash(folder));
    }
}

} // namespace FolderTreeImpl

void SetTreeConfirmation(TTreeConfirm confirm)
{
    std::lock_guard guard(FolderTreeImpl::ConfirmLock);
    FolderTreeImpl::RegisteredConfirm = std::move(confirm);
}

TTreeAnswer AskTreeConfirmation(const TTreeQuestion &question)
{
    TTreeConfirm ask;
    {
        std::lock_guard guard(FolderTreeImpl::ConfirmLock);
        ask = FolderTreeImpl::RegisteredConfirm;
    }
    return ask ? ask(question) : TTreeAnswer::Cancel;
}

void DeleteTree(const QString &path, const QString &mask, const TTreeProgress &progress)
{
    using namespace FolderTreeImpl;
    if (KindOf(path) == TKind::Folder) {
        DeleteFolder(path, mask, progress);
    } else {
        Step(progress, WithoutSlash(path));
        DeleteOneFile(WithoutSlash(path));
    }
}

void CopyTree(const QString &source, const QString &destination, bool &yesToAll, const QString &mask,
              const TTreeConfirm &confirm, const TTreeProgress &progress)
{
    using namespace FolderTreeImpl;
    // The folder named by the caller may be reached through a link; links
    // further down are not followed.
    if (IsFolderFollowingLinks(source)) {
        CopyFolder(source, destination, yesToAll, mask, confirm, progress);
    } else {
        Step(progress, WithoutSlash(source));
        CopyOneFile(WithoutSlash(source), WithoutSlash(destination), yesToAll, confirm);
    }
}

void MoveTree(const QString &source, const QString &destination, bool &yesToAll, const QString &mask,
              const TTreeConfirm &confirm, const TTreeProgress &progress)
{
    using namespace FolderTreeImpl;
    if (KindOf(source) == TKind::Folder) {
        MoveFolder(source, destination, yesToAll, mask, confirm, progress);
    } else {
        Step(progress, WithoutSlash(source));
        MoveOneFile(WithoutSlash(source), WithoutSlash(destination), yesToAll, confirm);
    }
}
