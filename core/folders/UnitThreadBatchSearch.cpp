#include "core/folders/UnitThreadBatchSearch.h"
#include "core/UnitLogCore.h"

#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/settings/UnitGaugeTypeList.h"

#include <QFile>
#include <QLocale>

#include <mutex>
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
        SearchFolder(Folder);
    } catch (const std::exception &e) {
        qCWarning(lcCore) << "Batch search ended:" << e.what();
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

    // The cached entries that still match the disk, plus what is new. The
    // cache is read, never written.
    TFileList list;
    list.SetFolder(folder);
    list.Reconcile();

    for (int i = 0; i < list.Count(); ++i) {
        const TFileItem *entry = list.GetItem(i);
        if (entry->FileType == FileTypes::Folder && ThreadBatchSearchImpl::IsRealFolder(entry->FileName))
            SearchFolder(entry->FileName);
    }
    if (!OnFound)
        return;
    for (int i = 0; i < list.Count(); ++i) {
        const TFileItem *entry = list.GetItem(i);
        if (entry->FileType == FileTypes::Folder)
            continue;
        ++FFilesExamined;
        if (Matches(*entry))
            Report(*entry);
    }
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

void TThreadBatchSearch::Report(const TFileItem &entry)
{
    // A header match has FileItem loaded already; other hits get their copy now.
    if (!FileItem || FileItem->FileName != entry.FileName || FileItem->LoadState != LoadStates::Loaded) {
        FileItem = std::make_unique<TFileItem>();
        FileItem->Assign(&entry);
    }
    Synchronize([this] { OnFound(); });
}
