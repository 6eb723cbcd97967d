// Arbitrary bytes as a handheld binary batch file. Every outcome must be
// whole batches or an Exception; no read past the bytes, no rows allocated
// beyond what the bytes can hold, and a failure leaves the list as it was.
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/mobile/UnitMobileFile.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TBatchList list;
    list.Add()->Name = QStringLiteral("before");
    try {
        list.ImportMobileStream(bytes, QStringLiteral("fuzz"));
        if (list.Count() != 1 && list.Count() != 7)
            __builtin_trap();
        for (int i = 0; i < list.Count(); ++i) {
            const TBatchItem &b = *list[i];
            // Every row took at least 11 bytes of the file.
            if (b.Rows < 0 || qsizetype(b.Rows) * 11 > bytes.size() || b.Readings > b.Rows)
                __builtin_trap();
            b.CalculateStatistics();
        }
    } catch (const Exception &) {
        if (list.Count() != 1 || list[0]->Name != QStringLiteral("before"))
            __builtin_trap();
    }
    (void)MobileFile::HeaderReadingCount(bytes);
    return 0;
}
