#pragma once
// The batch preview of the file pane. Until the full batch viewer with its
// tabs exists, it lists the selected batch files with each batch's reading
// count, mean and limits.
#include "app/viewer/UnitPreviewForm.h"

#include <QWidget>

#include <memory>
#include <vector>

class QTreeWidget;
class QLabel;
class TFileItem;

class TFormViewBatch : public TPreviewForm
{
    Q_OBJECT
public:
    explicit TFormViewBatch(QWidget *parent = nullptr);
    ~TFormViewBatch() override;
    // Copies of the selected, read batch files; `climate` when one ".tse".
    void SetBatchFiles(std::vector<std::unique_ptr<TFileItem>> files, bool climate);
    int FileCount() const { return static_cast<int>(FFiles.size()); }
    QTreeWidget *TreeBatches;
    QLabel *LabelTitle;

private:
    std::vector<std::unique_ptr<TFileItem>> FFiles;
};
