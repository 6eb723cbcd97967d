#include "platform/UnitDynamicLibrary.h"
#include "platform/UnitLogPlatform.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>
#include <link.h>

TDynamicLibrary::~TDynamicLibrary()
{
    if (!FKeep)
        Release();
}

bool TDynamicLibrary::Load(const QString &file)
{
    Release();
    if (file.isEmpty())
        return false;
    const bool bare = !file.contains(QLatin1Char('/'));
    if (!bare && !QDir::isAbsolutePath(file))
        return false;
    const QByteArray name = QFile::encodeName(file);
    void *handle = ::dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Usually simply not installed: the feature it brings stays away.
        const char *reason = ::dlerror();
        qCDebug(lcPlatform) << "Library" << file << "not loaded:" << (reason ? reason : "unknown reason");
        return false;
    }
    // An empty or relative entry in the library search path would make the
    // loader look in the current folder; refuse what it found that way.
    link_map *map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name ||
        !QDir::isAbsolutePath(QFile::decodeName(map->l_name))) {
        if (FirstReport(QStringLiteral("library refused ") + file))
            qCWarning(lcPlatform) << "Library" << file << "refused: found through a relative search path";
        ::dlclose(handle);
        return false;
    }
    FHandle = handle;
    FLoadedPath = QFile::decodeName(map->l_name);
    FKeep = false;
    return true;
}

void TDynamicLibrary::Release()
{
    if (FHandle)
        ::dlclose(FHandle);
    FHandle = nullptr;
    FLoadedPath.clear();
}

void *TDynamicLibrary::Symbol(const char *name) const
{
    return FHandle ? ::dlsym(FHandle, name) : nullptr;
}
