// Arbitrary bytes as a single-batch file (".tsb") in a folder listing: the
// reading count is learnt from the start of the file (or, failing that, from
// a whole load). Every outcome is a count or a failed entry; an entry that
// fails keeps what it had.
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitFileItem.h"
#include "tests/fuzz/FuzzFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = FuzzFiles::Write(QStringLiteral("x.tsb"),
                                          QByteArrayView(data, qsizetype(size)));
    TFileItem item;
    item.FileName = path;
    item.FileType = FileTypes::SingleBatch;
    item.Batch->Readings = -7;
    if (item.LoadHeader()) {
        FUZZ_CHECK(item.LoadState == LoadStates::Header || item.LoadState == LoadStates::Loaded);
        FUZZ_CHECK(item.FileSize == std::int32_t(size));
    } else {
        FUZZ_CHECK(item.LoadState == LoadStates::Unknown && item.Batch->Readings == -7);
    }
    return 0;
}
