/*
 * Copies a file's bytes to a sibling named ".damaged" and returns the copy's path, or an empty
 * text when none could be kept.
 */
#include "core/UnitDamagedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace DamagedFileImpl {

bool ReadAllBytes(const QString &fileName, QByteArray &bytes)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    return f.error() == QFile::NoError;
}

} // namespace DamagedFileImpl

QString KeepDamagedFile(const QString &fileName)
{
    QByteArray bytes;
    if (!DamagedFileImpl::ReadAllBytes(fileName, bytes))
        return {};
    for (int n = 1; n <= 100; ++n) {
        const QString copy = fileName + (n == 1 ? QStringLiteral(".damaged") : QStringLiteral(".damaged-%1").arg(n));
        if (QFileInfo::exists(copy)) {
            // A copy with the same bytes is reused, so repeated calls do not pile up copies.
            QByteArray existing;
            if (DamagedFileImpl::ReadAllBytes(copy, existing) && existing == bytes)
                return copy;
            continue;
        }
        QSaveFile out(copy);
        // The copy appears under its name only at commit, so a failed write leaves no partial one.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            return {};
        return copy;
    }
    return {};
}
