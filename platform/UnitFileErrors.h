#pragma once
// The file errors of the stream classes: opening for reading, creating for
// writing, and writing. Each names the file and the system's reason.
#include "platform/UnitException.h"
#include "platform/UnitResString.h"

inline constexpr TResStringRec SFOpenError{1900, "SFOpenError", "Cannot open file \"%1\". %2"};
inline constexpr TResStringRec SFCreateError{1901, "SFCreateError", "Cannot create file \"%1\". %2"};
inline constexpr TResStringRec SWriteError{1902, "SWriteError", "Error writing file \"%1\". %2"};

class EFileError : public Exception
{
public:
    EFileError(const TResStringRec &format, const QString &fileName, const QString &reason);
    const QString &FileName() const noexcept { return FFileName; }

private:
    QString FFileName;
};

// The file could not be opened (missing, no permission, locked by another
// user of it for longer than the wait).
class EFOpenError : public EFileError
{
public:
    EFOpenError(const QString &fileName, const QString &reason)
        : EFileError(SFOpenError, fileName, reason) {}
};

// The file could not be created or replaced.
class EFCreateError : public EFileError
{
public:
    EFCreateError(const QString &fileName, const QString &reason)
        : EFileError(SFCreateError, fileName, reason) {}
};

// Writing failed after the file was created (disk full, I/O error).
class EWriteError : public EFileError
{
public:
    EWriteError(const QString &fileName, const QString &reason)
        : EFileError(SWriteError, fileName, reason) {}
};
