/*
 * Forwards each handheld call to the one installed library object, or returns a fixed failure
 * value when there is none. SetRapiLibrary changes the shared pointer under Lock; the wrappers
 * take a copy of it through Current and make the call after the lock is released, so a long call
 * holds up neither other callers nor a change of library.
 */
#include "platform/UnitRapi.h"

namespace RapiImpl {

std::mutex Lock;
std::shared_ptr<TRapiLibrary> Library;

std::shared_ptr<TRapiLibrary> Current()
{
    std::lock_guard<std::mutex> lock(Lock);
    return Library;
}

constexpr std::int32_t Failure = 0xFFFF;

} // namespace RapiImpl

void SetRapiLibrary(std::shared_ptr<TRapiLibrary> library)
{
    std::lock_guard<std::mutex> lock(RapiImpl::Lock);
    RapiImpl::Library = std::move(library);
}

bool RapiLoad()
{
    return RapiImpl::Current() != nullptr;
}

// Returns on both paths, so it has to be a wrapper's last statement. The copy in `lib` keeps the
// library alive until the call is over, even when SetRapiLibrary replaces it meanwhile.
#define RAPI_CALL(failure, call)                                                                                       \
    if (const auto lib = RapiImpl::Current())                                                                          \
        return lib->call;                                                                                              \
    return failure

std::int32_t CeRapiInitEx(TRapiInit &init) { RAPI_CALL(RapiImpl::Failure, CeRapiInitEx(init)); }
std::int32_t CeRapiUninit() { RAPI_CALL(RapiImpl::Failure, CeRapiUninit()); }
TCeHandle CeFindFirstFile(const QString &pattern, TCeFindData &data)
{
    // CeHandleInvalid counts this failure value as invalid, like -1 and 0.
    RAPI_CALL(CeNoLibraryHandle, CeFindFirstFile(pattern, data));
}
bool CeFindNextFile(TCeHandle find, TCeFindData &data) { RAPI_CALL(false, CeFindNextFile(find, data)); }
bool CeFindClose(TCeHandle find) { RAPI_CALL(false, CeFindClose(find)); }
TCeHandle CeCreateFile(const QString &path, std::uint32_t access, std::uint32_t share, std::uint32_t creation,
                       std::uint32_t flags)
{
    RAPI_CALL(CeNoLibraryHandle, CeCreateFile(path, access, share, creation, flags));
}
bool CeReadFile(TCeHandle file, void *buffer, std::uint32_t toRead, std::uint32_t &read)
{
    // Without a library `read` and the buffer stay as the caller left them.
    RAPI_CALL(false, CeReadFile(file, buffer, toRead, read));
}
bool CeCloseHandle(TCeHandle handle) { RAPI_CALL(false, CeCloseHandle(handle)); }
bool CeGetFileTime(TCeHandle file, TCeFileTime &creation, TCeFileTime &lastAccess, TCeFileTime &lastWrite)
{
    RAPI_CALL(false, CeGetFileTime(file, creation, lastAccess, lastWrite));
}
std::uint32_t CeGetLastError() { RAPI_CALL(0xFFFFu, CeGetLastError()); }
std::int32_t CeRegOpenKeyEx(TCeKey root, const QString &subKey, std::uint32_t options, std::uint32_t access,
                            TCeKey &key)
{
    RAPI_CALL(RapiImpl::Failure, CeRegOpenKeyEx(root, subKey, options, access, key));
}
std::int32_t CeRegCloseKey(TCeKey key) { RAPI_CALL(RapiImpl::Failure, CeRegCloseKey(key)); }

#undef RAPI_CALL
