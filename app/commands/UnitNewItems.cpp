/*
 * Makes new folders and empty batch files, each under a free name from MakeUniqueName, and returns
 * the path made. A single batch is filled by FillNewBatch and saves itself, while the climatic set
 * is built from a table of columns and saved through a TFileItem. Units and tags come from the
 * program's shared settings and tag list, read at the moment of the call.
 */
#include "app/commands/UnitNewItems.h"

#include "app/shell/UnitActionTexts.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileItem.h"
#include "core/folders/UnitFolderTree.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/text/UnitUtilsNames.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitException.h"

#include <QDir>
#include <QFileInfo>

namespace NewItemsImpl {

int SettingInteger(const char *name)
{
    return Settings().GetSetting(QLatin1String(name))->GetAsInteger();
}

QString Slashed(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

struct TClimateColumn
{
    const TResStringRec *Description;
    std::uint8_t BatchType;
};

// One row makes one batch, and the row order is the batch order in the file. The last row is
// neither climatic nor temperature, so it takes the grains-per-pound branch in
// CreateFullClimaticBatch.
const TClimateColumn ClimateColumns[] = {
    {&SClimateColumnRH, btClimatic},
    {&SClimateColumnTa, btClimaticTemperature},
    {&SClimateColumnTs, btClimaticTemperature},
    {&SClimateColumnTd, btClimaticTemperature},
    {&SClimateColumnDeltaT, btClimaticTemperature},
    {&SClimateColumnTdb, btClimaticTemperature},
    {&SClimateColumnTwb, btClimaticTemperature},
    {&SClimateColumnSH, 13},
};

} // namespace NewItemsImpl

QString CreateNewFolder(const QString &folder)
{
    const QString path = MakeUniqueName(NewItemsImpl::Slashed(folder), LoadResString(SNewFolderName), QString());
    // mkpath also makes missing parents; the second test confirms that a folder really stands at
    // the path before it is reported.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw Exception(LoadResString(SUnableToCreateDirectories));
    return path + u'/';
}

void FillNewBatch(TBatchItem &batch, int batchType)
{
    const TDateTime now = Now();
    batch.CreationDate = now;
    batch.UpdateDate = now;
    batch.MeasureType = 0;
    batch.SetHighLimit(1.0);
    batch.SetNominal(0);
    batch.SetLowLimit(0);
    batch.GaugeHighLimit = 1.0;
    batch.GaugeLowLimit = 0;
    batch.SetHighLimitApplied(false);
    batch.SetNominalApplied(false);
    batch.SetLowLimitApplied(false);
    batch.GaugeTypeID = QStringLiteral("NO_GAUGE");
    // Stored in one byte, so only types from 0 to 255 keep their value.
    batch.BatchType = static_cast<std::uint8_t>(batchType);
    batch.BatchUnits = static_cast<std::uint8_t>(NewItemsImpl::SettingInteger("BatchUnits"));
    // Keep this after the type and units, which the batch's own default may depend on.
    batch.BatchResolution = batch.DefaultResolution();
    batch.Tags.Assign(&BatchTagList());
}

QString CreateNewBatch(const QString &folder, int batchType)
{
    const QString path =
        MakeUniqueName(NewItemsImpl::Slashed(folder), LoadResString(SNewBatchName), QStringLiteral(".tsb"));
    TBatchItem batch;
    FillNewBatch(batch, batchType);
    batch.SaveToFile(path);
    return path;
}

QString CreateFullClimaticBatch(const QString &folder)
{
    using namespace NewItemsImpl;
    const QString path = MakeUniqueName(Slashed(folder), LoadResString(SNewBatchName), QStringLiteral(".tse"));
    const TDateTime now = Now();
    const int temperatureUnits = SettingInteger("BatchUnitsTemp");
    auto list = std::make_unique<TBatchList>();
    for (const TClimateColumn &column : ClimateColumns) {
        // Add returns a batch that is already in the list, so it is filled in place.
        TBatchItem &b = *list->Add();
        b.Description = LoadResString(*column.Description);
        b.BatchType = column.BatchType;
        if (column.BatchType == btClimatic) {
            b.BatchResolution = 1;
            b.BatchMiscUnits = MiscUnitShortName(btClimatic, 3);
            b.BatchMiscUnitsDesc = MiscUnitLongName(btClimatic, 3);
        } else {
            // Temperature columns take the user's unit, read once before the loop so that all of
            // them agree.
            b.BatchUnits = static_cast<std::uint8_t>(column.BatchType == btClimaticTemperature ? temperatureUnits
                                                                                               : buGrainsPerPound);
            b.BatchResolution = b.DefaultResolution();
        }
        // Compares the address of the text record, not the text, so translating or rewording the
        // column title doesn't matter. Only the Delta T row gets true.
        b.NoOffsetColumn = column.Description == &SClimateColumnDeltaT;
        b.CreationDate = now;
        b.UpdateDate = now;
        b.TimeStampedReadings = true;
        b.SetHighLimitApplied(false);
        b.SetLowLimitApplied(false);
    }
    TFileItem item;
    item.FileName = path;
    item.FileType = FileTypes::ClimateBatch;
    // The list passes to the item here; `list` is empty afterwards.
    item.SetBatches(std::move(list));
    item.LoadState = LoadStates::Loaded;
    // A failed save is reported as an empty path, so callers must test for it.
    if (!item.Save())
        return QString();
    return path;
}
