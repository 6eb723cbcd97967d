#pragma once
// The long form of a path, component by component. On Linux every name is
// its own long name, so this resolves the letter case of components that the
// file system itself matches exactly and drops nothing; components that
// cannot be found (a path that does not exist yet) keep their given text.
#include <QString>

// The name of the last component as the folder lists it; empty when no
// entry of exactly that path exists.
QString FindLongFileName(const QString &path);
// The path rebuilt from its components, each by FindLongFileName of the path
// up to it (from the last one backwards); a component that is not found
// keeps its own text. '/' separates components ('\' is taken as well).
QString ExpandLongPathName(const QString &path);
