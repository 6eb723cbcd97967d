#pragma once
// A report file held by a folder entry. The report model lives in a higher
// layer: it implements this interface and registers a factory at start-up,
// so that folder contents can load, save and copy reports without knowing
// them. Without a factory, report files are listed but not loaded.
#include <QString>

#include <functional>
#include <memory>

class TFileReport
{
public:
    virtual ~TFileReport() = default;
    // Both raise on failure.
    virtual void LoadFromFile(const QString &fileName) = 0;
    virtual void SaveToFile(const QString &fileName) = 0;
    // Copies another report of the same model; other sources are ignored.
    virtual void Assign(const TFileReport &source) = 0;
};

using TFileReportFactory = std::function<std::unique_ptr<TFileReport>()>;

// Installed by the report model; an empty factory removes it.
void SetFileReportFactory(TFileReportFactory factory);
// A new empty report, or nullptr when no report model is installed.
std::unique_ptr<TFileReport> CreateFileReport();
