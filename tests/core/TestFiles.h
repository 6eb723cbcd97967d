#pragma once
// File helpers shared by the tests that read and write real files.
#include "core/xml/GmXml.h"
#include "platform/UnitFileIO.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TestFiles {

// The whole file, or nothing when it cannot be opened.
inline QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file by a new one: truncating a file that was just written
// makes the file system flush it first, which costs milliseconds each time.
inline void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile::remove(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file's bytes cut short or with one byte damaged, and what was done to it.
struct TSpoiledCopy
{
    QByteArray Bytes;
    std::string What;
};

// Every cut of `bytes` (each length from 0 to size - 1), then every single
// damaged byte: each position in turn replaced by one of '<', '>', '/' or the
// byte with its lowest bit flipped, taken in rotation - what a crash, a copy
// that stopped half way or a bad sector leaves.
inline std::vector<TSpoiledCopy> SpoiledCopies(const QByteArray &bytes)
{
    std::vector<TSpoiledCopy> copies;
    copies.reserve(size_t(bytes.size()) * 2);
    for (qsizetype n = 0; n < bytes.size(); ++n)
        copies.push_back({bytes.left(n), "cut at " + std::to_string(n)});
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char original = bytes[i];
        const char choices[] = {'<', '>', '/', char(original ^ 1)};
        char by = choices[i % 4];
        if (by == original)
            by = char(original ^ 1);
        QByteArray damaged = bytes;
        damaged[i] = by;
        copies.push_back({damaged, "byte " + std::to_string(i) + " '" + std::string(1, original) + "' -> '" +
                                       std::string(1, by) + "'"});
    }
    return copies;
}

// Saves skip the flush to the disk meanwhile: for tests that write thousands
// of files, where only the bytes matter.
class NoDiskSync
{
public:
    NoDiskSync() : FSaved(FileSyncToDisk.exchange(false)) {}
    ~NoDiskSync() { FileSyncToDisk = FSaved; }
    NoDiskSync(const NoDiskSync &) = delete;
    NoDiskSync &operator=(const NoDiskSync &) = delete;

private:
    bool FSaved;
};

// File waits of ms instead of five seconds, for documents made with them.
inline TGmXmlTimings Retries(int ms)
{
    TGmXmlTimings t;
    t.FileRetryMs = ms;
    return t;
}

} // namespace TestFiles
