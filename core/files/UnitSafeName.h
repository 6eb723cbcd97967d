#pragma once
// Names that come from files (a gauge's linked batch file, a folder cache's
// entries) must never lead outside the folder they belong to.
#include <QString>

// The full path of `relative` inside `folder`, or the empty text when the
// name is not a plain relative name (empty, absolute, a drive, "." or ".."
// parts, control characters) or, once joined and cleaned, lies outside the
// folder. With allowSubfolders False only a bare file name is accepted.
// Both '/' and '\' separate parts of `relative`; `folder` uses '/'.
QString JoinInsideFolder(const QString &folder, const QString &relative, bool allowSubfolders);

// True when JoinInsideFolder would accept the name for some folder.
bool IsPlainRelativeName(const QString &relative, bool allowSubfolders);

// True when `path`, with every link along its existing part resolved, still
// lies below `folder` (itself resolved): a link inside the folder that leads
// out of it does not count as inside. A link that leads nowhere counts as
// outside, since writing through it could create a file anywhere.
bool ResolvesInsideFolder(const QString &folder, const QString &path);
