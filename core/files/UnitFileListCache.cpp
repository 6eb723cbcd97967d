// The folder cache "cache.tsc": one "File" element per entry, headers at
// most, names kept inside the folder.
#include "core/files/UnitFileList.h"
#include "core/files/UnitFileListInternal.h"
#include "core/text/UnitPerformance.h"
#include "core/UnitLogCore.h"

#include "core/xml/GmXml.h"
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitSafeName.h"

#include "platform/UnitCodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cstring>

void TFileItem::WriteCacheXml(TGmXmlNodeList &list) const
{
    TGmXmlNode *file = list.AddElement(u"File");
    TGmXmlNodeList &c = file->Children();
    c.AddElement(u"FileSize")->SetAsInteger(FileSize);
    c.AddElement(u"FileType")->SetAsInteger(FileType);
    c.AddElement(u"FileName")->SetAsString(ShortName());
    c.AddElement(u"FileModifiedTime")->SetAsInteger(ModifiedTime);
    c.AddElement(u"Readings")->SetAsInteger(IsBatchFile() ? Readings() : 0);
    if (LoadState != LoadStates::Unknown)
        c.AddElement(u"LoadState")->SetAsInteger(LoadStates::Header);
}

bool TFileItem::ReadCacheXml(const TGmXmlNode &node, const QString &folder)
{
    const TGmXmlNodeList &c = node.Children();
    const QString path = JoinInsideFolder(folder, c.FindByName(u"FileName")->GetAsString(), false);
    if (path.isEmpty())
        return false;
    FileListImpl::TCacheFields fields;
    fields.FileSize = c.FindByName(u"FileSize")->GetAsInteger();
    fields.FileType = c.FindByName(u"FileType")->GetAsInteger();
    fields.ModifiedTime = c.FindByName(u"FileModifiedTime")->GetAsInteger();
    fields.Readings = c.FindByName(u"Readings")->GetAsInteger();
    fields.LoadState = c.FindByName(u"LoadState")->GetAsInteger();
    FileListImpl::FillFromCache(*this, fields, path);
    return true;
}

namespace FileListImpl {

void FillFromCache(TFileItem &item, const TCacheFields &fields, const QString &path)
{
    item.FileSize = static_cast<std::int32_t>(fields.FileSize);
    item.FileType = static_cast<std::uint8_t>(fields.FileType);
    item.FileName = path;
    item.ModifiedTime = static_cast<std::int32_t>(fields.ModifiedTime);
    // The cache records headers at most: an entry never claims to be loaded.
    item.LoadState = fields.LoadState != 0 ? LoadStates::Header : LoadStates::Unknown;
    item.ImageIndex = -1;
    if (item.IsBatchFile())
        item.Batch.SetHeader(path, static_cast<std::int32_t>(fields.Readings));
}

QString CleanFolderBase(const QString &folder)
{
    QString base = QDir::cleanPath(folder);
    if (!base.endsWith(u'/'))
        base += u'/';
    return base;
}

QString JoinCachedName(const QString &folder, const QString &base, const QString &name)
{
    // A bare name (no separator, drive, control character, "." or "..")
    // joined to an absolute cleaned folder is already clean and inside it.
    bool plain = base.startsWith(u'/') && !name.isEmpty() && name != QLatin1String(".") &&
                 name != QLatin1String("..");
    for (qsizetype i = 0; plain && i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        plain = c >= 32 && c != 127 && c != u'/' && c != u'\\' && c != u':';
    }
    return plain ? base + name : JoinInsideFolder(folder, name, false);
}

void ReadCacheDocument(QByteArrayView bytes, const QString &fileName, const QString &folder,
                       std::vector<std::unique_ptr<TFileItem>> &items, QStringList &problems)
{
    TGmXML doc;
    try {
        doc.LoadFromBytes(bytes);
    } catch (const EGmXmlError &e) {
        // Nothing of a damaged cache is used: the folder is read afresh.
        throw ECacheFileError(LoadResStringCached(SCacheFileDamaged).arg(fileName, e.Message()));
    }
    // A cache is never written without its root (an empty listing deletes
    // it): one without is cut short.
    if (doc.Nodes().FindByName(u"FileList")->IsMissing())
        throw ECacheFileError(LoadResStringCached(SCacheFileDamaged).arg(fileName, QStringLiteral("no \"FileList\"")));
    const TGmXmlNode *data = doc.Nodes().FindByName(u"FileList")->Children().FindByName(u"Data");
    for (const TGmXmlNode *node : data->Children()) {
        auto item = std::make_unique<TFileItem>();
        if (!item->ReadCacheXml(*node, folder)) {
            problems.append(LoadResStringCached(SCacheEntryDropped)
                                .arg(node->Children().FindByName(u"FileName")->GetAsString()));
            continue;
        }
        items.push_back(std::move(item));
    }
}

} // namespace FileListImpl

namespace FileListCacheImpl {

// A reader of the exact lines the cache writer gives.
struct TCacheReader
{
    const char *At;
    const char *End;

    template <std::size_t N>
    bool Take(const char (&text)[N])
    {
        if (End - At < qsizetype(N - 1) || std::memcmp(At, text, N - 1) != 0)
            return false;
        At += N - 1;
        return true;
    }
    // Digits as the writer gives them (at most 18, so never out of range);
    // anything else is left to the document.
    bool Digits(qint64 &value)
    {
        const bool negative = At < End && *At == '-';
        if (negative)
            ++At;
        const char *first = At;
        qint64 v = 0;
        while (At < End && At - first < 18 && unsigned(*At - '0') <= 9)
            v = v * 10 + (*At++ - '0');
        if (At == first)
            return false;
        value = negative ? -v : v;
        return true;
    }
    template <std::size_t N>
    bool Number(const char (&open)[N], qint64 &value)
    {
        if (!Take(open) || !Digits(value) || !Take("</"))
            return false;
        // The end tag's name is the open tag's without "      <" and ">".
        constexpr std::size_t skip = sizeof "      <" - 1;
        const std::size_t name = N - 1 - skip - 1;
        if (End - At < qsizetype(name + 3) || std::memcmp(At, open + skip, name) != 0 ||
            std::memcmp(At + name, ">\r\n", 3) != 0)
            return false;
        At += name + 3;
        return true;
    }
};

// The path of a name read as bytes: plain ASCII names are joined here with
// one allocation, others as the document would read them.
QString CachedPath(QByteArrayView name, const QString &folder, const QString &base, QString &decoded)
{
    bool plain = !name.isEmpty() && name != "." && name != ".." && base.startsWith(u'/');
    for (qsizetype i = 0; plain && i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        plain = c >= 32 && c < 127 && c != '/' && c != '\\' && c != ':' && c != '&';
    }
    if (!plain) {
        decoded = GmXmlUnescape(FromWin1252(name));
        return FileListImpl::JoinCachedName(folder, base, decoded);
    }
    QString path(base.size() + name.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(path.data());
    std::copy(base.utf16(), base.utf16() + base.size(), d);
    d += base.size();
    for (const char c : name)
        *d++ = static_cast<unsigned char>(c);
    return path;
}

} // namespace FileListCacheImpl

namespace FileListImpl {

bool ReadCacheBytes(QByteArrayView bytes, const QString &folder, std::vector<std::unique_ptr<TFileItem>> &items,
                    QStringList &problems)
{
    using FileListCacheImpl::TCacheReader;
    TCacheReader r{bytes.data(), bytes.data() + bytes.size()};
    if (!r.Take("<?xml version=\"1.0\"?>\r\n<FileList>\r\n"))
        return false;
    std::vector<std::unique_ptr<TFileItem>> read;
    QStringList dropped;
    if (!r.Take("  <Data></Data>\r\n")) {
        if (!r.Take("  <Data>\r\n"))
            return false;
        read.reserve(std::size_t(bytes.size() / 200));
        const QString base = CleanFolderBase(folder);
        QString decoded;
        while (r.Take("    <File>\r\n")) {
            TCacheFields fields;
            if (!r.Number("      <FileSize>", fields.FileSize) || !r.Number("      <FileType>", fields.FileType) ||
                !r.Take("      <FileName>"))
                return false;
            const char *name = r.At;
            const char *close = static_cast<const char *>(std::memchr(name, '<', std::size_t(r.End - name)));
            if (!close)
                return false;
            r.At = close;
            if (!r.Take("</FileName>\r\n") || !r.Number("      <FileModifiedTime>", fields.ModifiedTime) ||
                !r.Number("      <Readings>", fields.Readings))
                return false;
            if (!r.Take("    </File>\r\n") &&
                (!r.Number("      <LoadState>", fields.LoadState) || !r.Take("    </File>\r\n")))
                return false;
            decoded.clear();
            const QString path = FileListCacheImpl::CachedPath(QByteArrayView(name, close - name), folder, base, decoded);
            if (path.isEmpty()) {
                dropped.append(LoadResStringCached(SCacheEntryDropped).arg(decoded));
                continue;
            }
            auto item = std::make_unique<TFileItem>();
            FillFromCache(*item, fields, path);
            read.push_back(std::move(item));
        }
        if (!r.Take("  </Data>\r\n"))
            return false;
    }
    if (!r.Take("</FileList>\r\n") || r.At != r.End)
        return false;
    for (auto &item : read)
        items.push_back(std::move(item));
    problems += dropped;
    return true;
}

} // namespace FileListImpl

void TFileList::SetFolder(const QString &folder)
{
    // Cleaned, so that scanned names and cached names compare equal.
    const QString path = folder.isEmpty() ? QString() : FileListImpl::WithSlash(QDir::cleanPath(folder));
    if (path == Folder)
        return;
    Clear();
    FCacheError.clear();
    const QString cache = path + QLatin1String(FolderCacheName);
    if (QFileInfo::exists(cache)) {
        try {
            LoadCacheFile(cache);
        } catch (const std::exception &e) {
            qCWarning(lcCore) << "Folder cache not used:" << cache << e.what();
            const auto *ours = dynamic_cast<const Exception *>(&e);
            FCacheError = ours ? ours->Message() : QString::fromUtf8(e.what());
        }
    }
    Folder = path;
}

void TFileList::SaveCache()
{
    if (Folder.isEmpty())
        return; // not a folder listing
    const QString cache = Folder + QLatin1String(FolderCacheName);
    if (FItems.empty()) {
        QFile::remove(cache);
        Dirty = false;
        return;
    }
    SaveCacheFile(cache);
}

void TFileList::LoadCacheFile(const QString &fileName)
{
    Clear();
    Dirty = false;
    QByteArray bytes;
    try {
        bytes = TGmXML::ReadBytesFromFile(fileName);
    } catch (const EGmXmlError &e) {
        throw ECacheFileError(LoadResStringCached(SCacheFileDamaged).arg(fileName, e.Message()));
    }
    const QString folder = FileListImpl::FolderOf(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()));
    std::vector<std::unique_ptr<TFileItem>> items;
    QStringList problems;
    // A cache in the form this program writes is read without a document;
    // any other text (an older writer's, a damaged one) goes through it.
    if (!FileListImpl::ReadCacheBytes(bytes, folder, items, problems))
        FileListImpl::ReadCacheDocument(bytes, fileName, folder, items, problems);
    for (auto &item : items) {
        item->Owner = this;
        FItems.push_back(std::move(item));
    }
    if (!problems.isEmpty())
        throw ECacheFileError(LoadResStringCached(SCacheFileDamaged).arg(fileName, problems.join(u"; ")));
}

namespace FileListCacheImpl {

// Appends to a buffer sized beforehand for everything appended.
struct TCacheWriter
{
    char *At;

    template <std::size_t N>
    void Put(const char (&text)[N])
    {
        std::memcpy(At, text, N - 1);
        At += N - 1;
    }
    void Put(const char *text, std::size_t size)
    {
        std::memcpy(At, text, size);
        At += size;
    }
    template <std::size_t N>
    void Number(const char (&name)[N], qint64 value)
    {
        Put("      <");
        Put(name);
        *At++ = '>';
        At = std::to_chars(At, At + 24, value).ptr;
        Put("</");
        Put(name);
        Put(">\r\n");
    }
};

// Bytes of one "File" element at most, beside its name.
constexpr qsizetype EntryBytes = 300;

// A name written as it stands: ASCII with nothing to escape.
bool IsPlainAscii(QStringView name)
{
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || u == u'&' || u == u'<' || u == u'>' || u == u'\'')
            return false;
    }
    return true;
}

} // namespace FileListCacheImpl

void TFileList::SaveCacheFile(const QString &fileName)
{
    // The bytes the document of WriteCacheXml gives, written directly: a
    // folder of thousands of files gets its cache on every first visit.
    using namespace FileListCacheImpl;
    qsizetype capacity = 64;
    for (const auto &item : FItems)
        capacity += EntryBytes + item->FileName.size();
    QByteArray out(capacity, Qt::Uninitialized);
    TCacheWriter w{out.data()};
    w.Put("<?xml version=\"1.0\"?>\r\n<FileList>\r\n");
    if (FItems.empty())
        w.Put("  <Data></Data>\r\n");
    else
        w.Put("  <Data>\r\n");
    for (const auto &item : FItems) {
        w.Put("    <File>\r\n");
        w.Number("FileSize", item->FileSize);
        w.Number("FileType", item->FileType);
        w.Put("      <FileName>");
        const QString &path = item->FileName;
        const QStringView name = QStringView(path).sliced(path.lastIndexOf(u'/') + 1);
        if (IsPlainAscii(name)) {
            for (const QChar c : name)
                *w.At++ = char(c.unicode());
        } else {
            // Escapes make a name longer than its path: room is made for it.
            const QByteArray bytes = ToWin1252(GmXmlEscape(name));
            const qsizetype used = w.At - out.constData();
            out.resize(out.size() + bytes.size());
            w.At = out.data() + used;
            w.Put(bytes.constData(), std::size_t(bytes.size()));
        }
        w.Put("</FileName>\r\n");
        w.Number("FileModifiedTime", item->ModifiedTime);
        w.Number("Readings", item->IsBatchFile() ? item->Readings() : 0);
        if (item->LoadState != LoadStates::Unknown)
            w.Number("LoadState", LoadStates::Header);
        w.Put("    </File>\r\n");
    }
    if (!FItems.empty())
        w.Put("  </Data>\r\n");
    w.Put("</FileList>\r\n");
    out.truncate(w.At - out.constData());
    // Written beside and renamed over: a reader never sees half a cache.
    TGmXML::SaveBytesToFile(fileName, out);
    Dirty = false;
}
