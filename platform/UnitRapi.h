#pragma once
// The handheld's remote API. On Windows this was a library bound at run
// time; here it is a library object of ours behind the same entry points.
// No handheld remote API exists on Linux, so none is installed in normal use
// (RapiLoad() is False and the handheld link stays idle); tests install a
// stand-in that plays an attached handheld from a folder.
//
// Each wrapper calls RapiLoad() first and returns its failure value without
// calling anything when no library is installed.
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

using TCeHandle = std::intptr_t;
inline constexpr TCeHandle CeInvalidHandle = -1;
// The failure value of the handle-returning wrappers; taken as invalid.
inline constexpr TCeHandle CeNoLibraryHandle = 0xFFFF;
using TCeKey = std::intptr_t;
inline constexpr TCeKey CeHKeyLocalMachine = TCeKey(0x80000002);
inline constexpr std::uint32_t CeKeyQueryValue = 0x0001;
inline constexpr std::uint32_t CeGenericRead = 0x80000000u;
inline constexpr std::uint32_t CeFileShareRead = 0x00000001;
inline constexpr std::uint32_t CeOpenExisting = 3;
inline constexpr std::uint32_t CeFileAttributeNormal = 0x80;

// 100-nanosecond intervals since 1601-01-01 UTC.
struct TCeFileTime
{
    std::uint64_t Value = 0;
};

struct TCeFindData
{
    std::uint32_t Attributes = 0;
    TCeFileTime Creation, LastAccess, LastWrite;
    std::uint64_t Size = 0;
    QString FileName; // without folder
};

// The event the library signals when a connection is ready.
class TRapiEvent
{
public:
    void Signal()
    {
        std::lock_guard<std::mutex> lock(FLock);
        FSignalled = true;
        FCond.notify_all();
    }
    // True when signalled within ms.
    bool WaitFor(int ms)
    {
        std::unique_lock<std::mutex> lock(FLock);
        return FCond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FSignalled; });
    }

private:
    std::mutex FLock;
    std::condition_variable FCond;
    bool FSignalled = false;
};

// The initialisation record: the caller fills Size, the library the rest.
struct TRapiInit
{
    std::uint32_t Size = 12;
    std::shared_ptr<TRapiEvent> Event;
    std::int32_t Result = 0; // a result code: 0 and above succeed
};

inline bool CeSucceeded(std::int32_t result)
{
    return result >= 0;
}

// What a remote-API library offers; the calling thread's connection is the
// one a call works on.
class TRapiLibrary
{
public:
    virtual ~TRapiLibrary() = default;
    virtual std::int32_t CeRapiInitEx(TRapiInit &init) = 0;
    virtual std::int32_t CeRapiUninit() = 0;
    virtual TCeHandle CeFindFirstFile(const QString &pattern, TCeFindData &data) = 0;
    virtual bool CeFindNextFile(TCeHandle find, TCeFindData &data) = 0;
    virtual bool CeFindClose(TCeHandle find) = 0;
    virtual TCeHandle CeCreateFile(const QString &path, std::uint32_t access, std::uint32_t share,
                                   std::uint32_t creation, std::uint32_t flags) = 0;
    virtual bool CeReadFile(TCeHandle file, void *buffer, std::uint32_t toRead, std::uint32_t &read) = 0;
    virtual bool CeCloseHandle(TCeHandle handle) = 0;
    virtual bool CeGetFileTime(TCeHandle file, TCeFileTime &creation, TCeFileTime &lastAccess,
                               TCeFileTime &lastWrite) = 0;
    virtual std::uint32_t CeGetLastError() = 0;
    virtual std::int32_t CeRegOpenKeyEx(TCeKey root, const QString &subKey, std::uint32_t options,
                                        std::uint32_t access, TCeKey &key) = 0;
    virtual std::int32_t CeRegCloseKey(TCeKey key) = 0;
};

// Installs the library (nullptr: none) for every caller; the binding keeps
// it until it is replaced.
void SetRapiLibrary(std::shared_ptr<TRapiLibrary> library);
// True when a library is installed.
bool RapiLoad();

std::int32_t CeRapiInitEx(TRapiInit &init);
std::int32_t CeRapiUninit();
TCeHandle CeFindFirstFile(const QString &pattern, TCeFindData &data);
bool CeFindNextFile(TCeHandle find, TCeFindData &data);
bool CeFindClose(TCeHandle find);
TCeHandle CeCreateFile(const QString &path, std::uint32_t access, std::uint32_t share, std::uint32_t creation,
                       std::uint32_t flags);
bool CeReadFile(TCeHandle file, void *buffer, std::uint32_t toRead, std::uint32_t &read);
bool CeCloseHandle(TCeHandle handle);
bool CeGetFileTime(TCeHandle file, TCeFileTime &creation, TCeFileTime &lastAccess, TCeFileTime &lastWrite);
std::uint32_t CeGetLastError();
std::int32_t CeRegOpenKeyEx(TCeKey root, const QString &subKey, std::uint32_t options, std::uint32_t access,
                            TCeKey &key);
std::int32_t CeRegCloseKey(TCeKey key);

// A handle the calls above gave that stands for no object.
inline bool CeHandleInvalid(TCeHandle h)
{
    return h == CeInvalidHandle || h == CeNoLibraryHandle || h == 0;
}
