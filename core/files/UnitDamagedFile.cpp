/*
 * Keeps a copy of an unreadable file beside it, reusing an earlier copy with the same bytes and
 * otherwise taking the first free name of a hundred.
 */
#include "core/files/UnitDamagedFile.h"

#include "platform/UnitFileIO.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

QString KeepDamagedFile(const QString &fileName)
{
    QByteArray bytes;
    if (!ReadRegularFile(fileName, bytes).Ok())
        return {};
    // The copy is as private as the original: an old gauge list may hold
    // plain PINs.
    const int mode = FilePermissionBits(fileName);
    for (int n = 1; n <= 100; ++n) {
        const QString copy = fileName + (n == 1 ? QStringLiteral(".damaged") : QStringLiteral(".damaged-%1").arg(n));
        // exists() follows links and is false for a dangling one, so isSymLink() is needed to
        // treat that name as taken.
        if (QFileInfo::exists(copy) || QFileInfo(copy).isSymLink()) {
            QByteArray existing;
            if (ReadRegularFile(copy, existing).Ok() && existing == bytes) {
                if (mode >= 0 && FilePermissionBits(copy) != mode)
                    ::chmod(QFile::encodeName(copy).constData(), mode_t(mode));
                return copy;
            }
            continue;
        }
        if (!WriteFileAtomically(copy, bytes, mode < 0 ? 0600 : mode).Ok())
            return {};
        return copy;
    }
    return {};
}
