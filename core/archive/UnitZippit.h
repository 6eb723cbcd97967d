#pragma once
// A ZIP archive that adds whole folders by a file mask.
#include "core/archive/UnitZipFile.h"

class TZippit : public TZipFile
{
public:
    // Adds the mask's folder itself, then its files that match the mask
    // ("*.*" matches every name), then (recursive) every sub-folder at any
    // depth, depth first, each followed by its matching files. Symbolic
    // links to folders are not descended into.
    void AddByMask(const QString &pathWithMask, bool recursive);

private:
    void AddFolder(const QString &folder, const QString &mask, bool recursive, int depth);
};
