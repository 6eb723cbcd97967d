#include "app/panes/UnitPaneStandIns.h"

#include "core/files/UnitFileList.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TReportsListStandIn::TReportsListStandIn(QWidget *parent) : TDockedPane(parent)
{
    setObjectName(QStringLiteral("FormReports"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("ListReports"));
    layout->addWidget(List);
}

void TReportsListStandIn::Reload()
{
    List->clear();
    if (!Host())
        return;
    const TFileList &standard = Host()->StandardReports();
    for (int i = 0; i < standard.Count(); ++i)
        List->addItem(QFileInfo(standard.GetItem(i)->FileName).completeBaseName());
    const QDir custom(Host()->GetCustomReportsFolder());
    for (const QString &name : custom.entryList({QStringLiteral("*.tsr")}, QDir::Files, QDir::Name))
        List->addItem(QFileInfo(name).completeBaseName());
}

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
