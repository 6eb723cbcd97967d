#include "app/viewer/UnitFormViewBatch.h"

#include "app/panes/UnitFileListModel.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileList.h"
#include "controls/UnitUIHelpers.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormViewBatch::TFormViewBatch(QWidget *parent) : TPreviewForm(parent)
{
    setObjectName(QStringLiteral("FormViewBatch"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    LabelTitle = new QLabel(this);
    QFont bold = LabelTitle->font();
    bold.setBold(true);
    LabelTitle->setFont(bold);
    TreeBatches = new QTreeWidget(this);
    TreeBatches->setRootIsDecorated(false);
    TreeBatches->setHeaderLabels({QStringLiteral("Batch"), QStringLiteral("Readings"), QStringLiteral("Mean"),
                                  QStringLiteral("Low limit"), QStringLiteral("High limit"), QStringLiteral("Units")});
    layout->addWidget(LabelTitle);
    layout->addWidget(TreeBatches);
    ApplyUIFont(this);
}

TFormViewBatch::~TFormViewBatch() = default;

void TFormViewBatch::SetBatchFiles(std::vector<std::unique_ptr<TFileItem>> files, bool climate)
{
    Q_UNUSED(climate);
    FFiles = std::move(files);
    TreeBatches->clear();
    QStringList names;
    for (const auto &file : FFiles) {
        names << TFileListModel::Caption(*file);
        auto addBatch = [this](const TBatchItem &b) {
            auto *row = new QTreeWidgetItem(TreeBatches);
            row->setText(0, b.Name);
            row->setText(1, QString::number(b.Readings));
            row->setText(2, b.Readings > 0 ? QString::number(b.GetMean(), 'f', 2) : QString());
            row->setText(3, b.LowLimitApplied ? QString::number(b.LowLimit, 'f', 2) : QString());
            row->setText(4, b.HighLimitApplied ? QString::number(b.HighLimit, 'f', 2) : QString());
            row->setText(5, b.GetUnitsShort());
        };
        if (file->FileType == FileTypes::SingleBatch) {
            addBatch(*file->Batch);
        } else if (TBatchList *list = file->Batches()) {
            for (int i = 0; i < list->Count(); ++i)
                addBatch(*list->GetItem(i));
        }
    }
    LabelTitle->setText(names.join(QStringLiteral(", ")));
    TreeBatches->header()->resizeSections(QHeaderView::ResizeToContents);
}
