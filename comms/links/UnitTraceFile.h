#pragma once
// Where and how the byte traces of gauge links are written. A trace goes to
// the working folder, as users expect to find it there; when that folder
// cannot be written it goes to the per-user log folder instead. The file is
// created exclusively and readable by its owner only: a trace may hold what
// the gauge stores, and a second link closing in the same second must not
// overwrite the first one's trace (it gets "_2", "_3", ... before the
// extension).
#include <QString>
#include <QStringList>

// The per-user log folder: $XDG_STATE_HOME/Tessaly, else
// ~/.local/state/Tessaly (created owner-only when missing).
QString TraceLogFolder();
// The folder a trace is written to now: the working folder when writable,
// else TraceLogFolder().
QString TraceFolder();
// The time stamp of trace names: local time "yymmdd-hhnnss".
QString TraceTimeStamp();
// Writes lines (Windows-1252, CR LF) to a new file named fileName in
// TraceFolder(). Returns the path written, empty on failure (nothing is
// left behind then).
QString WriteTraceFile(const QString &fileName, const QStringList &lines);
