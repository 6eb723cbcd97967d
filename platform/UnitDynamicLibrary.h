#pragma once
// Libraries bound at run time (FTDI, the Bluetooth stacks). A library is
// never taken from the current folder: a bare file name goes through the
// system's library search only when that search resolves it to an absolute
// folder, and a path must be absolute.
#include <QString>

class TDynamicLibrary
{
public:
    TDynamicLibrary() = default;
    ~TDynamicLibrary(); // releases the library unless Keep() was called
    TDynamicLibrary(const TDynamicLibrary &) = delete;
    TDynamicLibrary &operator=(const TDynamicLibrary &) = delete;

    bool Load(const QString &file);
    void Release();
    // Leaves the library loaded for the rest of the run (its entry points
    // may be kept by other code).
    void Keep() { FKeep = true; }
    bool Loaded() const { return FHandle != nullptr; }
    // The address of an exported name; nullptr when missing.
    void *Symbol(const char *name) const;
    QString LoadedPath() const { return FLoadedPath; }

    template <class TFn>
    bool Resolve(TFn &fn, const char *name) const
    {
        fn = reinterpret_cast<TFn>(Symbol(name));
        return fn != nullptr;
    }

private:
    void *FHandle = nullptr;
    bool FKeep = false;
    QString FLoadedPath;
};
