#include "reports/charts/UnitFormAnalysisSub.h"

#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchList.h"
#include "reports/charts/UnitAnalysisHost.h"

TFormAnalysisSub::TFormAnalysisSub(QWidget *parent) : QWidget(parent), BatchFile(std::make_shared<TBatchFile>()) {}

TFormAnalysisSub::~TFormAnalysisSub() = default;

void TFormAnalysisSub::RefreshAnalysis() {}

int TFormAnalysisSub::ShownColumn() const
{
    return Host ? Host->CurrentColumn() : 0;
}

const TBatchItem *TFormAnalysisSub::ShownBatch() const
{
    const int column = ShownColumn();
    if (!BatchFile || column < 0 || column >= BatchFile->Batches->Count())
        return nullptr;
    return BatchFile->Batches->GetItem(column);
}
