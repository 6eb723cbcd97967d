// Arbitrary bytes as a folder cache ("cache.tsc"). Every outcome is a list of
// entries named inside the folder, or ECacheFileError (the folder is then
// read afresh). What loads is saved and loads back with the same entries.
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitFileItem.h"
#include "core/files/UnitFileList.h"
#include "tests/fuzz/FuzzFiles.h"

#include <cstddef>
#include <cstdint>

namespace FuzzFolderCache {

bool SameEntry(const TFileItem &a, const TFileItem &b)
{
    return a.FileName == b.FileName && a.FileSize == b.FileSize && a.FileType == b.FileType &&
           a.ModifiedTime == b.ModifiedTime && a.LoadState == b.LoadState &&
           (!a.IsBatchFile() || a.Batch->Readings == b.Batch->Readings);
}

} // namespace FuzzFolderCache

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = FuzzFiles::Write(QStringLiteral("cache.tsc"), QByteArrayView(data, qsizetype(size)));
    TFileList list;
    bool whole = true;
    try {
        list.LoadCacheFile(path);
    } catch (const ECacheFileError &) {
        whole = false;
    }
    for (int i = 0; i < list.Count(); ++i) {
        const TFileItem &item = *list.GetItem(i);
        FUZZ_CHECK(item.FileName.startsWith(FuzzFiles::Folder()) && item.LoadState != LoadStates::Loaded);
        FUZZ_CHECK(!item.ShortName().isEmpty() && !item.ShortName().contains(u'/'));
    }
    if (!whole)
        return 0;
    const QString again = FuzzFiles::Folder() + QStringLiteral("again.tsc");
    list.SaveCacheFile(again);
    TFileList back;
    try {
        back.LoadCacheFile(again);
    } catch (const ECacheFileError &) {
        FUZZ_CHECK(false); // a cache the program wrote itself must load
    }
    FUZZ_CHECK(back.Count() == list.Count());
    for (int i = 0; i < list.Count(); ++i)
        FUZZ_CHECK(FuzzFolderCache::SameEntry(*list.GetItem(i), *back.GetItem(i)));
    return 0;
}
