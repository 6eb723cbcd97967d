#pragma once
// The persistent table that gives serial devices their "COMn" names. Ports
// keep their numbers from run to run, so that a registered gauge's port
// name stays valid; devices seen for the first time take the lowest free
// number. Without a table file the on-board ports are COM1 to COM4.
#include <QList>
#include <QPair>
#include <QString>
#include <mutex>

class TComPortTable
{
public:
    explicit TComPortTable(QString fileName = DefaultFileName());

    // The device path of "COMn"; empty when the number is not mapped.
    QString DevicePath(int number);
    // The number of a device path; a device not in the table is given the
    // lowest free number and the table is saved. -1 when assign is false
    // and the device is not in the table.
    int NumberOf(const QString &devicePath, bool assign = true);
    // Maps a number to a device path (replacing what it had) and saves.
    bool Map(int number, const QString &devicePath);
    bool Unmap(int number);
    // Every mapping, smallest number first.
    QList<QPair<int, QString>> Entries();
    // False when the table file exists but cannot be read.
    bool Readable();

    QString FileName() const { return FFileName; }
    static QString DefaultFileName();

private:
    void LoadLocked();
    bool SaveLocked();

    std::recursive_mutex FLock;
    QString FFileName;
    bool FLoaded = false;
    bool FReadable = true;
    QList<QPair<int, QString>> FEntries;
};

// The program's one table; tests point it at a file of their own.
TComPortTable &ComPortTable();
void SetComPortTableFile(const QString &fileName);
