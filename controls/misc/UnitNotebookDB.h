#pragma once
// A notebook: named pages of which one shows at a time.
#include "controls/UnitGridTypes.h"

#include <QStackedWidget>
#include <QStringList>

class TNotebook : public QStackedWidget
{
    Q_OBJECT
public:
    explicit TNotebook(QWidget *parent = nullptr) : QStackedWidget(parent) {}
    QWidget *AddPage(const QString &name);
    QStringList Pages() const { return FNames; }
    int PageIndex() const { return currentIndex(); }
    void SetPageIndex(int value);
    QString ActivePage() const { return FNames.value(currentIndex()); }
    void SetActivePage(const QString &name);
    TNotifyEvent OnPageChanged;

private:
    QStringList FNames;
};

// The notebook under its own class name, for the start-up screen wizards'
// side notebook.
class TNotebookDB : public TNotebook
{
    Q_OBJECT
public:
    using TNotebook::TNotebook;
};
