#include "comms/bluetooth/UnitEnumProcs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace UnitEnumProcsImpl {

constexpr qint64 MaxExecutableBytes = 64 * 1024 * 1024;
constexpr std::uint32_t FixedInfoSignature = 0xFEEF04BD;

std::uint32_t Le32(const char *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v; // the files are little-endian, as is every platform we build for
}

} // namespace UnitEnumProcsImpl

TProcessList::TProcessList(QString procRoot) : FRoot(std::move(procRoot))
{
    Refresh();
}

void TProcessList::Refresh()
{
    FItems.clear();
    const QStringList entries = QDir(FRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        bool number = false;
        const std::uint32_t id = entry.toUInt(&number);
        if (!number)
            continue;
        // Only the link itself is read; a process whose link cannot be read
        // (another user's, or gone meanwhile) is left out.
        const QString target = QFile::symLinkTarget(FRoot + QLatin1Char('/') + entry + QStringLiteral("/exe"));
        if (target.isEmpty())
            continue;
        auto process = std::make_unique<TProcess>();
        process->ProcessID = id;
        const QFileInfo info(target);
        process->ExeName = info.fileName();
        process->ExePath = info.path() + QLatin1Char('/');
        FItems.push_back(std::move(process));
    }
}

TProcess *TProcessList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FItems[static_cast<std::size_t>(index)].get();
}

QString FileProductVersion(const QString &fileName)
{
    using namespace UnitEnumProcsImpl;
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.read(MaxExecutableBytes);
    // The fixed version record: signature, structure version, file version
    // (two words), product version (two words); it sits 4-byte aligned.
    for (qsizetype at = 0; at + 24 <= data.size(); at += 4) {
        if (Le32(data.constData() + at) != FixedInfoSignature)
            continue;
        const std::uint32_t ms = Le32(data.constData() + at + 16);
        const std::uint32_t ls = Le32(data.constData() + at + 20);
        return QStringLiteral("%1.%2.%3.%4").arg(ms >> 16).arg(ms & 0xFFFF).arg(ls >> 16).arg(ls & 0xFFFF);
    }
    return {};
}
