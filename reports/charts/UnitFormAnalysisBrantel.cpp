/*
 * Fills a pane with two stacked panels, each carrying one large centred label. The constructor
 * makes the panels first, then their labels, and starts them white on red; RefreshAnalysis puts
 * the pane's own button colours and a dash in their place. No batch data is read, so a refresh
 * gives the same result whichever batch is on show.
 */
#include "reports/charts/UnitFormAnalysisBrantel.h"

#include "controls/misc/chdXPPanel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace AnalysisBrantelImpl {

// Installs a layout on the widget it is given, so it is to be called once per panel: a QWidget
// takes one layout.
QLabel *BigLabel(QWidget *parent)
{
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("-"), parent);
    label->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(36);
    font.setBold(true);
    label->setFont(font);
    layout->addWidget(label);
    return label;
}

} // namespace AnalysisBrantelImpl

TFormAnalysisBrantel::TFormAnalysisBrantel(QWidget *parent) : TFormAnalysisSub(parent)
{
    setObjectName(QStringLiteral("FormAnalysisBrantel"));
    PanelTop = new TchdXPPanel(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelBottom = new TchdXPPanel(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    LabelTop = AnalysisBrantelImpl::BigLabel(PanelTop);
    LabelBottom = AnalysisBrantelImpl::BigLabel(PanelBottom);
    for (TchdXPPanel *panel : {PanelTop, PanelBottom}) {
        panel->setAutoFillBackground(true);
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, Qt::red);
        pal.setColor(QPalette::WindowText, Qt::white);
        panel->setPalette(pal);
    }
}

void TFormAnalysisBrantel::RefreshAnalysis()
{
    for (TchdXPPanel *panel : {PanelTop, PanelBottom}) {
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, palette().color(QPalette::Button));
        pal.setColor(QPalette::WindowText, palette().color(QPalette::ButtonText));
        panel->setPalette(pal);
    }
    LabelTop->setText(QStringLiteral("-"));
    LabelBottom->setText(QStringLiteral("-"));
}

void TFormAnalysisBrantel::resizeEvent(QResizeEvent *event)
{
    TFormAnalysisSub::resizeEvent(event);
    const int top = height() / 2;
    // The lower panel takes the remainder, so an odd height leaves no gap: 101 splits into 50 and
    // 51.
    PanelTop->setGeometry(0, 0, width(), top);
    PanelBottom->setGeometry(0, top, width(), height() - top);
}
