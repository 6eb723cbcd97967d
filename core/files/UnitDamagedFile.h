#pragma once
// A file the program could not read whole is copied aside before anything
// may replace it, so that a later save never loses what the user had.
#include <QString>

// Copies the file to "<name>.damaged" (or "<name>.damaged-2", -3, ... when
// that name holds other bytes), with the original's permission bits. Returns the copy's path, or the empty text
// when no copy could be made.
QString KeepDamagedFile(const QString &fileName);
