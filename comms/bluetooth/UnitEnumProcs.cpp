#include "comms/bluetooth/UnitEnumProcs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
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

std::uint16_t Le16(const char *p)
{
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One block of a version resource: length, value length, type (1: text,
// value length in UTF-16 units), zero-terminated UTF-16 key, then the value
// and the child blocks, each 4-byte aligned from the block's start.
struct TVersionBlock
{
    qsizetype Begin = 0, End = 0; // the block within the data
    QString Key;
    qsizetype ValueBegin = 0, ValueEnd = 0;
    qsizetype ChildrenBegin = 0;
};

qsizetype Align4(qsizetype at, qsizetype base)
{
    return base + ((at - base + 3) & ~qsizetype(3));
}

// Reads the block at `at`, which must lie within [at, limit); false when it
// does not.
bool ReadVersionBlock(const QByteArray &data, qsizetype at, qsizetype limit, TVersionBlock &block)
{
    if (at < 0 || at + 6 > limit)
        return false;
    const std::uint16_t length = Le16(data.constData() + at);
    const std::uint16_t valueLength = Le16(data.constData() + at + 2);
    const std::uint16_t type = Le16(data.constData() + at + 4);
    if (length < 6 || at + length > limit)
        return false;
    block.Begin = at;
    block.End = at + length;
    block.Key.clear();
    qsizetype p = at + 6;
    for (;; p += 2) {
        if (p + 2 > block.End)
            return false; // key without its zero
        const char16_t c = Le16(data.constData() + p);
        if (c == 0)
            break;
        block.Key.append(QChar(c));
    }
    block.ValueBegin = std::min(Align4(p + 2, at), block.End);
    const qsizetype valueBytes = type == 1 ? qsizetype(valueLength) * 2 : qsizetype(valueLength);
    block.ValueEnd = std::min(block.ValueBegin + valueBytes, block.End);
    block.ChildrenBegin = std::min(Align4(block.ValueEnd, at), block.End);
    return true;
}

// The "ProductVersion" text of the first string table that has one; empty
// when there is none or the resource is damaged.
QString ProductVersionText(const QByteArray &data)
{
    static const QByteArray RootKey = QByteArray::fromRawData(
        reinterpret_cast<const char *>(u"VS_VERSION_INFO"), 15 * 2);
    qsizetype from = 0;
    for (;;) {
        const qsizetype key = data.indexOf(RootKey, from);
        if (key < 0)
            return {};
        from = key + 2;
        TVersionBlock root;
        if (!ReadVersionBlock(data, key - 6, data.size(), root) || root.Key != QLatin1String("VS_VERSION_INFO"))
            continue;
        TVersionBlock info, table, string;
        for (qsizetype a = root.ChildrenBegin; ReadVersionBlock(data, a, root.End, info); a = Align4(info.End, root.Begin)) {
            if (info.Key != QLatin1String("StringFileInfo"))
                continue;
            for (qsizetype b = info.ChildrenBegin; ReadVersionBlock(data, b, info.End, table); b = Align4(table.End, info.Begin)) {
                for (qsizetype c = table.ChildrenBegin; ReadVersionBlock(data, c, table.End, string);
                     c = Align4(string.End, table.Begin)) {
                    if (string.Key != QLatin1String("ProductVersion"))
                        continue;
                    QString text;
                    for (qsizetype p = string.ValueBegin; p + 2 <= string.ValueEnd; p += 2) {
                        const char16_t ch = Le16(data.constData() + p);
                        if (ch == 0)
                            break;
                        text.append(QChar(ch));
                    }
                    return text.trimmed();
                }
            }
        }
        return {};
    }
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
    const QString text = ProductVersionText(data);
    if (!text.isEmpty())
        return text;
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
