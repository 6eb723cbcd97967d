// The folder cache "cache.tsc": one "File" element per entry, headers at
// most, names kept inside the folder.
#include "core/UnitFileList.h"
#include "core/UnitFileListInternal.h"
#include "core/UnitPerformance.h"
#include "core/UnitLogCore.h"

#include "core/GmXml.h"
#include "core/UnitBatchItem.h"
#include "core/UnitSafeName.h"

#include "platform/UnitCodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    const QString name = c.FindByName(u"FileName")->GetAsString();
    const QString path = JoinInsideFolder(folder, name, false);
    if (path.isEmpty())
        return false;
    FileSize = static_cast<std::int32_t>(c.FindByName(u"FileSize")->GetAsInteger());
    FileType = static_cast<std::uint8_t>(c.FindByName(u"FileType")->GetAsInteger());
    FileName = path;
    ModifiedTime = static_cast<std::int32_t>(c.FindByName(u"FileModifiedTime")->GetAsInteger());
    // The cache records headers at most: an entry never claims to be loaded.
    LoadState = c.FindByName(u"LoadState")->GetAsInteger() != 0 ? LoadStates::Header : LoadStates::Unknown;
    ImageIndex = -1;
    if (IsBatchFile())
        Batch.SetHeader(path, static_cast<std::int32_t>(c.FindByName(u"Readings")->GetAsInteger()));
    return true;
}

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
    TGmXML doc;
    QStringList problems;
    try {
        doc.LoadFromFile(fileName);
    } catch (const EGmXmlError &e) {
        // Nothing of a damaged cache is used: the folder is read afresh.
        throw ECacheFileError(LoadResStringCached(SCacheFileDamaged).arg(fileName, e.Message()));
    }
    // A cache is never written without its root (an empty listing deletes
    // it): one without is cut short.
    if (doc.Nodes().FindByName(u"FileList")->IsMissing())
        throw ECacheFileError(LoadResStringCached(SCacheFileDamaged).arg(fileName, QStringLiteral("no \"FileList\"")));
    const QString folder = FileListImpl::FolderOf(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()));
    const TGmXmlNode *data = doc.Nodes().FindByName(u"FileList")->Children().FindByName(u"Data");
    for (const TGmXmlNode *node : data->Children()) {
        auto item = std::make_unique<TFileItem>();
        if (!item->ReadCacheXml(*node, folder)) {
            problems.append(LoadResStringCached(SCacheEntryDropped)
                                .arg(node->Children().FindByName(u"FileName")->GetAsString()));
            continue;
        }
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
