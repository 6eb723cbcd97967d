/*
 * Stacks pages and finds them by name; FNames runs parallel to the page indexes as long as pages
 * come in through AddPage.
 */
#include "controls/misc/UnitNotebookDB.h"

QWidget *TNotebook::AddPage(const QString &name)
{
    auto *page = new QWidget(this);
    page->setObjectName(name);
    FNames << name;
    addWidget(page);
    return page;
}

void TNotebook::SetPageIndex(int value)
{
    if (value < 0 || value >= count() || value == currentIndex())
        return;
    setCurrentIndex(value);
    if (OnPageChanged)
        OnPageChanged(this);
}

void TNotebook::SetActivePage(const QString &name)
{
    // An unknown name gives -1, which SetPageIndex ignores; of equal names the first wins.
    SetPageIndex(int(FNames.indexOf(name)));
}
