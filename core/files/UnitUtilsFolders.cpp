// Folders: shell folders, enumeration, file kinds.
#include "core/files/UnitUtilsFolders.h"
#include "core/text/UnitUtilsNames.h"
#include "core/pictures/UnitUtilsGraphics.h"
#include "core/files/UnitUtilsInternal.h"

#include "platform/UnitCodePage.h"
#include "platform/UnitException.h"
#include "platform/UnitFormat.h"
#include "platform/UnitLocalizer.h"
#include "core/text/UnitNumberText.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitRegistry.h"
#include "platform/UnitShellExecute.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPicture>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

// Takes a folder's matching entries in one go and hands them out one at a time, alongside shell
// folder lookups and checks by extension. FindFirstEntry lists, filters and sorts the entries into
// a TSearchState owned by the caller's record, then fetches the first through FindNextEntry, which
// moves Next along until FindCloseEntry drops the state. The set of names is fixed at the first
// call. Copies of a record share the state, so advancing one advances them all.
struct TSearchState
{
    QFileInfoList Entries;
    qsizetype Next = 0;
};

namespace UtilsFoldersImpl {

// Windows wildcard match: '*' any run, '?' one character, case ignored.
bool WildcardMatch(QStringView mask, QStringView name)
{
    // starM is the last '*' seen and starN the place in the name where its run ends. For "*.tsb"
    // and "a.b.tsb" the '.' first matches at 1, fails on 'b' against 't', and the run grows until
    // ".tsb" fits at 3.
    qsizetype m = 0, n = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == QLatin1Char('?')
                                || QChar::toCaseFolded(mask[m].unicode()) == QChar::toCaseFolded(name[n].unicode()))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which may match nothing, can remain: "ab*" matches "ab",
    // "ab?" does not.
    while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

std::atomic<int> NextFindHandle{1};

void FillRecord(TSearchRec &rec, const QFileInfo &fi, const QString &name)
{
    rec.Name = name;
    std::uint32_t attr = 0;
    // isDir follows links, so a link to a folder gets 0x410 and a link to a file 0x420.
    if (fi.isSymLink())
        attr |= faSymLink;
    if (fi.isDir())
        attr |= faDirectory;
    else
        attr |= faArchive;
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String(".."))
        attr |= faHidden;
    // exists is false for a broken link, which keeps it from being marked read-only just because
    // its target cannot be written.
    if (fi.exists() && !fi.isWritable())
        attr |= faReadOnly;
    rec.Attr = attr;
    rec.FullSize = fi.isDir() ? 0 : std::max<qint64>(0, fi.size());
    // A 5 GiB file (5368709120 bytes) gives 1073741824 here; FullSize keeps the real length.
    rec.Size = static_cast<std::uint32_t>(static_cast<quint64>(rec.FullSize) & 0xFFFFFFFFu);
    QDateTime modified = fi.lastModified();
    if (!modified.isValid() && fi.isSymLink())
        modified = fi.fileTime(QFileDevice::FileModificationTime);
    rec.Time = QDateTimeToDosDateTime(modified.toLocalTime());
}

} // namespace UtilsFoldersImpl

// ---- Files and folders -------------------------------------------------

QString GetShellFolder(int csidl)
{
    return GetShellFolderPath(csidl, false);
}

QString GetShellFolderCreate(int csidl)
{
    return GetShellFolderPath(csidl, true);
}

QString GetAppDataFolder()
{
    QString folder = GetShellFolderCreate(CSIDL_LOCAL_APPDATA);
    if (folder.isEmpty())
        folder = GetShellFolder(CSIDL_APPDATA);
    // An empty result stays empty instead of turning into "/".
    return UnitUtilsInternal::WithSlash(folder);
}

QString GetTempFolder()
{
    return UnitUtilsInternal::WithSlash(GetShellFolder(CSIDL_TEMP));
}

int FindFirstEntry(const QString &pattern, TSearchRec &rec)
{
    // Closing first means that every error return below leaves the record closed.
    FindCloseEntry(rec);
    QString p = pattern;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : p.left(slash));
    QString mask = slash < 0 ? p : p.mid(slash + 1);
    // Matched literally, "*.*" would miss names without a dot.
    if (mask == QLatin1String("*.*"))
        mask = QStringLiteral("*");
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        return FindResult::PathNotFound;
    if (mask.isEmpty())
        return FindResult::FileNotFound;

    auto state = std::make_shared<TSearchState>();
    QDir dir(folder);
    // On Unix, System also brings in broken links and special files.
    const QFileInfoList all = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &fi : all)
        if (UtilsFoldersImpl::WildcardMatch(mask, fi.fileName()))
            state->Entries.append(fi);
    std::sort(state->Entries.begin(), state->Entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return QString::compare(a.fileName(), b.fileName(), Qt::CaseInsensitive) < 0;
    });
    if (state->Entries.isEmpty())
        return FindResult::FileNotFound;
    rec.State = state;
    rec.FindHandle = UtilsFoldersImpl::NextFindHandle.fetch_add(1);
    return FindNextEntry(rec);
}

int FindNextEntry(TSearchRec &rec)
{
    if (rec.FindHandle == -1 || !rec.State)
        return FindResult::InvalidHandle;
    TSearchState &s = *rec.State;
    // At the end the record keeps the last entry's data, and further calls give the same code.
    if (s.Next >= s.Entries.size())
        return FindResult::NoMoreFiles;
    const QFileInfo &fi = s.Entries[s.Next++];
    UtilsFoldersImpl::FillRecord(rec, fi, fi.fileName());
    return FindResult::Success;
}

void FindCloseEntry(TSearchRec &rec)
{
    rec.FindHandle = -1;
    rec.State.reset();
}

bool HasSubfolders(const QString &folder)
{
    const QDir dir(folder);
    return dir.exists()
        && !dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

bool PathExists(const QString &path)
{
    // Links are followed, so a broken link counts as not existing.
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool IsImageFile(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("jpg") || ext == QLatin1String("bmp") || ext == QLatin1String("wmf")
        || ext == QLatin1String("emf");
}

bool IsPdfFile(const QString &path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("pdf");
}
