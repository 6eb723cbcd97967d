#pragma once
// The running processes, as the IVT version gate needs them: each
// process's executable, read from its link under /proc and nothing else
// (never another process's memory).
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TModule
{
public:
    QString ModuleName;
    QString ModulePath;
};

class TProcess
{
public:
    std::uint32_t ProcessID = 0;
    QString ExeName; // file name of the executable, with extension
    QString ExePath; // its folder, ending with '/'
    // Not listed: that would mean reading the process's own tables.
    std::vector<std::unique_ptr<TModule>> Modules;
};

class TProcessList
{
public:
    // Lists at once; procRoot is the process folder tree (tests give one).
    explicit TProcessList(QString procRoot = QStringLiteral("/proc"));
    void Refresh();
    int Count() const { return static_cast<int>(FItems.size()); }
    // nullptr outside 0 to Count() - 1.
    TProcess *GetItem(int index) const;

private:
    QString FRoot;
    std::vector<std::unique_ptr<TProcess>> FItems;
};

// The product version of an executable of the other platform: the
// "ProductVersion" text of its version resource, or when that is empty the
// resource's fixed product version ("%d.%d.%d.%d"); empty when neither.
QString FileProductVersion(const QString &fileName);
