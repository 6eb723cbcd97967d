/*
 * Holds the program's single gauge list and the path of its file. Loading and saving keep the
 * list's lock from start to end and take the path's own lock briefly inside it, so code holding
 * the path's lock must not ask for the list's.
 */
#include "core/settings/UnitGaugeManage.h"

#include <QFileInfo>

#include <mutex>

namespace GaugeManageImpl {

std::mutex FileNameLock;
QString FileName;

} // namespace GaugeManageImpl

TGaugeList &GaugeList()
{
    static TGaugeList list;
    return list;
}

QString GaugesFileName()
{
    std::lock_guard guard(GaugeManageImpl::FileNameLock);
    return GaugeManageImpl::FileName;
}

void SetGaugesFileName(const QString &fileName)
{
    std::lock_guard guard(GaugeManageImpl::FileNameLock);
    GaugeManageImpl::FileName = fileName;
}

void LoadGauges()
{
    TGaugeList &list = GaugeList();
    std::lock_guard guard(list.LockObject());
    const QString fileName = GaugesFileName();
    // Clearing first makes a missing file give an empty list instead of the gauges loaded earlier.
    list.Clear();
    if (QFileInfo::exists(fileName))
        list.LoadFromFile(fileName);
}

void SaveGauges()
{
    TGaugeList &list = GaugeList();
    std::lock_guard guard(list.LockObject());
    list.SaveToFile(GaugesFileName());
}

QString LinkedBatchFilePath(std::int32_t gaugeId)
{
    TGaugeList &list = GaugeList();
    std::lock_guard guard(list.LockObject());
    const TGaugeItem *gauge = list.FindByGaugeID(gaugeId);
    if (!gauge || gauge->BatchFileName.isEmpty())
        return {};
    return list.BatchFilePath(gauge->BatchFileName);
}
