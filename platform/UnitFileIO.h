#pragma once
// Whole-file reads and whole-file replacements with the system's own reason
// when they fail.
//
//   QByteArray bytes;
//   const TFileIOResult r = ReadRegularFile(path, bytes);
//   if (!r.Ok()) ... r.Transient says whether trying again may help, r.Reason
//   is the system's text ("No such file or directory", "File too large").
//
// Only regular files are read: a FIFO, a device, a socket or a folder (or a
// link to one) is refused before it is opened for reading, so nothing blocks
// on it. A replacement is written beside the file and renamed over it.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>

struct TFileIOResult
{
    bool Success = true;
    // The failure may pass by itself (the file is busy): worth a retry.
    bool Transient = false;
    // The failure happened while creating the new file (rather than writing it).
    bool Creating = false;
    QString Reason;

    bool Ok() const { return Success; }
};

// The system's text for an errno value.
QString SystemErrorText(int error);

// Reads the whole regular file at path into bytes.
TFileIOResult ReadRegularFile(const QString &path, QByteArray &bytes);
// What the read learnt of the file it read: its size and modification time
// from the open file itself, and whether the name was a link.
struct TReadFileFacts
{
    qint64 Size = 0;
    qint64 ModifiedSeconds = 0; // since 1970-01-01 UTC
    bool ThroughLink = false;
};

// The same, reading at most `limit` bytes from the start (the file may be
// longer; a negative limit reads it whole): enough to look at a header.
// `facts`, when given, receives what the read learnt of the file.
TFileIOResult ReadRegularFile(const QString &path, QByteArray &bytes, qsizetype limit,
                              TReadFileFacts *facts = nullptr);

// Replaces the file at path (following a link to the file it names) with
// bytes: written to a new file beside it, flushed to the disk, then renamed
// over, so a crash or a full disk leaves the old file as it was. An existing
// file keeps its permission bits; a new one gets `newFileMode` when it is not
// negative, else the usual 0666 less the umask.
TFileIOResult WriteFileAtomically(const QString &path, QByteArrayView bytes, int newFileMode = -1);

// Whether a replacement is flushed to the disk before it is renamed over
// (true). Tests that write thousands of files turn it off.
extern std::atomic<bool> FileSyncToDisk;

// The permission bits of a file (following links), -1 when it cannot be read.
int FilePermissionBits(const QString &path);
