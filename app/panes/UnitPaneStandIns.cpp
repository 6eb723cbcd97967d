/*
 * Builds a pane whose one widget is a centred title label, laid out without margins and owned by
 * the pane.
 */
#include "app/panes/UnitPaneStandIns.h"

#include <QLabel>
#include <QVBoxLayout>

TTitledPaneStandIn::TTitledPaneStandIn(const QString &objectName, const QString &title, QWidget *parent)
    : TDockedPane(parent)
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Title = new QLabel(title, this);
    Title->setAlignment(Qt::AlignCenter);
    layout->addWidget(Title);
}
