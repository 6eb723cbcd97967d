/*
 * Keeps one process-wide report factory behind a mutex and calls a copy of it outside the lock, so
 * that a factory may itself use these functions without deadlock.
 */
#include "core/files/UnitFileReport.h"

#include <mutex>

namespace FileReportImpl {

std::mutex Lock;
TFileReportFactory Factory;

} // namespace FileReportImpl

void SetFileReportFactory(TFileReportFactory factory)
{
    std::lock_guard guard(FileReportImpl::Lock);
    FileReportImpl::Factory = std::move(factory);
}

std::unique_ptr<TFileReport> CreateFileReport()
{
    TFileReportFactory factory;
    {
        std::lock_guard guard(FileReportImpl::Lock);
        factory = FileReportImpl::Factory;
    }
    return factory ? factory() : nullptr;
}
