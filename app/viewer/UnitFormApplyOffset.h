#pragma once
// The question whether a typed reading should have the batch offset taken
// off, with the choice not to be asked again for this session.
#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class TBatchItem;

class TFormApplyOffset : public QDialog
{
    Q_OBJECT
public:
    explicit TFormApplyOffset(QWidget *parent = nullptr);
    ~TFormApplyOffset() override;

    // The batch the reading goes to (a copy of its header: the question
    // shows its offset and unit).
    std::unique_ptr<TBatchItem> Batch;
    QLabel *LabelQuestion;
    QCheckBox *CheckBoxDoNotAsk;
    QPushButton *ButtonYes;
    QPushButton *ButtonNo;

    // Fills the question from Batch and clears the check box.
    void Prepare();

protected:
    void showEvent(QShowEvent *event) override;
};
