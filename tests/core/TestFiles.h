#pragma once
// File helpers shared by the tests that read and write real files.
#include "core/GmXml.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace TestFiles {

// The whole file, or nothing when it cannot be opened.
inline QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Keeps file retries short so that failing opens do not wait five seconds.
class ShortRetries
{
public:
    explicit ShortRetries(int ms) : FSaved(TGmXML::FileRetryMs.exchange(ms)) {}
    ~ShortRetries() { TGmXML::FileRetryMs = FSaved; }
    ShortRetries(const ShortRetries &) = delete;
    ShortRetries &operator=(const ShortRetries &) = delete;

private:
    int FSaved;
};

} // namespace TestFiles
