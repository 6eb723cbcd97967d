#pragma once
// The registered gauges: how to reach each one, its type, the batch file its
// live readings go to, its logging settings and what the download threads and
// monitors update while the program runs. Every reader and writer on any
// thread takes the list's lock, copies or changes what it needs and releases
// it; no item reference is used after the lock is released. When the gauge
// type table is needed too, its lock is taken first and this one inside it.
#include "core/batch/UnitBatchTypes.h"
#include "platform/UnitException.h"
#include "platform/UnitResString.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QObject;
class TGmXmlNode;
class TGmXmlNodeList;

inline constexpr TResStringRec SGaugeFileDamaged{
    3100, "SGaugeFileDamaged",
    "The gauge list \"%1\" is damaged; none of its gauges are used. The file as it was is kept as \"%2\" and is "
    "replaced only when a gauge is added.\r\n%3"};
inline constexpr TResStringRec SGaugeFileUnreadable{
    3101, "SGaugeFileUnreadable",
    "The gauge list \"%1\" could not be read completely and will not be replaced during this run.\r\n%2"};
inline constexpr TResStringRec SGaugeRecordSkipped{3102, "SGaugeRecordSkipped",
                                                   "Gauge %1: its address \"%2\" is not valid."};
inline constexpr TResStringRec SGaugeLinkDropped{
    3103, "SGaugeLinkDropped", "Gauge %1: the linked file \"%2\" is outside the data folder and was unlinked."};
inline constexpr TResStringRec SGaugeFileProtected{
    3104, "SGaugeFileProtected",
    "The gauge list \"%1\" was not saved, because it could not be read whole when it was loaded."};

inline constexpr TResStringRec SGaugeRootMissing{3105, "SGaugeRootMissing", "The element \"Gauges\" is missing."};
inline constexpr TResStringRec SGaugeFileLinksDropped{
    3106, "SGaugeFileLinksDropped",
    "The gauge list \"%1\" links gauges to files outside the data folder; those links were removed. The file as it "
    "was is kept as \"%2\".\r\n%3"};

// A gauge list file that could not be read whole. The list is empty when
// this is raised.
class EGaugeFileError : public Exception
{
public:
    using Exception::Exception;
};

class TGaugeItem
{
public:
    std::uint64_t Address = 0;
    QString USBID;
    QString Description;
    QObject *CommsForm = nullptr; // the gauge's connection panel; not owned
    void *TreeNode = nullptr;     // the gauge's folder-tree node; not owned
    // Relative to the list's DataFolder, '/' between folders; empty when the
    // gauge is not linked.
    QString BatchFileName;
    bool AutoConnect = false;
    std::uint8_t GaugeType = 0; // 0 Bluetooth, 1 RS-232, 2 handheld, 3 FTDI, 4 maker USB
    std::int32_t BaudRate = 0;
    std::int32_t GaugeID = 0;
    TDateTime LastSeen = 0;
    bool Authenticate = false;
    QString PinCodeOnAuth;
    QString PinCode;
    double LastReadingValue = 0;
    TReadingTypeSet LastReadingType;
    QString LastReadingFile;
    QString GaugeTypeID;
    std::uint8_t GaugeUnits = 0;
    bool Transient = false;
    std::uint8_t IntervalType = 0;
    std::int32_t Interval = 0;
    bool LoggingEnabled = false;
    QString Location;
    bool LimitReadings = false;
    std::int32_t LimitReadingCount = 0;
    TDateTime LastReadingTime = 0;
    bool Warning = false;

    void Assign(const TGaugeItem &source);
    // 16 upper-case hexadecimal digits, most significant byte first.
    QString AddressText() const;
    bool RenameBatchFile(const QString &oldName, const QString &newName);
    bool UnlinkBatchFile(const QString &name);
    // Appends one "Gauge" element to the list.
    void WriteXml(TGmXmlNodeList &list) const;
    // Reads the fields of a "Gauge" element. Returns False (and leaves the
    // item partly filled) when its "Address" is not a hexadecimal number;
    // `problem` then tells why, without any PIN. A linked file name that is
    // not a plain relative name is dropped (the gauge is unlinked) and noted
    // in `problem` while the result stays True.
    bool ReadXml(const TGmXmlNode &node, QString &problem);
};

class TGaugeList
{
public:
    TGaugeList() = default;
    TGaugeList(const TGaugeList &) = delete;
    TGaugeList &operator=(const TGaugeList &) = delete;

    // The storage's data folder, '/'-separated with a trailing '/'.
    QString DataFolder;

    TGaugeItem *Add();
    void Delete(int index);
    TGaugeItem *GetItem(int index) const { return FItems.at(static_cast<std::size_t>(index)).get(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear();

    TGaugeItem *FindByGaugeID(std::int32_t id) const;
    std::int32_t NextGaugeID() const;
    int IndexOfAddress(std::uint64_t address) const;
    int CountAddress(std::uint64_t address) const;
    int IndexOfTreeNode(const void *node) const;
    int IndexOfBatchFile(const QString &name) const;
    QString GaugeNameOfBatchFile(const QString &name) const;
    bool HasUnnamedGauge() const;
    bool RenameBatchFile(const QString &oldName, const QString &newName);
    bool UnlinkBatchFile(const QString &name);
    // The full path of a linked file: DataFolder followed by the name, or the
    // empty text when the name would lead outside DataFolder, as text or
    // through a link.
    QString BatchFilePath(const QString &name) const;

    void Assign(const TGaugeList &source);

    // Writes the "Gauges" element (transient gauges left out).
    void WriteXml(TGmXmlNodeList &list) const;
    // Clears, then reads every child of "Gauges". A record that cannot be read
    // (no valid address) is damage: the list is left empty. Returns the
    // problems found (no PIN in them), empty when all was well; a link that
    // led outside the data folder is dropped and noted, the gauge kept.
    QStringList ReadXml(const TGmXmlNodeList &list);
    // After a load that raised EGaugeFileError the file is not replaced by an
    // empty list: SaveToFile of an empty list to it does nothing until a
    // gauge is added (the damaged file was copied to "<name>.damaged"), and
    // raises EGaugeFileError when not even that copy could be made.
    void SaveToFile(const QString &fileName);
    // Reads the file whole or not at all; raises EGaugeFileError with the
    // list left empty when it cannot (see the source for what is kept aside).
    void LoadFromFile(const QString &fileName);
    // Saves even over a file that could not be read whole (the user chose to).
    void SaveToFileConfirmed(const QString &fileName);

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    std::recursive_mutex &LockObject() const { return FLock; }

private:
    std::vector<std::unique_ptr<TGaugeItem>> FItems;
    mutable std::recursive_mutex FLock;
    QString FProtectedFile; // an unreadable file that no save may replace
    QString FHeldFile;      // a damaged file, kept until the list has gauges
};
