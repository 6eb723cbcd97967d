// Arbitrary bytes as a ZIP archive: the structure check, every entry's
// inflation and CRC, and the name check. Every outcome must be entries or an
// Exception; no read past the data, no allocation beyond what it holds.
#include "core/archive/UnitZipFile.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TZipFile zip;
    try {
        zip.ReadEntries(buffer, QStringLiteral("fuzz.zip"), [&](int, int) {
            const QString name = zip.EntryName(0);
            const QString safe = SafeRelativeEntryPath(name);
            if (!safe.isEmpty() && (safe.startsWith(u'/') || safe.split(u'/').contains(QStringLiteral(".."))))
                __builtin_trap(); // a name that would leave its folder
            try {
                const QByteArray out = zip.GetUncompressed(0);
                if (quint64(out.size()) != zip.Files[0].UncompressedSize)
                    __builtin_trap();
            } catch (const Exception &) {
            }
            return true;
        });
    } catch (const Exception &) {
    }
    return 0;
}
