#pragma once
// A stand-in remote-API library that plays an attached handheld from a
// folder: "\My Documents\My Coatings\x.tsm" is <root>/My Documents/My
// Coatings/x.tsm. The handheld can be attached and detached at any time;
// failures can be injected. Install it with SetRapiLibrary.
#include "platform/UnitRapi.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class TSimHandheld : public TRapiLibrary
{
public:
    explicit TSimHandheld(const QString &root);

    // The handheld's folder on this machine.
    QString Root() const { return FRoot; }
    // Writes a file of the handheld (path with '\' or '/', from its root).
    void PutFile(const QString &handheldPath, const QByteArray &bytes);
    void SetAttached(bool attached);
    bool Attached() const { return FAttached.load(); }
    // Start-up of a connection fails (the init call's result).
    std::atomic<bool> FailInit{false};
    // Names the folder listing of "My Coatings" reports besides its files.
    void SetExtraEntries(const QStringList &names);
    // The times CeGetFileTime gives for a file name; else its modification
    // time for both.
    void SetFileTimes(const QString &name, const QDateTime &creation, const QDateTime &lastWrite);

    // Calls counted, for the tests.
    std::atomic<int> Inits{0};
    std::atomic<int> Uninits{0};
    std::atomic<int> Finds{0};
    int OpenHandles() const;

    std::int32_t CeRapiInitEx(TRapiInit &init) override;
    std::int32_t CeRapiUninit() override;
    TCeHandle CeFindFirstFile(const QString &pattern, TCeFindData &data) override;
    bool CeFindNextFile(TCeHandle find, TCeFindData &data) override;
    bool CeFindClose(TCeHandle find) override;
    TCeHandle CeCreateFile(const QString &path, std::uint32_t access, std::uint32_t share, std::uint32_t creation,
                           std::uint32_t flags) override;
    bool CeReadFile(TCeHandle file, void *buffer, std::uint32_t toRead, std::uint32_t &read) override;
    bool CeCloseHandle(TCeHandle handle) override;
    bool CeGetFileTime(TCeHandle file, TCeFileTime &creation, TCeFileTime &lastAccess,
                       TCeFileTime &lastWrite) override;
    std::uint32_t CeGetLastError() override;
    std::int32_t CeRegOpenKeyEx(TCeKey root, const QString &subKey, std::uint32_t options, std::uint32_t access,
                                TCeKey &key) override;
    std::int32_t CeRegCloseKey(TCeKey key) override;

private:
    // The local path of a handheld path; empty when it leaves the root.
    QString LocalPath(const QString &handheldPath) const;
    static TCeFileTime FileTime(const QDateTime &t);

    struct TFind
    {
        QStringList Names;
        int Next = 0;
        QString Folder;
    };
    struct TOpen
    {
        std::unique_ptr<QFile> File;
        QString Name;
    };

    QString FRoot;
    std::atomic<bool> FAttached{true};
    mutable std::mutex FLock;
    std::vector<std::shared_ptr<TRapiEvent>> FPending; // waiting for an attach
    std::map<TCeHandle, TFind> FFinds;
    std::map<TCeHandle, TOpen> FFiles;
    QStringList FExtra;
    QMap<QString, std::pair<QDateTime, QDateTime>> FTimes;
    TCeHandle FNextHandle = 100;
    std::uint32_t FLastError = 0;
};
