/*
 * Finds terminal devices by walking the class/tty folder of a sysfs tree and dropping entries with
 * no hardware behind them. Each listing first reads the by-id folder into a table from tty name to
 * link path; a kept entry takes its path from there or falls back to the plain node. The
 * description follows from the name prefix or, for USB adapters, from the sysfs folders above the
 * device.
 */
#include "platform/UnitSerialDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace UnitSerialDevicesImpl {

// An unreadable file and a blank one both give an empty text. The trim drops the closing newline,
// so a caller can compare with "0" directly.
QString ReadSysText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

// The USB "product" text of the nearest USB device above a tty's device.
QString UsbProductAbove(const QString &deviceDir)
{
    // The device entry is a symbolic link, and only its resolved path has the USB parents above
    // it. A missing entry resolves to an empty text, which skips the loop.
    QString dir = QFileInfo(deviceDir).canonicalFilePath();
    for (int depth = 0; depth < 6 && !dir.isEmpty() && dir != QLatin1String("/"); ++depth) {
        if (QFileInfo::exists(dir + QLatin1String("/idVendor")))
            return ReadSysText(dir + QLatin1String("/product"));
        dir = QFileInfo(dir).path();
    }
    return {};
}

QHash<QString, QString> ByIdLinks(const QString &devRoot)
{
    QHash<QString, QString> byId;
    QDir idDir(devRoot + QLatin1String("/serial/by-id"));
    // System is needed to list links whose targets are device nodes. Sorting by name makes the
    // choice below repeatable: of two links to one tty, the first is kept.
    const QFileInfoList links = idDir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links) {
        if (!link.isSymLink())
            continue;
        // Only the last part of the target counts: a link to ../../ttyUSB0 is filed under
        // "ttyUSB0", the form the class/tty entries have.
        const QString target = QFileInfo(link.symLinkTarget()).fileName();
        if (!byId.contains(target))
            byId.insert(target, link.absoluteFilePath());
    }
    return byId;
}

} // namespace UnitSerialDevicesImpl

QString StableSerialDevicePath(const QString &ttyName, const QString &devRoot)
{
    return UnitSerialDevicesImpl::ByIdLinks(devRoot).value(ttyName, devRoot + QLatin1Char('/') + ttyName);
}

TSysfsSerialDeviceLister::TSysfsSerialDeviceLister(QString sysRoot, QString devRoot)
    : FSysRoot(std::move(sysRoot)), FDevRoot(std::move(devRoot))
{
}

bool TSysfsSerialDeviceLister::Available() const
{
    return QFileInfo(FSysRoot + QLatin1String("/class/tty")).isDir();
}

QList<TSerialDeviceInfo> TSysfsSerialDeviceLister::List() const
{
    using namespace UnitSerialDevicesImpl;
    // Stable names for USB adapters, so that a gauge keeps its COM number
    // whichever ttyUSB number it gets on the next plug-in.
    const QHash<QString, QString> byId = ByIdLinks(FDevRoot);

    QList<TSerialDeviceInfo> result;
    QDir ttyDir(FSysRoot + QLatin1String("/class/tty"));
    const QStringList names = ttyDir.entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString entry = ttyDir.filePath(name);
        // A name starting with rfcomm is enough to be listed, even without a device link.
        const bool rfcomm = name.startsWith(QLatin1String("rfcomm"));
        const bool hasDevice = QFileInfo::exists(entry + QLatin1String("/device"));
        if (!rfcomm && !hasDevice)
            continue; // virtual consoles, pseudo-terminals
        if (!rfcomm && !name.startsWith(QLatin1String("tty")))
            continue;
        QString description;
        if (rfcomm) {
            description = QStringLiteral("Bluetooth Serial Port");
        } else if (name.startsWith(QLatin1String("ttyS"))) {
            // Legacy UART slots exist whether or not a chip answers there.
            if (ReadSysText(entry + QLatin1String("/type")) == QLatin1String("0"))
                continue;
            description = QStringLiteral("Communications Port");
        } else {
            description = UsbProductAbove(entry + QLatin1String("/device"));
            if (description.isEmpty())
                description = QStringLiteral("USB Serial Port");
        }
        TSerialDeviceInfo info;
        info.DevicePath = byId.value(name, FDevRoot + QLatin1Char('/') + name);
        info.Description = description;
        result.append(info);
    }
    return result;
}
