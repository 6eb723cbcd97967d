#include "core/folders/UnitThreadBatchSearch.h"
#include "core/UnitLogCore.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "core/text/UnitUtilsNames.h"

#include "platform/UnitFileIO.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>

#include <mutex>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace ThreadBatchSearchImpl {

QString WithoutSlash(const QString &path)
{
    return path.size() > 1 && path.endsWith(u'/') ? path.chopped(1) : path;
}

// A folder that is not a symbolic link: walks never follow links, so a link
// loop cannot trap the search.
bool IsRealFolder(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(WithoutSlash(path)).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The starting folder may itself be reached through a link.
bool IsFolder(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString Upper(const QString &text)
{
    return QLocale().toUpper(text);
}

// Criteria whose field stands in the file as it was written: a file whose
// bytes cannot hold the text cannot match them. The others show names made
// from codes (or joined), which are not in the file.
constexpr std::uint16_t WrittenCriteria =
    SearchCriteria::Note | SearchCriteria::Tags | SearchCriteria::ProbeSerial | SearchCriteria::ProbeType;

// The search text as bytes when a field holding it must hold those bytes in
// the file: printable ASCII, none of the characters XML escapes. Empty
// otherwise (every file is then read whole).
QByteArray PlainPattern(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7e || u == '&' || u == '<' || u == '>' || u == '"' || u == '\'')
            return {};
        out.append(char(u));
    }
    return out;
}

char FoldCase(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// True only when no text field read from `bytes` can contain `pattern`
// (compared in upper case as the fields are, whatever the locale): the file
// is plain ASCII without references, comments, sections or instructions
// after the declaration, so each field is a run of its bytes, and no run
// holds the pattern in any letter case. One pass over the bytes.
bool CannotHold(const QByteArray &bytes, const QByteArray &pattern)
{
    const char *const data = bytes.constData();
    const qsizetype size = bytes.size(), length = pattern.size();
    const char first = FoldCase(pattern[0]);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 && c <= 0x7e && c != '&' && c != '<') {
            if (FoldCase(char(c)) == first && size - i >= length) {
                qsizetype k = 1;
                while (k < length && FoldCase(data[i + k]) == FoldCase(pattern[k]))
                    ++k;
                if (k == length)
                    return false; // may be in a field: read as a batch
            }
            continue;
        }
        if (c == '<') {
            if (i + 1 < size && (data[i + 1] == '!' || (data[i + 1] == '?' && i > 0)))
                return false;
        } else if (c != '\t' && c != '\n' && c != '\r') {
            return false; // a reference or a byte outside ASCII
        }
    }
    return true;
}

// The folders in `base` (with its trailing '/') that are folders themselves,
// not links to one, in name order. Read from the names alone where the
// system tells the type with them.
QStringList RealSubfolders(const QString &base)
{
    QStringList folders;
    DIR *dir = ::opendir(QFile::encodeName(base).constData());
    if (!dir)
        return folders;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
            continue;
        const QString path = base + QFile::decodeName(name);
        if (entry->d_type == DT_DIR || IsRealFolder(path))
            folders << path;
    }
    ::closedir(dir);
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return CompareNatural(a, b) < 0; });
    return folders;
}

// Batch hits of one folder whose headers are read one by one before the
// folder's cache is read for the rest.
constexpr int HeadersBeforeCache = 32;

// Hits are handed over when this many are gathered, or after this pause.
constexpr std::size_t DeliveryBatch = 512;
constexpr qint64 DeliveryPauseMs = 20;

// Files larger than this are read whole as batches, never looked at first.
constexpr qsizetype LookLimit = qsizetype(64) << 20;

} // namespace ThreadBatchSearchImpl

TThreadBatchSearch::TThreadBatchSearch(const QString &folder, std::uint16_t criteria, const QString &searchText)
    : Folder(folder), Criteria(criteria), SearchText(searchText), FileItem(std::make_unique<TFileItem>())
{
}

TThreadBatchSearch::~TThreadBatchSearch()
{
    TerminateAndWait();
}

void TThreadBatchSearch::Execute()
{
    try {
        FUpperText = ThreadBatchSearchImpl::Upper(SearchText);
        FPlainPattern = ThreadBatchSearchImpl::PlainPattern(SearchText);
        SearchFolder(Folder);
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "Batch search ended:" << e.what();
        try {
            DeliverFound(); // what was found before stands
        } catch (const std::exception &) {
            // the receiver failed: the first failure is the one told
        }
        if (OnError) {
            const auto *ours = dynamic_cast<const Exception *>(&e);
            ErrorText = ours ? ours->Message() : QString::fromUtf8(e.what());
            Synchronize([this] { OnError(); });
        }
    }
}

void TThreadBatchSearch::SearchFolder(const QString &folder)
{
    // A stop takes effect before the next folder, so the folder in hand is
    // always examined whole.
    if (Terminated() || !ThreadBatchSearchImpl::IsFolder(folder))
        return; // gone meanwhile: skipped

    // Sub-folders first, then the files of this folder, examined as the disk
    // gives them, so the first hits show while a large folder is still being
    // read. The folder's cache (read, never written) tells the header of
    // batch files it holds unchanged; it is read once a folder has more
    // batch hits than are quicker read one by one.
    const QString base = QDir::cleanPath(folder) + u'/';
    for (const QString &subfolder : ThreadBatchSearchImpl::RealSubfolders(base))
        SearchFolder(subfolder);
    if (!OnFound)
        return;
    TFolderCache cache;
    VisitFolderEntries(base, [&](const TFileItem &entry) {
        if (entry.FileType == FileTypes::Folder || entry.ShortName() == QLatin1String(FolderCacheName))
            return true;
        ++FFilesExamined;
        if (Matches(entry))
            Report(entry, cache);
        return true;
    });
    DeliverFound();
}

bool TThreadBatchSearch::Contains(const QString &field) const
{
    return !field.isEmpty() && ThreadBatchSearchImpl::Upper(field).contains(FUpperText);
}

bool TThreadBatchSearch::Matches(const TFileItem &entry)
{
    if (SearchText.isEmpty())
        return true;
    if ((Criteria & SearchCriteria::FileName) && Contains(entry.ShortName()))
        return true;
    if (!entry.IsBatchFile() || (Criteria & ~SearchCriteria::FileName) == 0)
        return false;
    // Most files of a search hold nothing like the text: their bytes tell so
    // without making a batch of them.
    using namespace ThreadBatchSearchImpl;
    if (!FPlainPattern.isEmpty() && (Criteria & ~(WrittenCriteria | SearchCriteria::FileName)) == 0) {
        QByteArray bytes;
        // Read up to the size the file had when opened (no read to see its end).
        if (ReadRegularFile(entry.FileName, bytes, LookLimit).Ok() && bytes.size() < LookLimit &&
            CannotHold(bytes, FPlainPattern))
            return false;
    }
    // The header describes the file's first batch once loaded; a file that
    // cannot be loaded matches no header criterion.
    FileItem = std::make_unique<TFileItem>();
    FileItem->Assign(&entry);
    if (!FileItem->Load())
        return false;
    return HeaderMatches();
}

bool TThreadBatchSearch::HeaderMatches()
{
    using namespace SearchCriteria;
    const TBatchItem &b = *FileItem->Batch;
    const auto on = [this](std::uint16_t bit) { return (Criteria & bit) != 0; };
    if (on(Note) && Contains(b.Note))
        return true;
    if (on(Tags) && b.Tags.ContainsValue(SearchText))
        return true;
    if (on(ProbeSerial) && Contains(b.ProbeSerialNumber))
        return true;
    if (on(ProbeType) && Contains(b.ProbeType))
        return true;
    if (on(ProbeSubTypes) && Contains(b.GetProbeSubTypes()))
        return true;
    if (on(BatchType) && Contains(BatchTypeName(b.BatchType)))
        return true;
    if (on(MeasureType) && Contains(MeasureTypeCaption(b.MeasureType, b.CountedAverageCount)))
        return true;
    if (on(CalibrationMethod) && Contains(CalibrationMethodName(b.CalibrationMethod)))
        return true;
    if (on(GaugeType)) {
        TGaugeTypeList &types = GaugeTypeList();
        std::lock_guard guard(types.LockObject());
        const TGaugeTypeItem *row = types.Find(b.GaugeTypeID);
        if (row && Contains(row->DisplayName))
            return true;
    }
    return false;
}

const TFileItem *TThreadBatchSearch::TFolderCache::Find(const TFileItem &entry, const QString &folder)
{
    if (!Read) {
        if (++HeadersRead <= ThreadBatchSearchImpl::HeadersBeforeCache)
            return nullptr;
        Read = true;
        List.SetFolder(folder);
        for (int i = 0; i < List.Count(); ++i)
            ByPath.insert(List.GetItem(i)->FileName, List.GetItem(i));
    }
    const TFileItem *known = ByPath.value(entry.FileName);
    // Only what the disk still shows as it was cached.
    if (!known || known->FileType != entry.FileType || known->ModifiedTime != entry.ModifiedTime ||
        known->FileSize != entry.FileSize)
        return nullptr;
    return known;
}

void TThreadBatchSearch::Report(const TFileItem &entry, TFolderCache &cache)
{
    // A header match has FileItem loaded already; other hits get their copy
    // now, with the header a row shows (from the cache or read here, not by
    // the window).
    if (!FileItem || FileItem->FileName != entry.FileName || FileItem->LoadState != LoadStates::Loaded) {
        FileItem = std::make_unique<TFileItem>();
        FileItem->Assign(&entry);
        if (FileItem->IsBatchFile()) {
            if (const TFileItem *known = cache.Find(entry, entry.Folder()))
                FileItem->Assign(known);
            if (FileItem->LoadState == LoadStates::Unknown)
                FileItem->LoadHeader();
        }
    }
    FFound.push_back(std::move(FileItem));
    FileItem = std::make_unique<TFileItem>();
    // The first hit goes at once; later ones in batches, so that many hits
    // cost the main thread few turns.
    if (!FSinceDelivery.isValid() || FFound.size() >= ThreadBatchSearchImpl::DeliveryBatch ||
        FSinceDelivery.elapsed() >= ThreadBatchSearchImpl::DeliveryPauseMs)
        DeliverFound();
}

void TThreadBatchSearch::DeliverFound()
{
    if (FFound.empty())
        return;
    FSinceDelivery.start();
    // Taken first: a receiver that throws does not get them again.
    std::vector<std::unique_ptr<TFileItem>> found;
    found.swap(FFound);
    Synchronize([this, &found] {
        for (auto &item : found) {
            FileItem = std::move(item);
            OnFound();
        }
    });
    FileItem = std::make_unique<TFileItem>();
}
