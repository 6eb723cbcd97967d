/*
 * Keeps the registered gauges in memory and carries them to and from an XML file. Loading runs
 * from LoadFromFile through the list's ReadXml to each item's ReadXml; saving runs from SaveToFile
 * through SaveToFileConfirmed to the items' WriteXml. What a load finds decides later saves:
 * FProtectedFile bars the file and FHeldFile holds it back while the list is empty, until a save
 * goes through or another load starts. The list's methods here take one recursive lock, so they
 * can call each other.
 */
#include "core/settings/UnitGaugeList.h"
#include "core/UnitLogCore.h"

#include "core/xml/GmXml.h"
#include "core/files/UnitDamagedFile.h"
#include "platform/UnitDataProtection.h"
#include "core/text/UnitPerformance.h"
#include "core/files/UnitSafeName.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace GaugeListImpl {

// 1 to 16 hexadecimal digits, either case, blanks around allowed.
bool ParseHexAddress(const QString &text, std::uint64_t &address)
{
    // Sixteen digits of four bits fill the 64-bit address exactly, so the length test rules out
    // overflow. On failure, empty text included, the caller's address stays as it was.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 16)
        return false;
    std::uint64_t v = 0;
    for (QChar c : t) {
        // isDigit also accepts digits of other scripts; the test below 128 keeps them out before
        // '0' is subtracted.
        const int d = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                      : (c >= u'a' && c <= u'f') ? c.unicode() - 'a' + 10
                      : (c >= u'A' && c <= u'F') ? c.unicode() - 'A' + 10
                                                 : -1;
        if (d < 0)
            return false;
        // Each digit moves the earlier ones up four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    address = v;
    return true;
}

// Stored PINs: the protected form is opened; any other text is a PIN of an
// older file, taken as it stands. A protected PIN that cannot be opened
// (another user or machine) reads empty.
QString ReadPin(const QString &stored)
{
    if (!IsProtectedText(stored))
        return stored;
    QString pin;
    return UnprotectText(stored, pin) ? pin : QString();
}

// An empty PIN is stored as empty text and not protected, so a gauge without a PIN reads back
// without one.
QString WritePin(const QString &pin)
{
    return pin.isEmpty() ? QString() : ProtectText(pin);
}

QString GaugeLabel(int record, const QString &description)
{
    return description.isEmpty() ? QStringLiteral("#%1").arg(record)
                                 : QStringLiteral("#%1 (%2)").arg(record).arg(description);
}

} // namespace GaugeListImpl

void TGaugeItem::Assign(const TGaugeItem &source)
{
    if (&source != this)
        *this = source;
}

// arg pads to 16 places in base 16 but writes lower-case letters, hence toUpper: 31 becomes
// 000000000000001F.
QString TGaugeItem::AddressText() const
{
    return QStringLiteral("%1").arg(Address, 16, 16, QLatin1Char('0')).toUpper();
}

bool TGaugeItem::RenameBatchFile(const QString &oldName, const QString &newName)
{
    if (BatchFileName != oldName)
        return false;
    BatchFileName = newName;
    return true;
}

// Logging goes off together with the link, so that it does not stay on without a file to write to.
bool TGaugeItem::UnlinkBatchFile(const QString &name)
{
    if (BatchFileName != name)
        return false;
    BatchFileName.clear();
    LoggingEnabled = false;
    return true;
}

// CommsForm, TreeNode, Transient and the last reading's value, type and file are not written. A
// new stored field needs a line here and one in ReadXml under the same name.
void TGaugeItem::WriteXml(TGmXmlNodeList &list) const
{
    TGmXmlNode *gauge = list.AddElement(u"Gauge");
    TGmXmlNodeList &c = gauge->Children();
    c.AddElement(u"Address")->SetAsString(AddressText());
    c.AddElement(u"USBID")->SetAsString(USBID);
    c.AddElement(u"Description")->SetAsString(Description);
    c.AddElement(u"AutoConnect")->SetAsBoolean(AutoConnect);
    c.AddElement(u"GaugeType")->SetAsInteger(GaugeType);
    c.AddElement(u"BaudRate")->SetAsInteger(BaudRate);
    c.AddElement(u"GaugeID")->SetAsInteger(GaugeID);
    c.AddElement(u"LastSeen")->SetAsFloat(LastSeen);
    c.AddElement(u"Authenticate")->SetAsBoolean(Authenticate);
    c.AddElement(u"PinCode")->SetAsString(GaugeListImpl::WritePin(PinCode));
    c.AddElement(u"PinCodeOnAuth")->SetAsString(GaugeListImpl::WritePin(PinCodeOnAuth));
    // The file separates folders with '\' and memory with '/'; ReadXml turns them back.
    QString link = BatchFileName;
    link.replace(u'/', u'\\');
    c.AddElement(u"BatchFileName")->SetAsString(link);
    c.AddElement(u"GaugeTypeID")->SetAsString(GaugeTypeID);
    c.AddElement(u"GaugeUnits")->SetAsInteger(GaugeUnits);
    c.AddElement(u"IntervalType")->SetAsInteger(IntervalType);
    c.AddElement(u"Interval")->SetAsInteger(Interval);
    c.AddElement(u"LoggingEnabled")->SetAsBoolean(LoggingEnabled);
    c.AddElement(u"Location")->SetAsString(Location);
    c.AddElement(u"LimitReadings")->SetAsBoolean(LimitReadings);
    c.AddElement(u"LimitReadingCount")->SetAsInteger(LimitReadingCount);
    c.AddElement(u"LastReadingTime")->SetAsFloat(LastReadingTime);
    c.AddElement(u"Warning")->SetAsBoolean(Warning);
}

bool TGaugeItem::ReadXml(const TGmXmlNode &node, QString &problem)
{
    const TGmXmlNodeList &c = node.Children();
    auto text = [&c](const char16_t *name) { return c.FindByName(name)->GetAsString(); };
    auto integer = [&c](const char16_t *name) { return c.FindByName(name)->GetAsInteger(); };
    auto flag = [&c](const char16_t *name) { return c.FindByName(name)->GetAsBoolean(); };
    auto real = [&c](const char16_t *name) { return c.FindByName(name)->GetAsFloat(); };

    problem.clear();
    // Description is read before the address can fail, because the list's ReadXml puts it in the
    // message about a refused record.
    USBID = text(u"USBID");
    Description = text(u"Description");
    const QString address = text(u"Address");
    if (!GaugeListImpl::ParseHexAddress(address, Address))
        return false;
    AutoConnect = flag(u"AutoConnect");
    GaugeType = static_cast<std::uint8_t>(integer(u"GaugeType"));
    BaudRate = static_cast<std::int32_t>(integer(u"BaudRate"));
    GaugeID = static_cast<std::int32_t>(integer(u"GaugeID"));
    LastSeen = real(u"LastSeen");
    Authenticate = flag(u"Authenticate");
    PinCode = GaugeListImpl::ReadPin(text(u"PinCode"));
    PinCodeOnAuth = GaugeListImpl::ReadPin(text(u"PinCodeOnAuth"));
    QString link = text(u"BatchFileName");
    // Turned before the check, so that the name is tested in the form that is kept and later
    // joined to DataFolder.
    link.replace(u'\\', u'/');
    if (!link.isEmpty() && !IsPlainRelativeName(link, true)) {
        problem = link;
        link.clear();
    }
    BatchFileName = link;
    GaugeTypeID = text(u"GaugeTypeID");
    GaugeUnits = static_cast<std::uint8_t>(integer(u"GaugeUnits"));
    IntervalType = static_cast<std::uint8_t>(integer(u"IntervalType"));
    Interval = static_cast<std::int32_t>(integer(u"Interval"));
    LoggingEnabled = flag(u"LoggingEnabled");
    Location = text(u"Location");
    LimitReadings = flag(u"LimitReadings");
    LimitReadingCount = static_cast<std::int32_t>(integer(u"LimitReadingCount"));
    LastReadingTime = real(u"LastReadingTime");
    Warning = flag(u"Warning");
    // This must follow the reading of LoggingEnabled, which would otherwise switch logging on
    // again for a gauge that has just lost its link.
    if (!problem.isEmpty())
        LoggingEnabled = false; // nothing to log into
    return true;
}

// The item lives on the heap, so its pointer survives later growth of the list and ends with
// Delete, Clear, Assign or a load. Its GaugeID is 0 until the caller sets one.
TGaugeItem *TGaugeList::Add()
{
    std::lock_guard guard(FLock);
    FItems.push_back(std::make_unique<TGaugeItem>());
    return FItems.back().get();
}

// The index must lie between 0 and Count() - 1 and be found under the same lock, since later
// gauges move down by one.
void TGaugeList::Delete(int index)
{
    std::lock_guard guard(FLock);
    FItems.erase(FItems.begin() + index);
}

// FProtectedFile and FHeldFile stay set, so emptying the list does not open a damaged file to
// being overwritten.
void TGaugeList::Clear()
{
    std::lock_guard guard(FLock);
    FItems.clear();
}

TGaugeItem *TGaugeList::FindByGaugeID(std::int32_t id) const
{
    std::lock_guard guard(FLock);
    for (const auto &item : FItems)
        if (item->GaugeID == id)
            return item.get();
    return nullptr;
}

// One above the largest id, gaps left unused: 1, 2 and 7 give 8, an empty list gives 1. Hold the
// lock from this call until the new gauge has its id, or two threads may get the same number.
std::int32_t TGaugeList::NextGaugeID() const
{
    std::lock_guard guard(FLock);
    std::int32_t largest = 0;
    for (const auto &item : FItems)
        largest = std::max(largest, item->GaugeID);
    return largest + 1;
}

int TGaugeList::IndexOfAddress(std::uint64_t address) const
{
    std::lock_guard guard(FLock);
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Address == address)
            return i;
    return -1;
}

int TGaugeList::CountAddress(std::uint64_t address) const
{
    std::lock_guard guard(FLock);
    return static_cast<int>(
        std::count_if(FItems.begin(), FItems.end(), [address](const auto &i) { return i->Address == address; }));
}

int TGaugeList::IndexOfTreeNode(const void *node) const
{
    std::lock_guard guard(FLock);
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->TreeNode == node)
            return i;
    return -1;
}

// Several gauges may link to one file; the first is returned. Names compare exactly, upper and
// lower case included, and an empty name finds the first gauge without a link.
int TGaugeList::IndexOfBatchFile(const QString &name) const
{
    std::lock_guard guard(FLock);
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->BatchFileName == name)
            return i;
    return -1;
}

// An empty result means either that no gauge links to the file or that the first one linked has no
// description.
QString TGaugeList::GaugeNameOfBatchFile(const QString &name) const
{
    std::lock_guard guard(FLock);
    const int i = IndexOfBatchFile(name);
    return i < 0 ? QString() : GetItem(i)->Description;
}

bool TGaugeList::HasUnnamedGauge() const
{
    std::lock_guard guard(FLock);
    return std::any_of(FItems.begin(), FItems.end(), [](const auto &i) { return i->Description.isEmpty(); });
}

bool TGaugeList::RenameBatchFile(const QString &oldName, const QString &newName)
{
    std::lock_guard guard(FLock);
    bool changed = false;
    // The item is called before `|| changed` is looked at; with the operands swapped, the loop
    // would stop renaming after the first hit and a second gauge linked to the same file would
    // keep the old name.
    for (const auto &item : FItems)
        changed = item->RenameBatchFile(oldName, newName) || changed;
    return changed;
}

bool TGaugeList::UnlinkBatchFile(const QString &name)
{
    std::lock_guard guard(FLock);
    bool changed = false;
    for (const auto &item : FItems)
        changed = item->UnlinkBatchFile(name) || changed;
    return changed;
}

QString TGaugeList::BatchFilePath(const QString &name) const
{
    std::lock_guard guard(FLock);
    const QString path = JoinInsideFolder(DataFolder, name, true);
    // Inside as text is not enough: a link in the data folder may lead out.
    if (path.isEmpty() || !ResolvesInsideFolder(DataFolder, path))
        return {};
    return path;
}

void TGaugeList::Assign(const TGaugeList &source)
{
    // Without this return, the clear below would destroy the very gauges that are to be copied.
    if (&source == this)
        return;
    // Taking both locks in one step avoids a deadlock when two threads assign the lists to each
    // other.
    std::scoped_lock guard(FLock, source.FLock);
    FItems.clear();
    for (const auto &item : source.FItems)
        FItems.push_back(std::make_unique<TGaugeItem>(*item));
}

// "Gauges" is written even when no gauge goes into it, because LoadFromFile takes a file without
// that element for damaged.
void TGaugeList::WriteXml(TGmXmlNodeList &list) const
{
    std::lock_guard guard(FLock);
    TGmXmlNode *root = list.AddElement(u"Gauges");
    for (const auto &item : FItems)
        if (!item->Transient)
            item->WriteXml(root->Children());
}

// A bad address damages the whole file, a refused link only its own gauge; when both occur, only
// the damage is returned. LoadFromFile tells them apart by the list: empty after damage, but
// holding gauges after refused links, since those gauges are still added.
QStringList TGaugeList::ReadXml(const TGmXmlNodeList &list)
{
    std::lock_guard guard(FLock);
    FItems.clear();
    QStringList problems, damaged;
    const TGmXmlNode *root = list.FindByName(u"Gauges");
    int record = 0;
    for (const TGmXmlNode *child : root->Children()) {
        // Counted before anything can fail, so the number in a message is the record's place in
        // the file, starting at 1.
        ++record;
        auto item = std::make_unique<TGaugeItem>();
        QString problem;
        if (!item->ReadXml(*child, problem)) {
            damaged.append(LoadResStringCached(SGaugeRecordSkipped)
                               .arg(GaugeListImpl::GaugeLabel(record, item->Description),
                                    child->Children().FindByName(u"Address")->GetAsString()));
            continue;
        }
        if (!problem.isEmpty())
            problems.append(LoadResStringCached(SGaugeLinkDropped)
                                .arg(GaugeListImpl::GaugeLabel(record, item->Description), problem));
        FItems.push_back(std::move(item));
    }
    if (!damaged.isEmpty()) {
        FItems.clear(); // the file, saved back, would lose the gauges it could not read
        return damaged;
    }
    return problems;
}

// Paths are compared in absolute form, so a relative name for the same file is recognised. A
// protected file is refused even for a full list, a held one only turns away an empty list.
void TGaugeList::SaveToFile(const QString &fileName)
{
    std::lock_guard guard(FLock);
    const QString path = QFileInfo(fileName).absoluteFilePath();
    if (!FProtectedFile.isEmpty() && path == FProtectedFile)
        throw EGaugeFileError(LoadResStringCached(SGaugeFileProtected).arg(fileName));
    // Until a gauge is added, the damaged file stays as it is.
    if (!FHeldFile.isEmpty() && path == FHeldFile && FItems.empty())
        return;
    SaveToFileConfirmed(fileName);
}

void TGaugeList::SaveToFileConfirmed(const QString &fileName)
{
    std::lock_guard guard(FLock);
    TGmXML doc;
    doc.SetIncludeHeader(true);
    WriteXml(doc.Nodes());
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    doc.SaveToFile(fileName);
    // The marks are cleared only after the save has returned; if it raises, they stay in force.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    if (path == FProtectedFile)
        FProtectedFile.clear();
    if (path == FHeldFile)
        FHeldFile.clear();
}

// A file that cannot be read whole gives no gauges at all: a part of the
// list, saved back, would lose the rest. Before anything may replace the file
// it is copied aside; when even that fails, saves to that file are refused
// for this run.
void TGaugeList::LoadFromFile(const QString &fileName)
{
    std::lock_guard guard(FLock);
    FItems.clear();
    FProtectedFile.clear();
    FHeldFile.clear();
    TGmXML doc;
    QStringList problems;
    bool readable = true;
    bool damaged = false;
    try {
        doc.LoadFromFile(fileName);
        // A file that parses but lacks "Gauges" counts as damaged, whereas a "Gauges" element
        // without children is a valid empty list.
        if (doc.Nodes().FindByName(u"Gauges")->IsMissing()) {
            problems.append(LoadResStringCached(SGaugeRootMissing));
            damaged = true;
        }
    } catch (const EGmXmlError &e) {
        qCWarning(lcCore) << "Gauge file damaged:" << fileName << e.Message();
        problems.append(e.Message());
        damaged = true;
    } catch (const Exception &e) {
        qCWarning(lcCore) << "Gauge file not read:" << fileName << e.Message();
        problems.append(e.Message());
        readable = false;
    }
    if (readable && !damaged) {
        const QStringList found = ReadXml(doc.Nodes());
        if (found.isEmpty())
            return;
        if (!FItems.empty()) {
            // Only links that led outside the data folder were dropped: the
            // gauges are all there; the file is kept as it was all the same.
            const QString copy = KeepDamagedFile(fileName);
            // Neither mark is set on this path, so the next save replaces the file with the same
            // gauges minus those links.
            throw EGaugeFileError(LoadResStringCached(SGaugeFileLinksDropped)
                                      .arg(fileName, copy.isEmpty() ? QString() : QFileInfo(copy).fileName(),
                                           found.join(u"\r\n")));
        }
        problems.append(found);
        damaged = true;
    }
    FItems.clear();
    const QString path = QFileInfo(fileName).absoluteFilePath();
    // Only damaged content is copied aside. A file that could not be read at all has no copy and
    // so ends like a failed copy: FProtectedFile is set and later saves are refused.
    const QString copy = damaged ? KeepDamagedFile(fileName) : QString();
    if (copy.isEmpty()) {
        FProtectedFile = path;
        throw EGaugeFileError(LoadResStringCached(SGaugeFileUnreadable).arg(fileName, problems.join(u"\r\n")));
    }
    FHeldFile = path;
    throw EGaugeFileError(
        LoadResStringCached(SGaugeFileDamaged).arg(fileName, QFileInfo(copy).fileName(), problems.join(u"\r\n")));
}
