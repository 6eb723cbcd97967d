#pragma once
// What the loader harnesses share: one private folder per fuzzing process
// (in memory where the system has /dev/shm), files written into it without
// a flush to the disk, and the trap that marks a broken promise.
#include "platform/UnitFileIO.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <unistd.h>

namespace FuzzFiles {

inline const QString &Folder()
{
    static const QString folder = []() -> QString {
        FileSyncToDisk = false;
        QByteArray pattern = QDir("/dev/shm").exists() ? "/dev/shm/tessaly-fuzz-XXXXXX" : "/tmp/tessaly-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return QString::fromLocal8Bit(pattern) + u'/';
    }();
    return folder;
}

inline QString Write(const QString &name, QByteArrayView bytes)
{
    const QString path = Folder() + name;
    QFile::remove(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), bytes.size()) != bytes.size())
        std::abort();
    return path;
}

inline QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file of the folder goes: damaged copies must not pile up.
inline void Clean()
{
    QDir dir(Folder());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

} // namespace FuzzFiles

// A promise of the loader broken: the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            __builtin_trap();                                                                                          \
    } while (0)
