#pragma once
// The "Top/Bot" pane of the analysis tab: two panels, top and bottom, that
// show no figures yet. Its button stays hidden; the pane shows only when a
// stored choice asks for it.
#include "reports/charts/UnitFormAnalysisSub.h"

class TchdXPPanel;
class QLabel;

class TFormAnalysisBrantel : public TFormAnalysisSub
{
    Q_OBJECT
public:
    explicit TFormAnalysisBrantel(QWidget *parent = nullptr);

    TchdXPPanel *PanelTop;
    TchdXPPanel *PanelBottom;
    QLabel *LabelTop;
    QLabel *LabelBottom;

    void RefreshAnalysis() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
