/*
 * Shows two lists of report files, the user's own and the standard ones, with page thumbnails of
 * the selected report, and carries out the commands on reports and pages. ListMode says which list
 * is active (0 none, 1 own, 2 standard), and the selected report is found from that list's
 * selected row, so list rows and file items must stay in the same order. Page commands change the
 * report in memory, save it, draw the pages again and select the page concerned. Report commands
 * work on files in the two folders, then read both lists again and find the report by its path.
 * Renames and drops are put off with a zero timer, because they rebuild the widgets whose events
 * started them.
 */
#include "reports/UnitFormReports.h"

#include "controls/UnitUIHelpers.h"
#include "controls/misc/UnitFileDragData.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/text/UnitPerformance.h"
#include "core/settings/UnitSettings.h"
#include "core/text/UnitUtilsNames.h"
#include "core/pictures/UnitUtilsGraphics.h"
#include "core/folders/UnitFolderTree.h"
#include "reports/UnitLogReports.h"
#include "reports/UnitReportHost.h"
#include "reports/designer/UnitFormPageDesign.h"
#include "reports/pages/UnitFocClipboard.h"
#include "reports/pages/UnitReport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace FormReportsImpl {

// Edge in pixels of the square page pictures; it is both the size drawn and the icon size of the
// page list, so nothing is scaled.
constexpr int ThumbnailSize = 64;
// Private drag format of the report lists. Its data is the list's mode, a colon and the row: row 3
// of the own list travels as "1:3".
const char *const ReportRowMime = "application/x-tessaly-report-row";

// Null for a null item, for an item without a report and for one whose content is of another
// class, so callers need a single test.
TReport *ReportOf(const TFileItem *item)
{
    return item ? dynamic_cast<TReport *>(item->Report.get()) : nullptr;
}

// The caption of a report: the name stored in it if there is one, else its file name without
// folder and extension. RenameReportTo compares against this caption, not against the file name.
QString NameOf(const TFileItem *item)
{
    // ReportOf accepts null, so a null item falls through to the empty string below.
    if (const TReport *report = ReportOf(item); report && !report->ReportName.isEmpty())
        return report->ReportName;
    return item ? ExtractFileNameNoExt(item->FileName) : QString();
}

// An item without a report counts as not read-only. Code about to change pages must therefore also
// check that there is a report, as UpdateActions does with its "writable".
bool IsReadOnly(const TFileItem *item)
{
    const TReport *report = ReportOf(item);
    return report && report->ReadOnly;
}

// The list images: a page, and a page with a padlock for read-only reports.
QIcon ReportIcon(bool readOnly)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, so it is cleared before the page is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(2, 1, 10, 13);
    p.setPen(QColor(150, 150, 150));
    for (int y = 4; y <= 11; y += 2)
        p.drawLine(4, y, 10, y);
    if (readOnly) {
        p.setPen(QColor(120, 90, 0));
        p.setBrush(QColor(230, 180, 40));
        p.drawRect(8, 9, 7, 6);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the half circle that
        // forms the shackle.
        p.drawArc(9, 5, 5, 7, 0, 180 * 16);
    }
    return QIcon(pixmap);
}

// A caption editor that refuses characters no file name can hold.
class TNameDelegate : public QStyledItemDelegate
{
public:
    // The mode is fixed for each list, so a finished edit knows which list and folder its row
    // belongs to, whatever list is active by then.
    TNameDelegate(TFormReports &form, int mode, QObject *parent) : QStyledItemDelegate(parent), FForm(form), FMode(mode) {}

    // The base class makes the editor; this only hooks in the key filter. The cast is needed
    // because createEditor is const while an event filter must be a non-const object.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->installEventFilter(const_cast<TNameDelegate *>(this));
        return editor;
    }
    // Does not write the text into the model. The caption changes only when RenameReportTo has
    // renamed the file and the lists are filled again, or when it puts the old caption back.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        // The default editor for a text cell is a QLineEdit, which this cast relies on. Text and
        // row are copied now because the editor and the index do not outlive the edit.
        const QString text = static_cast<QLineEdit *>(editor)->text();
        const int row = index.row();
        const int mode = FMode;
        TFormReports *form = &FForm;
        // After the editor is gone: the rename refreshes the lists.
        QTimer::singleShot(0, form, [form, mode, row, text] { form->RenameReportTo(mode, row, text); });
    }
    // Stops a forbidden character at the key press, with a beep. Pasted text does not come through
    // here as typed characters, so RenameReportTo checks the whole name again.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            for (const QChar c : text) {
                // Keys such as Backspace carry a control character or no text at all; they are not
                // printable and must go on to the editor.
                if (!c.isNull() && c.isPrint() && !IsValidFileNameChar(c)) {
                    QApplication::beep();
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    TFormReports &FForm;
    int FMode;
};

// A report list: rows dragged onto the other list move the report there.
class TReportList : public QListWidget
{
public:
    // The callback receives the mode of the list the row came from, not of the list it was dropped
    // on.
    TReportList(int mode, std::function<void(int)> dropped, QWidget *parent)
        : QListWidget(parent), FMode(mode), FDropped(std::move(dropped))
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        setSelectionMode(QAbstractItemView::SingleSelection);
        // Editing starts only from code through editItem, so a double click cannot open the editor
        // of a read-only report past the check in RenameReport.
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    int Mode() const { return FMode; }

protected:
    QStringList mimeTypes() const override { return {QLatin1String(ReportRowMime)}; }
    // Packs mode and row into the private format; an empty selection gives row -1. The receiving
    // list evaluates only the mode, since the dragged row is the source list's selected one.
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        auto *data = new QMimeData;
        data->setData(QLatin1String(ReportRowMime), QByteArray::number(FMode) + ':' +
                                                        QByteArray::number(items.isEmpty() ? -1 : row(items.first())));
        return data;
    }
    // True if the drag carries a report row of the other list. For list 2 the prefix is "2:", so
    // "1:3" is taken and "2:0" refused; the colon ends the comparison at the whole number.
    bool FromOther(const QMimeData *data) const
    {
        return data && data->hasFormat(QLatin1String(ReportRowMime)) &&
               !data->data(QLatin1String(ReportRowMime)).startsWith(QByteArray(QByteArray::number(FMode) + ':'));
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (FromOther(event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (FromOther(event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent *event) override
    {
        if (!FromOther(event->mimeData())) {
            event->ignore();
            return;
        }
        // With a move reported back, the source view would remove the dragged row itself and the
        // rows would no longer match the file items.
        event->setDropAction(Qt::IgnoreAction); // the move is ours, not the list's
        event->accept();
        // There are just the two modes, so a drop from the other list on list 1 came from list 2
        // and the reverse.
        const int from = FMode == 1 ? 2 : 1;
        // Waits until the drop has been handled, because the move clears and refills both lists.
        QTimer::singleShot(0, this, [this, from] { FDropped(from); });
    }

private:
    int FMode;
    std::function<void(int)> FDropped;
};

// The page list: rows dropped on a row of the same page type move there.
class TPageList : public QTreeWidget
{
public:
    // The first callback answers whether the page in one row may go to another row; the second
    // performs the move. The widget itself knows nothing of reports or page types.
    TPageList(std::function<bool(int, int)> accepts, std::function<void(int, int)> dropped, QWidget *parent)
        : QTreeWidget(parent), FAccepts(std::move(accepts)), FDropped(std::move(dropped))
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::InternalMove);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setRootIsDecorated(false);
    }

protected:
    // The row under the point, or -1 over the empty area below the rows.
    int Target(const QPoint &at) const
    {
        const QModelIndex index = indexAt(at);
        return index.isValid() ? index.row() : -1;
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        const int target = Target(event->position().toPoint());
        // The dragged row is the current one, as the list allows a single selection. The target is
        // tested before the callback, which therefore never sees a negative target.
        if (event->source() == this && target >= 0 && FAccepts(currentIndex().row(), target))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent *event) override
    {
        const int target = Target(event->position().toPoint());
        const int from = currentIndex().row();
        // The view must not move its own items: DropPage changes the report and the rows are then
        // built from it again.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        // Both rows are taken by value, as the current row may be another one when the timer
        // fires.
        if (event->source() == this && target >= 0 && FAccepts(from, target))
            QTimer::singleShot(0, this, [this, from, target] { FDropped(from, target); });
    }

private:
    std::function<bool(int, int)> FAccepts;
    std::function<void(int, int)> FDropped;
};

// The name must be a setting that GetSetting finds, since its result is dereferenced here.
TSettingsItem &Setting(const char *name)
{
    return *Settings().GetSetting(QLatin1String(name));
}

} // namespace FormReportsImpl

// Brings the list in line with the folder without building it anew, so that entries of files still
// there keep their loaded reports. Example: a list of A, B, C and a folder with A, C, D drops B,
// keeps A and C, and adds D.
void RefreshMyReports(TFileList &list, const QString &folder)
{
    TFileList scan;
    ScanFolder(folder, scan);
    // Runs backwards because Delete moves the later entries down by one.
    for (int i = list.Count() - 1; i >= 0; --i) {
        TFileItem *item = list.GetItem(i);
        const int match = scan.IndexOf(item->FileName, item->FileType);
        if (match < 0 || item->FileType != FileTypes::Report)
            list.Delete(i);
        else
            scan.Delete(match);
    }
    // The scan may hold other kinds of files, which are passed over.
    for (int i = 0; i < scan.Count(); ++i) {
        const TFileItem *entry = scan.GetItem(i);
        if (entry->FileType != FileTypes::Report)
            continue;
        TFileItem *added = list.Add();
        added->Assign(entry);
    }
    list.Folder = folder;
    // Sorting comes after the additions and before anything takes row numbers from the list.
    list.Sort(0, 1);
    for (int i = 0; i < list.Count(); ++i) {
        TFileItem *item = list.GetItem(i);
        // Reads just new files and those changed on disk; unchanged reports keep their objects.
        if (item->LoadState != LoadStates::Loaded || item->HasChanged())
            item->Load(); // a report that does not load stays listed, unloaded
    }
}

// Builds the actions first, then the widgets and menus that show them, and connects the signals of
// each list after its delegate is set. The data is not read here but in showEvent.
TFormReports::TFormReports(QWidget *parent) : QWidget(parent)
{
    using namespace FormReportsImpl;
    setObjectName(QStringLiteral("FormReports"));
    auto action = [this](const TResStringRec &caption, const char *name) {
        // In the language of the moment (the main window's toolbar shows some).
        auto *a = new QAction(LoadResString(caption), this);
        a->setObjectName(QLatin1String(name));
        a->setProperty("CaptionName", QLatin1String(caption.Name)); // what a language file translates
        return a;
    };
    ActionNewPage = action(SReportsNewPage, "ActionNewPage");
    ActionOpeningPage = action(SReportsOpeningPage, "ActionOpeningPage");
    ActionInnerPage = action(SReportsInnerPage, "ActionInnerPage");
    ActionClosingPage = action(SReportsClosingPage, "ActionClosingPage");
    ActionDeletePage = action(SReportsDelete, "ActionDeletePage");
    ActionEditPage = action(SReportsEdit, "ActionEditPage");
    ActionCopy = action(SReportsCopy, "ActionCopy");
    ActionPaste = action(SReportsPaste, "ActionPaste");
    ActionMoveUp = action(SReportsMoveUp, "ActionMoveUp");
    ActionMoveDown = action(SReportsMoveDown, "ActionMoveDown");
    ActionNewReport = action(SReportsNewReport, "ActionNewReport");
    ActionDeleteReport = action(SReportsDelete, "ActionDeleteReport");
    ActionDeleteReport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    ActionDeleteReport->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ActionRenameReport = action(SReportsRename, "ActionRenameReport");
    ActionCopyReport = action(SReportsCopy, "ActionCopyReport");
    ActionPasteReport = action(SReportsPaste, "ActionPasteReport");
    ActionMoveToTabReports = action(SReportsToStandard, "ActionMoveToTabReports");
    ActionMoveToMyReports = action(SReportsToMine, "ActionMoveToMyReports");
    // The shortcut works while the focus is in a widget that owns the action or in one of its
    // children, so the form itself must own it.
    addAction(ActionDeleteReport);
    // The numbers are the page types: 0 opening, 1 inner, 2 closing. PlaceForType relies on this
    // order to keep the pages sorted.
    connect(ActionOpeningPage, &QAction::triggered, this, [this] { NewPage(0); });
    connect(ActionInnerPage, &QAction::triggered, this, [this] { NewPage(1); });
    connect(ActionClosingPage, &QAction::triggered, this, [this] { NewPage(2); });
    connect(ActionDeletePage, &QAction::triggered, this, [this] { DeletePage(); });
    connect(ActionEditPage, &QAction::triggered, this, [this] { EditPage(); });
    connect(ActionCopy, &QAction::triggered, this, [this] { CopyPage(); });
    connect(ActionPaste, &QAction::triggered, this, [this] { PastePage(); });
    connect(ActionMoveUp, &QAction::triggered, this, [this] { MovePage(-1); });
    connect(ActionMoveDown, &QAction::triggered, this, [this] { MovePage(1); });
    connect(ActionNewReport, &QAction::triggered, this, [this] { NewReport(); });
    connect(ActionDeleteReport, &QAction::triggered, this, [this] { DeleteReport(); });
    connect(ActionRenameReport, &QAction::triggered, this, [this] { RenameReport(); });
    connect(ActionCopyReport, &QAction::triggered, this, [this] { CopyReport(); });
    connect(ActionPasteReport, &QAction::triggered, this, [this] { PasteReport(); });
    connect(ActionMoveToTabReports, &QAction::triggered, this, [this] { MoveToOtherList(); });
    connect(ActionMoveToMyReports, &QAction::triggered, this, [this] { MoveToOtherList(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SplitterTopMain = new QSplitter(Qt::Vertical, this);
    SplitterTopMain->setChildrenCollapsible(false);
    auto *top = new QWidget(SplitterTopMain);
    top->setObjectName(QStringLiteral("PanelReportsTop"));
    top->setMinimumHeight(50);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto dropped = [this](int from) { ReportRowsDropped(from); };
    // Mode 1 is the user's own list and mode 2 the standard one; the same numbers serve as
    // ListMode, in ListOf and FolderOf, and in the drag data.
    auto *mine = new TReportList(1, dropped, top);
    auto *standard = new TReportList(2, dropped, top);
    ListViewReports = mine;
    ListViewReportsTab = standard;
    ListViewReports->setObjectName(QStringLiteral("ListViewReports"));
    ListViewReportsTab->setObjectName(QStringLiteral("ListViewReportsTab"));
    auto header = [top](const TResStringRec &caption, QListWidget *list) {
        auto *box = new QWidget(top);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(0);
        auto *label = new QLabel(LoadResStringCached(caption), box);
        label->setFrameShape(QFrame::StyledPanel);
        label->setContentsMargins(4, 1, 4, 1);
        boxLayout->addWidget(label);
        list->setParent(box);
        boxLayout->addWidget(list, 1);
        return box;
    };
    topLayout->addWidget(header(SReportsMyReports, ListViewReports), 1);
    auto *mid = new QWidget(top);
    mid->setObjectName(QStringLiteral("PanelReportsMid"));
    auto *midLayout = new QVBoxLayout(mid);
    midLayout->setContentsMargins(2, 2, 2, 2);
    midLayout->addStretch(1);
    for (QAction *a : {ActionMoveToTabReports, ActionMoveToMyReports}) {
        auto *button = new QToolButton(mid);
        button->setDefaultAction(a);
        button->setAutoRaise(true);
        button->setArrowType(a == ActionMoveToTabReports ? Qt::RightArrow : Qt::LeftArrow);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        midLayout->addWidget(button);
    }
    midLayout->addStretch(1);
    topLayout->addWidget(mid);
    topLayout->addWidget(header(SReportsStandardReports, ListViewReportsTab), 1);

    auto *preview = new QWidget(SplitterTopMain);
    preview->setObjectName(QStringLiteral("PanelPreview"));
    auto *previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    auto *bar = new QWidget(preview);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    LabelSelectedReport = new QLabel(bar);
    QFont bold = LabelSelectedReport->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    LabelSelectedReport->setFont(bold);
    QPalette grey = LabelSelectedReport->palette();
    grey.setColor(QPalette::WindowText, palette().color(QPalette::Dark));
    LabelSelectedReport->setPalette(grey);
    barLayout->addWidget(LabelSelectedReport, 1);
    ToolBarPage = new QToolBar(bar);
    ToolBarPage->setObjectName(QStringLiteral("ToolBarPage"));
    ToolBarPage->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *newPageMenu = new QMenu(this);
    newPageMenu->setObjectName(QStringLiteral("PopupMenuNewPage"));
    newPageMenu->addActions({ActionOpeningPage, ActionInnerPage, ActionClosingPage});
    // This action has no handler of its own; it only carries the menu with the three page types.
    ActionNewPage->setMenu(newPageMenu);
    ToolBarPage->addAction(ActionNewPage);
    // The button exists only once the action is in the toolbar. Instant popup makes a plain click
    // open the menu, which matters as the action itself does nothing.
    if (auto *button = qobject_cast<QToolButton *>(ToolBarPage->widgetForAction(ActionNewPage)))
        button->setPopupMode(QToolButton::InstantPopup);
    ToolBarPage->addActions({ActionDeletePage, ActionEditPage, ActionCopy, ActionPaste, ActionMoveUp, ActionMoveDown});
    barLayout->addWidget(ToolBarPage);
    previewLayout->addWidget(bar);
    // A page may be dropped only on a page of its own type, in a writable report. The target's
    // lower bound is not tested here because TPageList asks only with a row that exists.
    auto *pages = new TPageList(
        [this](int from, int to) {
            TReport *report = SelectedTemplate();
            return report && !report->ReadOnly && from >= 0 && from < report->Count() && to < report->Count() &&
                   report->GetPage(from)->PageType() == report->GetPage(to)->PageType();
        },
        [this](int from, int to) { DropPage(from, to); }, preview);
    ListViewPages = pages;
    ListViewPages->setObjectName(QStringLiteral("ListViewPages"));
    ListViewPages->setHeaderLabels({LoadResStringCached(SReportsNumber), LoadResStringCached(SReportsPageType)});
    ListViewPages->setColumnWidth(0, 120);
    ListViewPages->setIconSize(QSize(ThumbnailSize, ThumbnailSize));
    previewLayout->addWidget(ListViewPages, 1);
    layout->addWidget(SplitterTopMain);

    // ---- Menus ----
    auto *reportMenu = new QMenu(this);
    reportMenu->setObjectName(QStringLiteral("PopupMenuReport"));
    reportMenu->addAction(ActionNewReport);
    reportMenu->addSeparator();
    reportMenu->addActions({ActionCopyReport, ActionPasteReport, ActionRenameReport, ActionDeleteReport});
    auto *pageMenu = new QMenu(this);
    pageMenu->setObjectName(QStringLiteral("PopupMenuPage"));
    pageMenu->addAction(ActionEditPage);
    pageMenu->addSeparator();
    pageMenu->addActions({ActionDeletePage, ActionCopy, ActionPaste});
    for (QListWidget *list : {ListViewReports, ListViewReportsTab}) {
        const int mode = list == ListViewReports ? 1 : 2;
        list->setItemDelegate(new TNameDelegate(*this, mode, list));
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list, reportMenu](const QPoint &at) {
            // Brings the entries up to date for the report under the present selection before the
            // menu shows them.
            UpdateActions();
            reportMenu->popup(list->viewport()->mapToGlobal(at));
        });
        // The filter sees the list gain the focus, which makes it the active one through
        // ListEntered.
        list->installEventFilter(this);
        // The selection, not the current row: a list that takes the focus
        // makes its first row current unselected, and a click on that row
        // then selects it without changing the current row.
        connect(list, &QListWidget::itemSelectionChanged, this, [this, mode] {
            // Ignores the changes made while lists are refilled or cleared by code, and those in
            // the list that is not active.
            if (!FFilling && ListMode == mode)
                ShowSelectedReport();
        });
    }
    ListViewPages->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListViewPages, &QWidget::customContextMenuRequested, this, [this, pageMenu](const QPoint &at) {
        UpdateActions();
        pageMenu->popup(ListViewPages->viewport()->mapToGlobal(at));
    });
    // A double click also arrives for read-only reports. EditPage does not test that flag itself,
    // so the action's state decides.
    connect(ListViewPages, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (ActionEditPage->isEnabled())
            EditPage();
    });
    // Both: a click on the row a focused list made current only selects it.
    connect(ListViewPages, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    connect(ListViewPages, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    // Keeps the share of the height rather than pixels: a top part of 150 in a form 600 high is
    // stored as 0.25, and showEvent turns it back at whatever height the form has then.
    connect(SplitterTopMain, &QSplitter::splitterMoved, this, [this] {
        if (height() > 0)
            Settings().GetSetting(QStringLiteral("FormRatio"))->SetAsFloat(double(SplitterTopMain->sizes().value(0)) / height());
    });
    // Something copied elsewhere can make pasting a page possible or impossible, so the actions
    // follow the clipboard.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateActions(); });
    ApplyUIFont(this);
    UpdateActions();
}

TFormReports::~TFormReports() = default;

// The form given is borrowed, not owned. Null goes back to the form's own editor, which is itself
// null until EditPage has created it.
void TFormReports::SetPageDesign(TFormPageDesign *design)
{
    FPageDesign = design ? design : FOwnPageDesign.get();
}

// ---- Lists --------------------------------------------------------------------

TFileList &TFormReports::ListOf(int mode) const
{
    // Every mode but 2 means the own list. The cast lets this const method hand out a list that
    // its callers change.
    return mode == 2 ? ReportHost().BarReports() : const_cast<TFileList &>(MyReports);
}

// Callers append the file name directly, so both folders must come with their closing separator.
QString TFormReports::FolderOf(int mode) const
{
    return mode == 2 ? ReportHost().BarReportsFolder() : ReportHost().CustomReportsFolder();
}

// Null while ListMode is 0, that is from showing the form until one of the lists is entered or a
// report is selected by code.
QListWidget *TFormReports::ActiveList() const
{
    return ListMode == 2 ? ListViewReportsTab : ListMode == 1 ? ListViewReports : nullptr;
}

// Turns the selected row of the active list into its file item. This holds only because
// RefreshLists adds the rows in the order of the items. The pointer is good for immediate use;
// after a refresh it must be fetched again.
TFileItem *TFormReports::SelectedReport() const
{
    QListWidget *list = ActiveList();
    if (!list)
        return nullptr;
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    // The row is checked against the file list too, as the widget may still show rows from before
    // the files were read again.
    const int row = list->row(selected.first());
    TFileList &files = ListOf(ListMode);
    return row >= 0 && row < files.Count() ? files.GetItem(row) : nullptr;
}

TReport *TFormReports::SelectedTemplate() const
{
    return FormReportsImpl::ReportOf(SelectedReport());
}

// The row counts only when it is both current and selected, since a list that gains the focus can
// make its first row current without selecting it. Without such a row the answer is -1.
int TFormReports::SelectedPageRow() const
{
    const QTreeWidgetItem *item = ListViewPages->currentItem();
    return item && item->isSelected() ? ListViewPages->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) : -1;
}

void TFormReports::RefreshMyReports()
{
    ::RefreshMyReports(MyReports, ReportHost().CustomReportsFolder());
}

void TFormReports::RefreshLists()
{
    using namespace FormReportsImpl;
    // Both file lists are read before the widgets are filled from them.
    RefreshMyReports();
    ReportHost().LoadBarReports();
    // Clearing and filling emit selection signals; the flag keeps them from drawing pages from
    // half-filled lists.
    FFilling = true;
    for (QListWidget *list : {ListViewReports, ListViewReportsTab}) {
        const int mode = list == ListViewReports ? 1 : 2;
        // Position and selection are remembered by row number, not by report. When row 2 of five
        // is deleted, the report that moves up into row 2 is selected; a caller that wants a
        // certain report follows with SelectReportByPath.
        const int current = list->currentRow();
        const bool selected = !list->selectedItems().isEmpty();
        list->clear();
        TFileList &files = ListOf(mode);
        for (int i = 0; i < files.Count(); ++i) {
            const TFileItem *item = files.GetItem(i);
            auto *row = new QListWidgetItem(ReportIcon(IsReadOnly(item)), NameOf(item), list);
            // Without this flag editItem would not open an editor.
            row->setFlags(row->flags() | Qt::ItemIsEditable);
        }
        if (current >= 0 && current < list->count()) {
            // A row that was merely current becomes current again without being selected, so no
            // report appears chosen that the user did not choose.
            list->setCurrentRow(current, selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
        }
    }
    FFilling = false;
}

// Selects the report with this path in whichever list holds it, the own list first, and makes that
// list active. A path in neither list leaves both without a selection and ListMode as it was. The
// lists must have been refreshed before, as the index found is used as row number.
void TFormReports::SelectReportByPath(const QString &path)
{
    const int mine = MyReports.IndexOf(path, FileTypes::Report);
    const int standard = ReportHost().BarReports().IndexOf(path, FileTypes::Report);
    // Clearing the old selection must not draw the pages; selecting the new row below does that
    // through the signal.
    FFilling = true;
    ListViewReports->clearSelection();
    ListViewReportsTab->clearSelection();
    FFilling = false;
    if (mine >= 0) {
        // Set before the focus moves: ListEntered then finds the mode unchanged and does not draw
        // the pages of a row about to be replaced.
        ListMode = 1;
        ListViewReports->setFocus();
        ListViewReports->setCurrentRow(mine, QItemSelectionModel::ClearAndSelect);
        ListViewReports->scrollToItem(ListViewReports->item(mine));
    } else if (standard >= 0) {
        ListMode = 2;
        ListViewReportsTab->setFocus();
        ListViewReportsTab->setCurrentRow(standard, QItemSelectionModel::ClearAndSelect);
        ListViewReportsTab->scrollToItem(ListViewReportsTab->item(standard));
    }
    ListViewReports->viewport()->update();
    ListViewReportsTab->viewport()->update();
}

// Called when a list gets the focus. Coming back to the list already active changes nothing, so
// its thumbnails are not drawn again.
void TFormReports::ListEntered(int mode)
{
    if (ListMode == mode)
        return;
    ListMode = mode;
    ShowSelectedReport();
}

// Only watches; the focus event still goes on to the list.
bool TFormReports::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == ListViewReports)
            ListEntered(1);
        else if (watched == ListViewReportsTab)
            ListEntered(2);
    }
    return QWidget::eventFilter(watched, event);
}

void TFormReports::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A ratio outside 0 to 1, such as that of a setting never stored, leaves the layout's own
    // division.
    const double ratio = Settings().GetSetting(QStringLiteral("FormRatio"))->GetAsFloat();
    if (ratio > 0 && ratio < 1 && height() > 0)
    {
        const int top = int(std::lround(height() * ratio));
        SplitterTopMain->setSizes({top, height() - top});
    }
    // No list is active after showing, so ShowSelectedReport below empties the page list until the
    // user enters a list.
    ListMode = 0;
    RefreshLists();
    ShowSelectedReport();
}

// ---- The selected report's pages ----------------------------------------------------

void TFormReports::ShowSelectedReport()
{
    using namespace FormReportsImpl;
    // Fills the page list for the selected report, loading it first if needed, and draws each page
    // with sample data. With nothing selected it empties title and rows. Either way it ends in
    // UpdateActions, and the rows are new, so callers must select a page again.
    TFileItem *item = SelectedReport();
    ListViewPages->setUpdatesEnabled(false);
    ListViewPages->clear();
    // Frees the sample lists of the previous call, after the rows drawn from them are gone.
    FSampleBatchLists.clear();
    if (!item) {
        LabelSelectedReport->clear();
        ListViewPages->setUpdatesEnabled(true);
        UpdateActions();
        return;
    }
    if (item->LoadState != LoadStates::Loaded)
        item->Load();
    TReport *report = ReportOf(item);
    TBatchFile *sample = ReportHost().ReportBatch();
    if (sample) {
        const int units = Setting("BatchUnits").GetAsInteger();
        for (int i = 0; i < sample->Batches->Count(); ++i) {
            // Sets the unit in the sample file itself, so the copies assigned to the pages below
            // carry it.
            TBatchItem *batch = sample->Batches->GetItem(i);
            batch->BatchUnits = static_cast<std::uint8_t>(units);
            batch->BatchResolution = static_cast<std::uint8_t>(batch->DefaultResolution());
        }
    }
    const QString title = ListMode == 1 ? LoadResStringCached(SReportsTitleMine)
                          : ListMode == 2 ? LoadResStringCached(SReportsTitleStandard)
                                          : QString();
    LabelSelectedReport->setText(
        title.isEmpty() ? QString()
                        : title.arg(NameOf(item), IsReadOnly(item) ? LoadResStringCached(SReportsReadOnly) : QString())
                              .trimmed());
    // An item that could not be loaded as a report keeps its title but gets no page rows.
    if (report) {
        // Set before drawing, so that it is in effect for the thumbnails.
        report->SetBaseFolder(ReportHost().StorageRoot());
        const int quality = Setting("ThumbnailQuality").GetAsInteger();
        const QColor window = ListViewPages->palette().color(QPalette::Base);
        for (int i = 0; i < report->Count(); ++i) {
            TPage *page = report->GetPage(i);
            // Each page gets its own list with as many batches as it has columns. A short sample
            // is repeated: 2 batches on a page of 5 columns give 0, 1, 0, 1, 0. Without a sample
            // the list stays empty.
            auto list = std::make_unique<TBatchList>();
            const int n = page->BatchColumnsPerPage();
            if (sample && sample->Batches->Count() > 0)
                for (int k = 0; k < n; ++k)
                    list->Add()->Assign(sample->Batches->GetItem(k % sample->Batches->Count()));
            page->BatchList = list.get();
            page->FirstBatchIndex = 0;
            // For an empty list this is -1, below the first index, so the range holds no batch.
            page->LastBatchIndex = std::min(list->Count() - 1, n - 1);
            // The page has only a plain pointer to the list. FSampleBatchLists owns it and keeps
            // it alive until the next call of this method.
            FSampleBatchLists.push_back(std::move(list));
            page->ResetPages();
            QImage image(ThumbnailSize, ThumbnailSize, QImage::Format_RGB32);
            QImage mask(ThumbnailSize, ThumbnailSize, QImage::Format_RGB32);
            DrawPageThumbnail(*page, quality, image, mask, window);
            QImage shown(ThumbnailSize, ThumbnailSize, QImage::Format_ARGB32);
            // Joins picture and mask into one image: where the mask is dark (grey below 128) the
            // pixel is made opaque, elsewhere it becomes fully transparent.
            for (int y = 0; y < ThumbnailSize; ++y)
                for (int x = 0; x < ThumbnailSize; ++x)
                    shown.setPixel(x, y, qGray(mask.pixel(x, y)) < 128 ? (image.pixel(x, y) | 0xFF000000u) : 0u);
            // Shown numbers start at 1, while rows and page indexes start at 0.
            auto *row = new QTreeWidgetItem(ListViewPages, {QString::number(i + 1), PageTypeName(page->PageType())});
            row->setIcon(0, QIcon(QPixmap::fromImage(shown)));
        }
    }
    ListViewPages->setUpdatesEnabled(true);
    UpdateActions();
}

// A row out of range is ignored, so callers may pass an index that no longer fits the report.
void TFormReports::SelectPageRow(int row)
{
    if (row < 0 || row >= ListViewPages->topLevelItemCount())
        return;
    QTreeWidgetItem *item = ListViewPages->topLevelItem(row);
    ListViewPages->setCurrentItem(item);
    // SelectedPageRow wants the row current and selected, so both are set.
    item->setSelected(true);
    ListViewPages->scrollToItem(item);
    ListViewPages->setFocus();
    UpdateActions();
}

// Works out the state of the actions from the selected report, page row and clipboard. It must run
// after each change of these. The paste command for reports is left out, as PasteReport itself
// ends when the clipboard holds no files.
void TFormReports::UpdateActions()
{
    TReport *report = SelectedTemplate();
    const bool writable = report && !report->ReadOnly;
    const int row = SelectedPageRow();
    // The row is checked against the report as well, since the page list may still show the rows
    // of another state.
    const bool page = report && row >= 0 && row < report->Count();
    ActionNewPage->setEnabled(writable);
    ActionOpeningPage->setEnabled(writable);
    ActionInnerPage->setEnabled(writable);
    ActionClosingPage->setEnabled(writable);
    ActionDeletePage->setEnabled(writable && page);
    ActionEditPage->setEnabled(writable && page);
    // Copying changes nothing, so read-only reports allow it.
    ActionCopy->setEnabled(page);
    ActionPaste->setEnabled(writable && CanPasteReportItems());
    // Moves stay within pages of one type. With types 0, 1, 1, 2 only the two inner pages can
    // change places.
    ActionMoveUp->setEnabled(writable && page && row > 0 &&
                             report->GetPage(row - 1)->PageType() == report->GetPage(row)->PageType());
    ActionMoveDown->setEnabled(writable && page && row + 1 < report->Count() &&
                               report->GetPage(row + 1)->PageType() == report->GetPage(row)->PageType());
    ActionNewReport->setEnabled(isVisible());
    ActionDeleteReport->setEnabled(writable);
    ActionRenameReport->setEnabled(writable);
    // Needs just the file, so a report that did not load can still be copied or moved to the other
    // list.
    ActionCopyReport->setEnabled(SelectedReport() != nullptr);
    ActionMoveToTabReports->setEnabled(ListMode == 1 && SelectedReport() != nullptr);
    ActionMoveToMyReports->setEnabled(ListMode == 2 && SelectedReport() != nullptr);
}

void TFormReports::ShowError(const QString &text)
{
    qCWarning(lcReports) << "reports:" << text;
    ReportHost().Message(this, text, QString(), QMessageBox::Ok, QMessageBox::Critical);
}

// Writes the whole selected report to its file. A failure is shown here, so callers need not
// report it again; the page commands do not test the result and go on to show the pages.
bool TFormReports::SaveSelected()
{
    TFileItem *item = SelectedReport();
    QString error;
    if (item && item->Save(&error))
        return true;
    ShowError(LoadResStringCached(SReportsNotSaved).arg(error));
    return false;
}

// ---- Page commands -------------------------------------------------------------------

namespace FormReportsImpl {

// Where a page of the type goes: before the first page of a later type.
int PlaceForType(const TReport &report, int type)
{
    // Relies on the pages being sorted by type. With types 0, 1, 1, 2 a new page of type 1 goes to
    // index 3, after its equals, and one of type 2 to the end at 4.
    for (int i = 0; i < report.Count(); ++i)
        if (report.GetPage(i)->PageType() > type)
            return i;
    return report.Count();
}

} // namespace FormReportsImpl

// Inserts an empty page behind the last one of its type, saves and selects it. The same check for
// a writable report stands in the other commands that change pages, so they do not depend on the
// action's state alone.
void TFormReports::NewPage(int pageType)
{
    TReport *report = SelectedTemplate();
    if (!report || report->ReadOnly)
        return;
    // The place is found before inserting, while each page in the report still has its final type.
    const int index = FormReportsImpl::PlaceForType(*report, pageType);
    report->InsertPage(index)->Property(QStringLiteral("PageType")).SetAsInteger(pageType);
    SaveSelected();
    ShowSelectedReport();
    SelectPageRow(index);
}

void TFormReports::DeletePage()
{
    TReport *report = SelectedTemplate();
    const int row = SelectedPageRow();
    if (!report || report->ReadOnly || row < 0 || row >= report->Count())
        return;
    if (ReportHost().Message(this, LoadResStringCached(SReportsConfirmDeletePage), QString(),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) != QMessageBox::Yes)
        return;
    report->DeletePage(row);
    SaveSelected();
    // Selects no page again, unlike the other commands that change pages.
    ShowSelectedReport();
}

// Opens the selected page in the page editor and reads the lists again when it closes.
void TFormReports::EditPage()
{
    TFileItem *item = SelectedReport();
    const int row = SelectedPageRow();
    if (!item || row < 0)
        return;
    // Created at the first use and kept for later ones, unless SetPageDesign has supplied a form.
    if (!FPageDesign) {
        FOwnPageDesign = std::make_unique<TFormPageDesign>(window());
        FPageDesign = FOwnPageDesign.get();
    }
    FPageDesign->ReportFile->Assign(item);
    FPageDesign->PageIndex = row;
    ReportHost().ShowModal(*FPageDesign);
    const QString path = item->FileName;
    // The lists are rebuilt and the report is looked up by its path, because its row may be
    // another one now.
    RefreshLists();
    SelectReportByPath(path);
    ShowSelectedReport();
    // PageIndex went in as the row to open and is read back here, so the selection follows the
    // page the editor was left on.
    SelectPageRow(FPageDesign->PageIndex);
}

void TFormReports::CopyPage()
{
    TReport *report = SelectedTemplate();
    const int row = SelectedPageRow();
    if (!report || row < 0 || row >= report->Count())
        return;
    CopyPageToClipboard(*report->GetPage(row), false);
    UpdateActions();
}

void TFormReports::PastePage()
{
    TReport *report = SelectedTemplate();
    if (!report || report->ReadOnly)
        return;
    // The clipboard is read into a page of its own first. If it holds no page or reading it
    // throws, the report has not been touched.
    TPage scratch;
    try {
        if (!PastePageFromClipboard(scratch, true, false))
            return;
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    // The pasted page's type decides its place, not the row selected at the moment.
    const int index = FormReportsImpl::PlaceForType(*report, scratch.PageType());
    report->InsertPage(index)->Assign(scratch);
    SaveSelected();
    ShowSelectedReport();
    SelectPageRow(index);
}

// Moves the selected page by delta rows, here -1 or 1. Without a selected page the row is -1, and
// a delta of 1 would give the valid target 0, so the row is tested by itself.
void TFormReports::MovePage(int delta)
{
    TReport *report = SelectedTemplate();
    const int row = SelectedPageRow();
    const int to = row + delta;
    if (!report || report->ReadOnly || row < 0 || to < 0 || to >= report->Count() ||
        report->GetPage(row)->PageType() != report->GetPage(to)->PageType())
        return;
    report->MovePage(row, to);
    SaveSelected();
    ShowSelectedReport();
    SelectPageRow(to);
}

// Runs from a timer after the drop, when selection or report may have changed, so it checks
// everything again instead of relying on the test made during the drag. A page dropped on itself
// ends here without saving.
void TFormReports::DropPage(int from, int to)
{
    TReport *report = SelectedTemplate();
    if (!report || report->ReadOnly || from < 0 || to < 0 || from >= report->Count() || to >= report->Count() ||
        from == to || report->GetPage(from)->PageType() != report->GetPage(to)->PageType())
        return;
    report->MovePage(from, to);
    SaveSelected();
    ShowSelectedReport();
    SelectPageRow(to);
}

// ---- Report commands -------------------------------------------------------------

void TFormReports::NewReport()
{
    // The list with the focus decides, not ListMode; if neither has it, the report goes to the
    // user's own folder.
    const int mode = ListViewReportsTab->hasFocus() ? 2 : 1;
    const QString folder = FolderOf(mode);
    try {
        QDir().mkpath(folder);
        const QString path = MakeUniqueName(folder, LoadResStringCached(SReportsNewName), QStringLiteral(".tsr"));
        TReport empty;
        // The file must exist before the refresh, because the lists show what is in the folders.
        empty.SaveToFile(path);
        RefreshLists();
        (mode == 2 ? ListViewReportsTab : ListViewReports)->clearSelection();
        // The path is remembered instead of a row, and HandleRename looks up the row where sorting
        // has put the new report.
        FPendingRenamePath = path;
        FPendingRenameMode = mode;
        QTimer::singleShot(0, this, [this] { HandleRename(); });
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

// Second half of NewReport: makes the new report the selected one and opens its caption for
// editing. If the file is not in the list, nothing happens.
void TFormReports::HandleRename()
{
    const int row = ListOf(FPendingRenameMode).IndexOf(FPendingRenamePath, FileTypes::Report);
    if (row < 0)
        return;
    QListWidget *list = FPendingRenameMode == 2 ? ListViewReportsTab : ListViewReports;
    // Set before the focus, so that ListEntered does not draw the pages a first time.
    ListMode = FPendingRenameMode;
    list->setFocus();
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    ShowSelectedReport();
    // When the edit ends, TNameDelegate passes the text on to RenameReportTo.
    list->editItem(list->item(row));
}

void TFormReports::DeleteReport()
{
    TFileItem *item = SelectedReport();
    if (!item || FormReportsImpl::IsReadOnly(item))
        return;
    // Copied because the item goes away with the refresh after the deletion.
    const QString path = item->FileName;
    if (ReportHost().Message(this, LoadResStringCached(SReportsConfirmDelete).arg(ExtractFileNameNoExt(path)), QString(),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) != QMessageBox::Yes)
        return;
    try {
        DeleteTree(path, QStringLiteral("*.*"));
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    // Done after a failure as well, so the list shows what is really left in the folder.
    RefreshLists();
    ShowSelectedReport();
}

// Only opens the caption editor; the file is renamed by RenameReportTo once the edit is finished.
void TFormReports::RenameReport()
{
    QListWidget *list = ActiveList();
    if (!list || !SelectedReport() || FormReportsImpl::IsReadOnly(SelectedReport()))
        return;
    if (QListWidgetItem *row = list->currentItem())
        list->editItem(row);
}

// Renames the file behind a row to the text typed. True means the report now has that name, which
// includes an unchanged caption; false means the old caption is back and its editor is opened
// again.
bool TFormReports::RenameReportTo(int mode, int row, const QString &text)
{
    TFileList &files = ListOf(mode);
    if (row < 0 || row >= files.Count())
        return false;
    TFileItem *item = files.GetItem(row);
    // Leaving the editor without a change must not count as a name already taken, which the file's
    // own existence would otherwise cause.
    if (text == FormReportsImpl::NameOf(item))
        return true;
    const QString path = FolderOf(mode) + text + QStringLiteral(".tsr");
    // Only a plain name in the list's own folder.
    const bool plain = !text.isEmpty() && text != QLatin1String(".") && text != QLatin1String("..") &&
                       std::all_of(text.begin(), text.end(), [](QChar c) { return IsValidFileNameChar(c) && c.isPrint(); });
    // The check for a plain name comes first, so no path outside the list's folder is looked at or
    // written to.
    if (plain && !QFileInfo::exists(path) && QFile::rename(item->FileName, path)) {
        item->FileName = path;
        item->Load();
        RefreshLists();
        // The new name can sort to another row, so the report is found again by its path.
        SelectReportByPath(path);
        ShowSelectedReport();
        return true;
    }
    ShowError(LoadResStringCached(SReportsNameTaken));
    QListWidget *list = mode == 2 ? ListViewReportsTab : ListViewReports;
    if (QListWidgetItem *caption = list->item(row)) {
        // Puts back the caption that belongs to the file, since the file kept its name.
        caption->setText(FormReportsImpl::NameOf(item));
        list->setFocus();
        QTimer::singleShot(0, list, [list, caption] { list->editItem(caption); });
    }
    return false;
}

void TFormReports::CopyReport()
{
    TFileItem *item = SelectedReport();
    if (!item)
        return;
    // The clipboard gets the file's path, not the report's content, so PasteReport copies the file
    // as it is at the time of pasting.
    QGuiApplication::clipboard()->setMimeData(MakeFileMimeData({item->FileName}));
}

// Copies the report files on the clipboard into the folder of the list with the focus. The last
// one copied is then selected, made writable, saved and opened for renaming; with three files that
// is the third.
void TFormReports::PasteReport()
{
    const int mode = ListViewReportsTab->hasFocus() ? 2 : 1;
    const QString folder = FolderOf(mode);
    const QStringList names = FilesOfMimeData(QGuiApplication::clipboard()->mimeData());
    if (names.isEmpty())
        return;
    QString last;
    try {
        QDir().mkpath(folder);
        for (const QString &source : names) {
            // Only a plain file name ending ".tsr" is taken, and only a file.
            const QString name = QFileInfo(source).fileName();
            if (!name.endsWith(QLatin1String(".tsr")) || name == QLatin1String(".tsr") ||
                !std::all_of(name.begin(), name.end(), [](QChar c) { return IsValidFileNameChar(c) && c.isPrint(); }) ||
                !QFileInfo(source).isFile())
                continue;
            QString target = folder + name;
            // An existing report is not replaced: the copy gets a new name instead, as happens
            // when a report is pasted into its own folder.
            if (QFileInfo::exists(target))
                target = MakeCopyName(target);
            bool yesToAll = false;
            CopyTree(source, target, yesToAll, QStringLiteral("*.*"));
            // Set only after the copy succeeded. If a later file throws, the loop ends, but the
            // last good copy is still selected below.
            last = target;
        }
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    RefreshLists();
    if (last.isEmpty())
        return;
    SelectReportByPath(last);
    if (TFileItem *item = SelectedReport()) {
        if (TReport *report = FormReportsImpl::ReportOf(item))
            report->ReadOnly = false;
        // Writes the cleared read-only flag to the copy's file; the refresh after it draws the
        // icon without the padlock.
        SaveSelected();
        RefreshLists();
        SelectReportByPath(last);
        ShowSelectedReport();
        RenameReport();
    }
}

// Moves the file of the selected report to the other list's folder under the same name. Read-only
// reports can be moved too, as their content does not change. A failed move is logged, not shown,
// and the report stays in its list.
void TFormReports::MoveToOtherList()
{
    TFileItem *item = SelectedReport();
    if (!item || ListMode == 0)
        return;
    const int other = ListMode == 1 ? 2 : 1;
    // Worked out before the refresh, while the item is still there.
    const QString target = FolderOf(other) + QFileInfo(item->FileName).fileName();
    QDir().mkpath(FolderOf(other));
    // A name taken there leaves the report where it was.
    const bool moved = !QFileInfo::exists(target) && QFile::rename(item->FileName, target);
    if (!moved)
        qCInfo(lcReports) << "reports: not moved to" << target;
    RefreshLists();
    ShowSelectedReport();
    // Follows the report into the other list, which becomes the active one; after a failed move
    // the list stays as it was.
    if (moved)
        SelectReportByPath(target);
    ShowSelectedReport();
}

void TFormReports::ReportRowsDropped(int fromMode)
{
    // The drop may have moved the focus to the receiving list. Making the source list active again
    // lets SelectedReport find the dragged row there and sends it the right way.
    ListMode = fromMode;
    if (SelectedReport())
        MoveToOtherList();
}
