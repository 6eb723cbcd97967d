/*
 * Keeps numbered serial device paths in memory and stores them as text lines. The public calls
 * that use the entries take FLock and load the file on first use; the Locked methods expect that
 * lock to be held. The file is read once per object, so later outside edits go unseen. Entries
 * stay sorted by number, which the search for a free number depends on, and a table that could not
 * be opened refuses changes. One shared instance is created on demand behind a mutex of its own.
 */
#include "platform/UnitComPortTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

namespace UnitComPortTableImpl {

// Guards only the Global pointer; a table protects its entries with its own lock.
std::mutex GlobalLock;
std::unique_ptr<TComPortTable> Global;

// Returns false for a line that is not a mapping, and the loader skips it; number may have been
// overwritten by then.
bool ParseLine(const QByteArray &line, int &number, QString &path)
{
    // COM12=/dev/ttyUSB0
    const int eq = line.indexOf('=');
    // Index 4 is the smallest that leaves room for a digit after COM; the test also catches the -1
    // of a line without '='.
    if (eq < 4 || !line.startsWith("COM"))
        return false;
    bool ok = false;
    number = line.mid(3, eq - 3).toInt(&ok);
    if (!ok || number < 1)
        return false;
    // Only the first '=' separates, so the path itself may contain one.
    path = QString::fromUtf8(line.mid(eq + 1)).trimmed();
    return !path.isEmpty();
}

} // namespace UnitComPortTableImpl

TComPortTable::TComPortTable(QString fileName) : FFileName(std::move(fileName)) {}

QString TComPortTable::DefaultFileName()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QLatin1String("/.config");
    return dir + QLatin1String("/Tessaly/comports.txt");
}

void TComPortTable::LoadLocked()
{
    if (FLoaded)
        return;
    // Set before reading, so a failed open is not tried again and FReadable stays false for this
    // object.
    FLoaded = true;
    FEntries.clear();
    FReadable = true;
    QFile f(FFileName);
    if (!f.exists()) {
        // Starts from COM1 = /dev/ttyS0 up to COM4 = /dev/ttyS3; they reach the disk only with the
        // first save.
        for (int i = 0; i < 4; ++i)
            FEntries.append({i + 1, QStringLiteral("/dev/ttyS%1").arg(i)});
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        FReadable = false;
        return;
    }
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        int number;
        QString path;
        if (!UnitComPortTableImpl::ParseLine(line, number, path))
            continue;
        // When a number occurs twice, the later line wins and no duplicate entry arises.
        auto same = std::find_if(FEntries.begin(), FEntries.end(),
                                 [number](const QPair<int, QString> &e) { return e.first == number; });
        if (same != FEntries.end())
            same->second = path;
        else
            FEntries.append({number, path});
    }
    std::sort(FEntries.begin(), FEntries.end(),
              [](const QPair<int, QString> &a, const QPair<int, QString> &b) { return a.first < b.first; });
}

bool TComPortTable::SaveLocked()
{
    if (!FReadable)
        return false; // never replace a table we could not read
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old table only in commit, which also
    // reports earlier write errors. A failed save therefore leaves the previous file as it was.
    QSaveFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const auto &e : FEntries)
        f.write("COM" + QByteArray::number(e.first) + '=' + e.second.toUtf8() + '\n');
    return f.commit();
}

QString TComPortTable::DevicePath(int number)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    LoadLocked();
    for (const auto &e : FEntries)
        if (e.first == number)
            return e.second;
    return {};
}

int TComPortTable::NumberOf(const QString &devicePath, bool assign)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    LoadLocked();
    for (const auto &e : FEntries)
        if (e.second == devicePath)
            return e.first;
    // With an unreadable table, a new number could clash with one in the file and could not be
    // stored.
    if (!assign || !FReadable)
        return -1;
    // With 1, 2 and 4 taken, the loop stops at 4 holding 3; without a gap it ends one past the
    // last. This relies on no number being below 1, which ParseLine and Map ensure.
    int number = 1;
    for (const auto &e : FEntries) { // sorted: the first gap is the lowest free number
        if (e.first != number)
            break;
        ++number;
    }
    FEntries.append({number, devicePath});
    std::sort(FEntries.begin(), FEntries.end(),
              [](const QPair<int, QString> &a, const QPair<int, QString> &b) { return a.first < b.first; });
    // The result is not passed on: the number holds in memory for this run either way.
    SaveLocked();
    return number;
}

bool TComPortTable::Map(int number, const QString &devicePath)
{
    if (number < 1 || devicePath.isEmpty())
        return false;
    std::lock_guard<std::recursive_mutex> lock(FLock);
    LoadLocked();
    if (!FReadable)
        return false;
    // Removes clashes on both sides: giving COM3 to the device that was COM5 drops the old COM3
    // and COM5 entries.
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                  [&](const QPair<int, QString> &e) {
                                      return e.first == number || e.second == devicePath;
                                  }),
                   FEntries.end());
    FEntries.append({number, devicePath});
    std::sort(FEntries.begin(), FEntries.end(),
              [](const QPair<int, QString> &a, const QPair<int, QString> &b) { return a.first < b.first; });
    return SaveLocked();
}

bool TComPortTable::Unmap(int number)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    LoadLocked();
    if (!FReadable)
        return false;
    const auto before = FEntries.size();
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                  [&](const QPair<int, QString> &e) { return e.first == number; }),
                   FEntries.end());
    // A number that was not mapped counts as success and causes no write.
    return before == FEntries.size() || SaveLocked();
}

QList<QPair<int, QString>> TComPortTable::Entries()
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    LoadLocked();
    // Returned by value, so the caller can walk the list after the lock is released.
    return FEntries;
}

bool TComPortTable::Readable()
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    LoadLocked();
    return FReadable;
}

TComPortTable &ComPortTable()
{
    std::lock_guard<std::mutex> lock(UnitComPortTableImpl::GlobalLock);
    if (!UnitComPortTableImpl::Global)
        UnitComPortTableImpl::Global = std::make_unique<TComPortTable>();
    return *UnitComPortTableImpl::Global;
}

// Destroys the previous table, so references obtained from ComPortTable before this call must no
// longer be used. The new file is read at the first lookup.
void SetComPortTableFile(const QString &fileName)
{
    std::lock_guard<std::mutex> lock(UnitComPortTableImpl::GlobalLock);
    UnitComPortTableImpl::Global = std::make_unique<TComPortTable>(fileName);
}
