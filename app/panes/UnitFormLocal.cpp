/*
 * Runs the file pane: a table of a folder's entries or of search results, next to a preview of
 * what is selected. ReloadFileList refills and sorts FileList, sets the model's row count and puts
 * the selection back; UpdatePreview then picks a viewer and reads batch files here or, for many,
 * on the loader's thread. While Ready is false the model gives no data and a selection change
 * updates no preview. FSearchMode selects the sort settings and keeps search results out of the
 * folder cache. Rows are indexes into FileList, so they hold only until the next sort or reload.
 */
#include "app/panes/UnitFormLocal.h"

#include "app/shell/UnitAppTexts.h"
#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFileNameValidator.h"
#include "app/panes/UnitPanelSearch.h"
#include "app/panes/UnitBatchSearchRunner.h"
#include "app/viewer/UnitFormViewBatch.h"
#include "app/viewer/UnitFormViewImage.h"
#include "app/viewer/UnitFormViewOle.h"
#include "app/viewer/UnitFormViewPDF.h"
#include "app/shell/UnitLogApp.h"
#include "app/shell/UnitPrompts.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/files/UnitUtilsFolders.h"
#include "core/text/UnitUtilsNames.h"
#include "core/pictures/UnitUtilsGraphics.h"
#include "controls/UnitUIHelpers.h"
#include "controls/misc/UnitFileDragData.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitShellExecute.h"
#include "platform/UnitTimeFormats.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <cmath>

namespace FormLocalImpl {

// Name editor with the validator; the office view's two-line rows.
class TLocalDelegate : public QStyledItemDelegate
{
public:
    // The list view is the parent and so frees the delegate; setItemDelegate alone would take no
    // ownership.
    TLocalDelegate(TFormLocal &pane) : QStyledItemDelegate(pane.ListViewLocal), FPane(pane) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The validator is a child of the line edit and goes with it, so each edit gets a fresh
        // one.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setValidator(new TFileNameValidator(line));
        return editor;
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (FPane.OfficeView())
            size.setHeight(32);
        return size;
    }

    // Draws the office view's row by hand: icon, caption and date on the first line, reading count
    // and time on the second. It does not load the entry itself, so a batch file still Unknown
    // shows its file name and no count.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A row past the end of the list goes to the default painting, because there is no entry
        // for GetItem to return.
        if (!FPane.OfficeView() || index.row() >= FPane.FileList.Count()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const TFileItem &item = *FPane.FileList.GetItem(index.row());
        const QRect r = option.rect.adjusted(0, 0, 0, -1);
        const bool selected = option.state & QStyle::State_Selected;
        const bool focused = FPane.ListViewLocal->hasFocus();
        const QPalette &pal = option.palette;
        painter->save();
        painter->fillRect(r, selected ? (focused ? pal.highlight() : pal.button()) : pal.base());
        const QFontMetrics fm(option.font);
        // The room for the date comes from a fixed sample text, not from the row's own date, so
        // captions end at the same place in each row.
        const int w = fm.horizontalAdvance(QStringLiteral("MM/MM/MMMM"));
        const int textRight = r.right() - (w + 8);
        const QColor text = selected && focused ? pal.highlightedText().color() : pal.text().color();
        const QColor grey = selected && focused ? pal.highlightedText().color() : pal.color(QPalette::Disabled, QPalette::Text);
        const int h = fm.height();
        painter->setFont(option.font);
        painter->setPen(text);
        // Text starts 22 pixels in, clear of the 16-pixel icon drawn at offset 1. In a very narrow
        // row the width would fall below zero, hence the bound at 0.
        painter->drawText(QRect(r.left() + 22, r.top() + 3, std::max(0, textRight - r.left() - 22), h),
                          Qt::AlignLeft | Qt::AlignTop,
                          TruncateToWidth(fm, TFileListModel::Caption(item), textRight - r.left() - 22));
        const QDateTime when = DosDateTimeToQDateTime(item.ModifiedTime);
        if (when.isValid()) {
            const QLocale locale;
            painter->drawText(QRect(r.left(), r.top() + 3, r.width() - 4, h), Qt::AlignRight | Qt::AlignTop,
                              locale.toString(when.date(), QLocale::ShortFormat));
            painter->drawText(QRect(r.left(), r.top() + h + 3, r.width() - 4, h), Qt::AlignRight | Qt::AlignTop,
                              TimeToText(when.time()));
        }
        if (item.IsBatchFile() && item.LoadState != LoadStates::Unknown) {
            painter->setPen(grey);
            painter->drawText(QRect(r.left() + 22, r.top() + h + 3, std::max(0, textRight - r.left() - 22), h),
                              Qt::AlignLeft | Qt::AlignTop,
                              TruncateToWidth(fm, LoadResString(SReadingsLabel) + u' ' + QString::number(item.Readings()),
                                              textRight - r.left() - 22));
        }
        FPane.Model->IconOf(item).paint(painter, QRect(r.left() + 1, r.top() + 1, 16, 16));
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(pal.text().color(), 1, Qt::DotLine));
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    TFormLocal &FPane;
};

// Time and size are left out on purpose of the match: a file changed on disk keeps its selection,
// and ReloadFileList compares those two itself to see whether the preview is out of date.
bool SameEntry(const TFileItem &a, const TFileItem &b)
{
    return a.FileName == b.FileName && a.FileType == b.FileType;
}

// Widths by column index, used where no saved width is set. The fifth is for the path column,
// which exists in search mode only.
const int DesignedWidths[5] = {175, 95, 120, 160, 250};

} // namespace FormLocalImpl

using FormLocalImpl::DesignedWidths;
using FormLocalImpl::SameEntry;
using FormLocalImpl::TLocalDelegate;

// Builds the widgets, then the model with its hooks, then the connections, the preview forms, the
// timer and the loader. The order matters where a later step takes an object made by an earlier
// one.
TFormLocal::TFormLocal(QWidget *parent) : TDockedPane(parent)
{
    setObjectName(QStringLiteral("FormLocal"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PanelSearch = new TPanelSearch(this);
    PanelSearch->hide(); // shown by the main window's Find action
    BevelFindOffice2003 = new QFrame(this);
    BevelFindOffice2003->setFrameShape(QFrame::HLine);
    BevelFindNonOffice2003 = new QFrame(this);
    BevelFindNonOffice2003->setFrameShape(QFrame::HLine);
    layout->addWidget(PanelSearch);
    layout->addWidget(BevelFindOffice2003);
    layout->addWidget(BevelFindNonOffice2003);

    SplitterTopMain = new QSplitter(Qt::Vertical, this);
    SplitterTopMain->setObjectName(QStringLiteral("SplitterTopMain"));
    SplitterTopMain->setChildrenCollapsible(false);
    PanelLocalTop = new QWidget(SplitterTopMain);
    PanelLocalTop->setObjectName(QStringLiteral("PanelLocalTop"));
    PanelLocalTop->setMinimumSize(100, 100);
    auto *top = new QVBoxLayout(PanelLocalTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    HeaderControlLocal = new QHeaderView(Qt::Horizontal, PanelLocalTop);
    HeaderControlLocal->setObjectName(QStringLiteral("HeaderControlLocal"));
    ListViewLocal = new TListViewLocal(PanelLocalTop);
    ListViewLocal->setObjectName(QStringLiteral("ListViewLocal"));
    ListViewLocal->setRootIsDecorated(false);
    ListViewLocal->setItemsExpandable(false);
    ListViewLocal->setUniformRowHeights(true);
    ListViewLocal->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewLocal->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewLocal->setEditTriggers(QAbstractItemView::EditKeyPressed);
    ListViewLocal->setAllColumnsShowFocus(true);
    top->addWidget(HeaderControlLocal);
    top->addWidget(ListViewLocal);
    PanelPreview = new QWidget(SplitterTopMain);
    PanelPreview->setObjectName(QStringLiteral("PanelPreview"));
    PanelPreview->setMinimumHeight(100);
    auto *preview = new QVBoxLayout(PanelPreview);
    preview->setContentsMargins(0, 0, 0, 0);
    SplitterTopMain->addWidget(PanelLocalTop);
    SplitterTopMain->addWidget(PanelPreview);
    layout->addWidget(SplitterTopMain, 1);

    PopupMenuLocal = new QMenu(this);
    PopupMenuLocal->setObjectName(QStringLiteral("PopupMenuLocal"));
    ListViewLocal->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListViewLocal, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!PopupMenuLocal->isEmpty())
            PopupMenuLocal->popup(ListViewLocal->viewport()->mapToGlobal(pos));
    });

    Model = new TFileListModel(FileList, this);
    Model->IsReady = [this] { return Ready; };
    Model->StorageRoot = [this] { return Host() ? Host()->GetStorageRoot() : QString(); };
    Model->LinkedGauge = [](const QString &path) {
        TGaugeList &gauges = GaugeList();
        // Held over both the test of DataFolder and the look-up, so the two see the same gauge
        // list. Gauges know files by the path below DataFolder: with /d/ as that folder, /d/x.tsb
        // is looked up as x.tsb.
        std::lock_guard lock(gauges.LockObject());
        if (gauges.DataFolder.isEmpty() || !path.startsWith(gauges.DataFolder))
            return QString();
        return gauges.GaugeNameOfBatchFile(path.mid(gauges.DataFolder.size()));
    };
    Model->EntryRead = [this] { ScheduleCacheSave(); };
    Model->Rename = [this](int row, const QString &text) { return RenameEntry(row, text); };
    // Comes before the connections below: setModel gives the view a new selection model, and a
    // connection made to an earlier one would stay silent.
    ListViewLocal->setModel(Model);
    ListViewLocal->setItemDelegate(new TLocalDelegate(*this));
    HeaderControlLocal->setModel(Model);
    HeaderControlLocal->setSectionsClickable(true);

    connect(ListViewLocal->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (Ready)
            UpdatePreview();
        Q_EMIT SelectionChanged();
    });
    connect(ListViewLocal, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        // A double click with Ctrl or Shift can leave several rows selected, and then nothing is
        // opened.
        if (SelectedRows().size() == 1)
            OpenEntry(index.row());
    });
    connect(ListViewLocal->header(), &QHeaderView::sectionClicked, this, [this](int s) { ColumnClicked(s); });
    // This header belongs to the office view and shows only sections 0 and 2, so its clicks lead
    // to the sort methods 0 (name) and 2 (date).
    connect(HeaderControlLocal, &QHeaderView::sectionClicked, this, [this](int s) {
        if (s == 0)
            SortBy(0);
        else if (s == 2 || s == 1)
            SortBy(2);
    });
    connect(SplitterTopMain, &QSplitter::splitterMoved, this, [this] { SplitterTopMainMoved(); });

    // Made without a parent; the loop below puts them into PanelPreview, which owns them from then
    // on.
    FormViewBatch = new TFormViewBatch();
    FormViewImage = new TFormViewImage();
    FormViewPDF = new TFormViewPDF();
    FormViewOle = new TFormViewOle();
    for (TPreviewForm *form : PreviewForms()) {
        form->setParent(PanelPreview);
        form->hide();
        connect(form, &TPreviewForm::BatchFileSaved, this,
                [this](const TBatchFile &file) { PreviewSavedBatchFile(file); });
        connect(form, &TPreviewForm::GaugeLinkChanged, this, [this] { ReloadFileList(); });
    }

    TimerSearchUpdate = new QTimer(this);
    TimerSearchUpdate->setInterval(2000);
    connect(TimerSearchUpdate, &QTimer::timeout, this, [this] { TimerSearchUpdateTimer(); });
    TimerSearchUpdate->start();
    SetupSearchPanel();
    ConnectListDragAndDrop();
    FPreviewLoader = std::make_unique<TPreviewLoader>();
    // Set before Start, so the thread cannot deliver a result that has no receiver.
    FPreviewLoader->OnLoaded = [this](TPreviewLoader::TResult &result) { PreviewFilesLoaded(result); };
    FPreviewLoader->Start();
    ApplyUIFont(this);
}

TFormLocal::~TFormLocal()
{
    DropResultCheck();
    // Its last delivery may run while it stops: nothing of the pane then.
    FPreviewLoader->OnLoaded = nullptr;
    FPreviewLoader.reset();
}

QAction *TFormLocal::PaneAction(TPaneAction role) const
{
    switch (role) {
    case TPaneAction::Print: return FReportActions[0];
    case TPaneAction::PDF: return FReportActions[1];
    case TPaneAction::RTF: return FReportActions[2];
    case TPaneAction::Mail: return FReportActions[3];
    default: return nullptr;
    }
}

// Stored in the order PaneAction reads them back: 0 print, 1 PDF, 2 RTF, 3 mail. A change here
// needs the same change there.
void TFormLocal::SetReportActions(QAction *print, QAction *pdf, QAction *rtf, QAction *mail)
{
    FReportActions[0] = print;
    FReportActions[1] = pdf;
    FReportActions[2] = rtf;
    FReportActions[3] = mail;
    Q_EMIT PaneActionsChanged();
}

// Null for a row outside the list, -1 included, which is what the callers test for.
TFileItem *TFormLocal::Entry(int row) const
{
    return row >= 0 && row < FileList.Count() ? FileList.GetItem(row) : nullptr;
}

// Gives the rows in list order, as selectedRows() promises no order. Rows past the end of the list
// are dropped, since callers pass each one straight to GetItem and the model's count can differ
// from the list's for a while.
QList<int> TFormLocal::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : ListViewLocal->selectionModel()->selectedRows())
        if (index.row() < FileList.Count())
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFormLocal::ScheduleCacheSave()
{
    // One queued save serves all the entries read in the same round of painting. Search results
    // belong to many folders and have no cache to save.
    if (FCacheSaveQueued || FSearchMode)
        return;
    FCacheSaveQueued = true;
    // After the rows on screen were read, as the list view's data hint does.
    QTimer::singleShot(0, this, [this] {
        FCacheSaveQueued = false;
        // Tested again, because the mode, the folder or the list may have changed between queueing
        // and running.
        if (!FSearchMode && FileList.Dirty && !FileList.Folder.isEmpty()) {
            try {
                FileList.SaveCache();
            } catch (const std::exception &e) {
                qCWarning(lcApp) << "folder cache not saved:" << e.what();
            }
        }
    });
}

void TFormLocal::ClearFileList()
{
    FFoundResults.clear();
    DropResultCheck();
    // The row count goes to 0 before the entries are deleted, so no view row refers to an entry
    // that is gone.
    Model->SetItemCount(0);
    FileList.Clear();
    Model->ResetIconCache();
}

// Brings the list up to date and keeps what the user sees: the top row, the selection and the
// column widths. The selection is matched by path and type, because rows shift when files come and
// go. The preview is rebuilt only if the folder changed, a selected entry vanished or its time or
// size differs.
void TFormLocal::ReloadFileList()
{
    Ready = false;
    // Sets Ready again on leaving by an exception too; otherwise the pane would stay empty for
    // good.
    struct TReadyAgain
    {
        TFormLocal &P;
        ~TReadyAgain() { P.Ready = true; }
    } readyAgain{*this};

    // First row on screen, for restoring the scroll position. It is -1 when the list is empty or
    // no row lies at that point.
    const int topIndex = FileList.Count() > 0 ? ListViewLocal->indexAt(QPoint(1, 1)).row() : -1;
    const bool sameFolder = FileList.Folder == FFolder;
    // A new folder ends any name edit: the model reset below closes the editor.
    TFileList snapshot;
    bool folderChanged = false;
    if (sameFolder || FSearchMode) {
        // Kept as copies, because the entries themselves may be replaced below. On a change of
        // folder nothing is kept and the new listing starts unselected.
        for (int row : SelectedRows())
            snapshot.Add()->Assign(FileList.GetItem(row));
    } else {
        Model->ResetIconCache();
        folderChanged = true;
    }
    // The selection is put back below: the window must not hear of the
    // empty one in between, or its rules would judge that and stay so.
    ListViewLocal->selectionModel()->blockSignals(true);
    ListViewLocal->selectionModel()->clearSelection();
    ListViewLocal->selectionModel()->blockSignals(false);
    if (FSearchMode) {
        // Results of many folders: checked against the disk once no search adds to them.
        if (!SearchRunning())
            FileList.Refresh();
    } else {
        FileList.SetFolder(FFolder);
        if (!FileList.CacheError().isEmpty())
            qCWarning(lcApp) << "folder cache rebuilt:" << FileList.CacheError();
    }
    // When the host's tree has no selection, the entries stay as loaded, neither reconciled with
    // the disk nor sorted.
    if (!Host() || Host()->TreeHasSelection()) {
        if (!FSearchMode) {
            // The cache is written only when Reconcile reports true. A failed write is logged and
            // no more, since the listing in memory stands without it.
            if (FileList.Reconcile()) {
                try {
                    FileList.SaveCache();
                } catch (const std::exception &e) {
                    qCWarning(lcApp) << "folder cache not saved:" << e.what();
                }
            }
        }
        FileList.Sort(GetSortMethod(), GetSortDirection());
    }
    Model->SetItemCount(FileList.Count());
    // Restored by row number, not by entry: if files were added above, others stand at the top. A
    // list now too short for the old row is left where it is.
    if (topIndex >= 0 && topIndex < FileList.Count()) {
        ListViewLocal->scrollTo(Model->index(FileList.Count() - 1, 0));
        ListViewLocal->scrollTo(Model->index(topIndex, 0), QAbstractItemView::PositionAtTop);
    }
    bool selectionChanged = false;
    QItemSelection reselect;
    for (int i = 0; i < FileList.Count(); ++i) {
        const TFileItem &item = *FileList.GetItem(i);
        for (int k = 0; k < snapshot.Count(); ++k) {
            const TFileItem &old = *snapshot.GetItem(k);
            if (SameEntry(item, old)) {
                reselect.select(Model->index(i, 0), Model->index(i, Model->columnCount() - 1));
                // Same path and type but another time or size: the file changed on disk, so the
                // preview must be rebuilt although the selection looks the same.
                if (old.ModifiedTime != item.ModifiedTime || old.FileSize != item.FileSize)
                    selectionChanged = true;
                // Matched copies are taken out, so whatever is left in the snapshot after the loop
                // has gone from the list.
                snapshot.Delete(k);
                break;
            }
        }
    }
    if (snapshot.Count() > 0)
        selectionChanged = true;
    // Set here and not left to the guard, because FitColumnWidths measures the model's data and
    // would find only empty cells while Ready is false.
    Ready = true;
    ListViewLocal->selectionModel()->blockSignals(true);
    ListViewLocal->selectionModel()->select(reselect, QItemSelectionModel::ClearAndSelect);
    ListViewLocal->selectionModel()->blockSignals(false);
    FitColumnWidths();
    ListViewLocal->viewport()->update();
    if (folderChanged && Host()) {
        bool hasFolder = false;
        for (int i = 0; i < FileList.Count() && !hasFolder; ++i)
            hasFolder = FileList.GetItem(i)->FileType == FileTypes::Folder;
        // A node that shows no children yet gets them from this listing's folder.
        if (hasFolder)
            Host()->SyncTreeFolder(FFolder, true);
    }
    if (selectionChanged || folderChanged)
        UpdatePreview();
    // Rows may have moved, gone or come back: the window judges its rules
    // on what is selected now.
    Q_EMIT SelectionChanged();
}

void TFormLocal::FitColumnWidths()
{
    if (OfficeView() || ListViewLocal->isPersistentEditorOpen(ListViewLocal->currentIndex()))
        return;
    // The fit looks at up to a thousand rows: it reads no file for them
    // (that would hold the window up), the rows shown are read when painted.
    Model->NoReads = true;
    const struct TReadsAgain
    {
        TFileListModel &M;
        ~TReadsAgain() { M.NoReads = false; }
    } readsAgain{*Model};
    // The last column is left out, as it stretches to fill the view. For the others, one set to
    // 200 whose texts need 120 goes back to 200, and one that needs 260 grows to 260.
    for (int i = 0; i < Model->columnCount() - 1; ++i) {
        // Wide enough for what is shown, never narrower than the user made it.
        const int before = ListViewLocal->columnWidth(i);
        ListViewLocal->resizeColumnToContents(i);
        if (ListViewLocal->columnWidth(i) < before)
            ListViewLocal->setColumnWidth(i, before);
    }
}

// With signals blocked neither the view nor the pane hears of the change, so the repaint, the
// preview and SelectionChanged follow by hand, once each.
void TFormLocal::ClearSelection()
{
    ListViewLocal->selectionModel()->blockSignals(true);
    ListViewLocal->selectionModel()->clearSelection();
    ListViewLocal->selectionModel()->blockSignals(false);
    ListViewLocal->viewport()->update();
    if (Ready)
        UpdatePreview();
    Q_EMIT SelectionChanged();
}

void TFormLocal::SelectAllFiles()
{
    ListViewLocal->selectionModel()->blockSignals(true);
    ListViewLocal->selectAll();
    ListViewLocal->selectionModel()->blockSignals(false);
    if (Ready)
        UpdatePreview();
    Q_EMIT SelectionChanged();
}

// Compares full paths, so a folder must be given with its trailing '/'. Without a match the old
// selection is still cleared.
void TFormLocal::SelectFile(const QString &path)
{
    ClearSelection();
    for (int i = 0; i < FileList.Count(); ++i) {
        if (FileList.GetItem(i)->FileName == path) {
            const QModelIndex index = Model->index(i, 0);
            ListViewLocal->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            ListViewLocal->scrollTo(index);
            return;
        }
    }
}

QString TFormLocal::SelectedFolder() const
{
    const QList<int> rows = SelectedRows();
    if (rows.size() != 1)
        return QString();
    const TFileItem *item = FileList.GetItem(rows.first());
    return item->FileType == FileTypes::Folder ? item->FileName : QString();
}

// Fills the list with copies, which stay usable after a reload. Ready returns to its earlier
// value, not simply to true, so a call made during a reload does not end that state too soon.
void TFormLocal::GetSelectedFiles(TFileList &list)
{
    const bool wasReady = Ready;
    Ready = false;
    list.Clear();
    for (int row : SelectedRows())
        list.Add()->Assign(FileList.GetItem(row));
    Ready = wasReady;
}

int TFormLocal::SelectedBatchFileCount() const
{
    int n = 0;
    for (int row : SelectedRows())
        n += FileList.GetItem(row)->IsBatchFile() ? 1 : 0;
    return n;
}

int TFormLocal::SelectedLinearBatchCount() const
{
    int n = 0;
    for (int row : SelectedRows())
        n += FileList.GetItem(row)->FileType == FileTypes::SingleBatch ? 1 : 0;
    return n;
}

int TFormLocal::SelectedMultiBatchCount() const
{
    int n = 0;
    for (int row : SelectedRows()) {
        const auto type = FileList.GetItem(row)->FileType;
        n += type == FileTypes::MultiBatch || type == FileTypes::ClimateBatch ? 1 : 0;
    }
    return n;
}

int TFormLocal::SelectedNonStandardUnitCount()
{
    int n = 0;
    for (int row : SelectedRows()) {
        TFileItem *item = FileList.GetItem(row);
        if (!item->IsBatchFile())
            continue;
        // The units are not in what a listing reads of a file.
        if (item->LoadState != LoadStates::Loaded)
            item->Load();
        if (!item->Batch->HasStandardUnits())
            ++n;
    }
    return n;
}

QList<TPreviewForm *> TFormLocal::PreviewForms() const
{
    return {FormViewBatch, FormViewImage, FormViewPDF, FormViewOle};
}

// Shows one viewer, or none for null. A form that was on show is told through PreviewHidden and
// the new one through PreviewShown; a call for the form already on show returns at once, so it is
// not told twice.
void TFormLocal::ShowPreviewForm(TPreviewForm *form)
{
    if (form && form->parentWidget() == PanelPreview && !form->isHidden() && FPreview == form)
        return;
    auto *layout = static_cast<QVBoxLayout *>(PanelPreview->layout());
    for (TPreviewForm *shown : PreviewForms()) {
        if (shown != form) {
            // isHidden() and not isVisible(): a form inside a hidden pane is not visible, yet it
            // is the one on show and must hear PreviewHidden.
            const bool wasShown = !shown->isHidden();
            shown->hide();
            layout->removeWidget(shown);
            if (wasShown)
                shown->PreviewHidden();
        }
    }
    FPreview = form;
    if (form) {
        layout->addWidget(form);
        form->show();
        form->PreviewShown();
    }
}

// Takes a file saved in a viewer into the row with the same path, without reading it from disk
// again. A file that is not in the list changes nothing.
void TFormLocal::PreviewSavedBatchFile(const TBatchFile &file)
{
    for (int i = 0; i < FileList.Count(); ++i) {
        TFileItem *item = FileList.GetItem(i);
        if (item->FileName != file.FileName)
            continue;
        item->Assign(&file);
        if (!FSearchMode) {
            try {
                FileList.SaveCache();
            } catch (const std::exception &e) {
                qCWarning(lcApp) << "folder cache not saved:" << e.what();
            }
        }
        Model->RepaintAll();
        return;
    }
}

// Picks the viewer for the selection. A lone file that is no batch goes by its kind to the image,
// PDF or remaining viewer, each behind its own setting. Batch files are loaded here up to
// PreviewReadLimit; beyond it the loader reads them and PreviewFilesLoaded shows them later.
void TFormLocal::UpdatePreview()
{
    // Painting is held off until the function ends, by whichever return, so a change of viewer
    // appears in one step.
    setUpdatesEnabled(false);
    struct TUpdatesAgain
    {
        QWidget *W;
        ~TUpdatesAgain() { W->setUpdatesEnabled(true); }
    } again{this};
    // What a read still running would show is no longer wanted.
    FPreviewLoader->Cancel();
    FShownGeneration = FPreviewLoader->Generation();
    TSettings &settings = Settings();
    const QList<int> rows = SelectedRows();
    if (rows.size() == 1 && FileList.GetItem(rows.first())->FileType == FileTypes::Other) {
        const TFileItem &item = *FileList.GetItem(rows.first());
        if (IsImageFile(item.FileName)) {
            if (settings.GetSetting(QStringLiteral("PreviewImages"))->GetAsBoolean()) {
                ShowPreviewForm(FormViewImage);
                FormViewImage->ShowFile(item.FileName);
            } else {
                ShowPreviewForm(nullptr);
            }
        } else if (IsPdfFile(item.FileName)) {
            if (settings.GetSetting(QStringLiteral("PreviewPDF"))->GetAsBoolean()) {
                ShowPreviewForm(FormViewPDF);
                FormViewPDF->ShowFile(item.FileName);
            } else {
                ShowPreviewForm(nullptr);
            }
        } else if (settings.GetSetting(QStringLiteral("PreviewOle"))->GetAsBoolean()) {
            ShowPreviewForm(FormViewOle);
            FormViewOle->ShowFile(item.FileName, item.ModifiedTime);
        } else {
            ShowPreviewForm(nullptr);
        }
        return;
    }
    // Folders and other files in a mixed selection are not counted, and the loops below pass over
    // them as well.
    int batchFiles = 0;
    for (int row : rows)
        batchFiles += FileList.GetItem(row)->IsBatchFile() ? 1 : 0;
    if (batchFiles > PreviewReadLimit) {
        // Thousands of files (Ctrl+A) are read on the loader's thread; the
        // window keeps painting meanwhile and shows them when they are read.
        std::vector<std::pair<QString, std::uint8_t>> paths;
        paths.reserve(std::size_t(batchFiles));
        for (int row : rows) {
            const TFileItem *item = FileList.GetItem(row);
            if (item->IsBatchFile())
                paths.emplace_back(item->FileName, item->FileType);
        }
        // Only paths and types are handed over, so the loader's thread needs no entry of FileList.
        // The old preview stays on show until the result arrives.
        FPreviewLoader->Request(std::move(paths));
        return;
    }
    std::vector<std::unique_ptr<TFileItem>> files;
    // A selected batch file that cannot be read shows as an error in the
    // viewer, never as a selection without it.
    QStringList unreadable;
    int single = 0;
    int multi = 0;
    for (int row : rows) {
        TFileItem *item = FileList.GetItem(row);
        if (!item->IsBatchFile())
            continue;
        // The header read for the list is not enough for a viewer, so anything short of Loaded is
        // read in full. Load is not called for an entry that is already loaded.
        if (item->LoadState != LoadStates::Loaded && !item->Load()) {
            unreadable << item->FileName;
            continue;
        }
        // The viewer gets copies of its own, because a reload may replace the entries in FileList
        // while they are on show.
        auto copy = std::make_unique<TFileItem>();
        copy->Assign(item);
        // Climate batch files count as multi here, as they do in Selection().
        if (item->FileType == FileTypes::SingleBatch)
            ++single;
        else
            ++multi;
        files.push_back(std::move(copy));
    }
    // The loads above may have changed the entries; the queued save writes only if the list is
    // marked Dirty.
    ScheduleCacheSave();
    const bool climate = rows.size() == 1 && FileList.GetItem(rows.first())->FileType == FileTypes::ClimateBatch;
    ShowBatchFiles(std::move(files), single, multi, unreadable, climate);
}

void TFormLocal::ShowBatchFiles(std::vector<std::unique_ptr<TFileItem>> files, int single, int multi,
                                const QStringList &unreadable, bool climate)
{
    TSettings &settings = Settings();
    // Combining needs the toggle and something to combine: one single batch gives false, two give
    // true, and one multi batch file is enough by itself.
    const bool combine = settings.GetSetting(QStringLiteral("CombineToggle"))->GetAsBoolean() &&
                         (single > 1 || multi > 0);
    TSettingsItem *combineItem = settings.GetSetting(QStringLiteral("Combine"));
    // Written only when unset or different, so an unchanged selection kind does not touch the
    // setting.
    if (combineItem->IsUnset() || combineItem->GetAsBoolean() != combine)
        combineItem->SetAsBoolean(combine);
    // Unreadable files alone still open the viewer, so the user sees the errors and not an empty
    // preview.
    if (files.empty() && unreadable.isEmpty()) {
        ShowPreviewForm(nullptr);
        return;
    }
    ShowPreviewForm(FormViewBatch);
    FormViewBatch->SetBatchFiles(std::move(files), climate, unreadable);
}

// Moves the files out of the loader's result, which holds none afterwards. Climate is false here,
// because it applies to a lone selected file and the loader is asked for large selections.
void TFormLocal::PreviewFilesLoaded(TPreviewLoader::TResult &result)
{
    setUpdatesEnabled(false);
    struct TUpdatesAgain
    {
        QWidget *W;
        ~TUpdatesAgain() { W->setUpdatesEnabled(true); }
    } again{this};
    FShownGeneration = result.Generation;
    ShowBatchFiles(std::move(result.Files), result.SingleBatchFiles, result.MultiBatchFiles, result.Unreadable,
                   false);
    Q_EMIT PreviewLoaded();
}

void TFormLocal::RefreshView()
{
    FormViewBatch->InvalidateViews();
    UpdatePreview();
}

// Renames on disk first, then in the gauge list, then in the entry, the tree and the cache, so a
// refused rename leaves all of these untouched. Returns false for an unchanged caption, an unknown
// type or a refused rename.
bool TFormLocal::RenameEntry(int row, const QString &text)
{
    TFileItem *item = Entry(row);
    if (!item || text == TFileListModel::Caption(*item))
        return false;
    QString oldPath = item->FileName;
    const bool isFolder = item->FileType == FileTypes::Folder;
    // With the slash left on, path() would give the folder itself and not its parent: /a/b/ yields
    // /a/b.
    if (isFolder && oldPath.endsWith(u'/'))
        oldPath.chop(1);
    const QString folder = QFileInfo(oldPath).path() + u'/';
    QString newPath = folder + text;
    QString failure;
    // Batch captions carry no extension, so the one of the type is put back: run for a single
    // batch becomes run.tsb. Other files are typed with theirs, and folders have none.
    switch (item->FileType) {
    case FileTypes::SingleBatch: newPath += QStringLiteral(".tsb"); failure = LoadResString(SFileExists); break;
    case FileTypes::MultiBatch: newPath += QStringLiteral(".tsd"); failure = LoadResString(SFileExists); break;
    case FileTypes::ClimateBatch: newPath += QStringLiteral(".tse"); failure = LoadResString(SFileExists); break;
    case FileTypes::Folder: failure = LoadResString(SFolderExists); break;
    case FileTypes::Other: failure = LoadResString(SFileExists); break;
    default:
        Prompts().Message(this, LoadResString(SCannotRenameUnknown), QString(), QMessageBox::Ok, TPromptKind::Error);
        return false;
    }
    // Never replace what is there (rename(2) would).
    const bool taken = QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink();
    // A link whose target is missing counts as taken too, although exists() is false for it.
    if (taken || !QDir().rename(oldPath, newPath)) {
        Prompts().Message(this, failure, QString(), QMessageBox::Ok, TPromptKind::Error);
        ListViewLocal->setFocus();
        // Opens the editor again from the event loop, once the present edit is over. The path is
        // captured and not the row, because the list may be sorted anew before this runs.
        QTimer::singleShot(0, this, [this, path = item->FileName] {
            for (int i = 0; i < FileList.Count(); ++i)
                if (FileList.GetItem(i)->FileName == path) {
                    ListViewLocal->setCurrentIndex(Model->index(i, 0));
                    ListViewLocal->edit(Model->index(i, 0));
                }
        });
        return false;
    }
    // A gauge link holds the path below DataFolder, so it must follow the file or it would point
    // at the old name. If saving the gauges fails, the user is told, but the file keeps its new
    // name.
    if (!isFolder) {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        const QString data = gauges.DataFolder;
        if (!data.isEmpty() && oldPath.startsWith(data) &&
            gauges.RenameBatchFile(oldPath.mid(data.size()), newPath.mid(data.size()))) {
            try {
                SaveGauges();
            } catch (const std::exception &e) {
                Prompts().Message(this, QString::fromUtf8(e.what()), QString(), QMessageBox::Ok, TPromptKind::Error);
            }
        }
    }
    item->FileName = isFolder ? newPath + u'/' : newPath;
    item->Load();
    if (isFolder)
        Q_EMIT PaneRenamedFolder(oldPath + u'/', newPath + u'/');
    // Sorting may move the entry, so the row passed in is out of date from here on; the entry is
    // found again by its path.
    FileList.Sort(GetSortMethod(), GetSortDirection());
    if (!FSearchMode) {
        try {
            FileList.SaveCache();
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "folder cache not saved:" << e.what();
        }
    }
    Model->RepaintAll();
    QTimer::singleShot(0, this, [this, path = item->FileName] { SelectFile(path); });
    return true;
}

bool TFormLocal::CopySelectionToClipboard(bool cut)
{
    const QStringList paths = SelectedPaths();
    if (paths.isEmpty())
        return false;
    QGuiApplication::clipboard()->setMimeData(MakeFileMimeData(paths, cut));
    return true;
}

void TFormLocal::StartRename()
{
    const QModelIndex current = ListViewLocal->currentIndex();
    // Goes to column 0 whichever column is current, since the model marks only the name as
    // editable.
    if (current.isValid())
        ListViewLocal->edit(Model->index(current.row(), 0));
}

// Batch files fall through both branches: a double click on one opens nothing here.
void TFormLocal::OpenEntry(int row)
{
    TFileItem *item = Entry(row);
    if (!item)
        return;
    if (item->FileType == FileTypes::Folder) {
        Q_EMIT FolderRequested(item->FileName);
    } else if (item->FileType == FileTypes::Other) {
        // The desktop's program, given the path as one argument; no shell.
        ShellOpenDocument(item->FileName);
    }
}

void TFormLocal::TimerSearchUpdateTimer()
{
    // Stopped during the work and started again on any way out, so the next interval counts from
    // the end of a slow reload and not from its start.
    TimerSearchUpdate->stop();
    struct TRestart
    {
        QTimer *T;
        ~TRestart() { T->start(); }
    } restart{TimerSearchUpdate};
    if (FReloadPending) {
        // Cleared before the reload, so a change reported while it runs leads to another one.
        FReloadPending = false;
        QElapsedTimer clock;
        clock.start();
        ReloadFileList();
        // Waits twice as long as the reload took, within 2 to 10 seconds: 300 ms gives 2000, 3 s
        // gives 6000, 8 s gives 10000. Slow folders thus leave the window most of its time.
        TimerSearchUpdate->setInterval(std::clamp<int>(static_cast<int>(clock.elapsed() * 2), 2000, 10000));
    } else if (FSearchMode) {
        RefreshChangedFiles();
        TimerSearchUpdate->setInterval(2000);
    }
}

// ---- The docked pane's verbs -------------------------------------------------

void TFormLocal::ShowFolder(const QString &folder)
{
    // FileList.Folder still names the old folder at this point; ReloadFileList compares the two to
    // tell a new folder from a refresh.
    FFolder = folder;
    ReloadFileList();
}

// Only sets a flag, so a burst of changes costs a single reload at the next tick of
// TimerSearchUpdate.
void TFormLocal::FolderChanged(const QString &)
{
    // Search results are not the watched folder's listing.
    if (!FSearchMode)
        FReloadPending = true;
}

void TFormLocal::SettingsChanged()
{
    ApplyViewStyle();
    FormViewBatch->InvalidateViews();
    UpdatePreview();
}

bool TFormLocal::BrowsePanelsVisible() const
{
    // isVisibleTo(this) tells whether the parts would show with the pane, so the answer holds
    // while the pane itself is hidden. Handle 1 is the bar between list and preview.
    return PanelLocalTop->isVisibleTo(this) && SplitterTopMain->handle(1)->isVisibleTo(this);
}

void TFormLocal::SetBrowsePanelsVisible(bool visible, bool find)
{
    PanelLocalTop->setVisible(visible);
    SplitterTopMain->handle(1)->setVisible(visible);
    PanelSearch->setVisible(visible && find);
}

void TFormLocal::SetFindPanelVisible(bool visible)
{
    PanelSearch->setVisible(visible);
    UpdateFindBevels();
    if (isVisible() && PanelSearch->ComboBoxSearchText->isVisible() && PanelSearch->ComboBoxSearchText->isEnabled())
        PanelSearch->ComboBoxSearchText->setFocus();
}

void TFormLocal::SetContextActions(const QList<QAction *> &actions)
{
    // Filled once: a later call leaves the menu as it is. A null in the list stands for a
    // separator.
    if (!PopupMenuLocal->isEmpty())
        return;
    for (QAction *action : actions) {
        if (action)
            PopupMenuLocal->addAction(action);
        else
            PopupMenuLocal->addSeparator();
    }
}

int TFormLocal::ListHeaderHeight() const
{
    return ListViewLocal->header()->sizeHint().height();
}

bool TFormLocal::HasSelectionFocus() const
{
    return ListViewLocal->hasFocus();
}

TPaneSelection TFormLocal::Selection() const
{
    TPaneSelection selection;
    selection.SearchResults = FSearchMode;
    for (int row : SelectedRows()) {
        // Each selected row counts as an entry; folders and other files raise no other count.
        ++selection.Entries;
        const auto type = FileList.GetItem(row)->FileType;
        if (type == FileTypes::SingleBatch)
            ++selection.SingleBatchFiles;
        else if (type == FileTypes::MultiBatch || type == FileTypes::ClimateBatch)
            ++selection.MultiBatchFiles;
    }
    return selection;
}

void TFormLocal::SelectAndRename(const QString &path, bool focus)
{
    // Reloaded first, so that a file or folder made just before has a row to edit.
    ReloadFileList();
    if (focus)
        ListViewLocal->setFocus();
    SelectFile(path);
    const QModelIndex current = ListViewLocal->currentIndex();
    // If the path was not found, the current index may still stand on an old row that is no longer
    // selected. Without this test the editor would open on that one.
    if (current.isValid() && ListViewLocal->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        ListViewLocal->edit(Model->index(current.row(), 0));
}

void TFormLocal::HostChanged()
{
    for (TPreviewForm *form : PreviewForms())
        form->SetHost(Host());
}

// ---- Views and sorting ----------------------------------------------------

bool TFormLocal::OfficeView() const
{
    return Settings().GetSetting(QStringLiteral("LocalOfficeView"))->GetAsBoolean();
}

// Search results have sort settings of their own, so sorting them leaves the folder view's order
// alone. The other three sort accessors choose in the same way.
int TFormLocal::GetSortMethod()
{
    return Settings().GetSetting(FSearchMode ? QStringLiteral("SearchSortMethod") : QStringLiteral("SortMethod"))
        ->GetAsInteger();
}

void TFormLocal::SetSortMethod(int value)
{
    Settings().GetSetting(FSearchMode ? QStringLiteral("SearchSortMethod") : QStringLiteral("SortMethod"))
        ->SetAsInteger(value);
}

int TFormLocal::GetSortDirection()
{
    return Settings()
        .GetSetting(FSearchMode ? QStringLiteral("SearchSortDirection") : QStringLiteral("SortDirection"))
        ->GetAsInteger();
}

void TFormLocal::SetSortDirection(int value)
{
    Settings()
        .GetSetting(FSearchMode ? QStringLiteral("SearchSortDirection") : QStringLiteral("SortDirection"))
        ->SetAsInteger(value);
}

// Maps sections to sort methods: name 0, readings 1, date 2, and path 3 in search mode. The linked
// gauge column has no method, so a click on it does nothing.
void TFormLocal::ColumnClicked(int section)
{
    switch (section) {
    case TFileListModel::ColumnName: SortBy(0); break;
    case TFileListModel::ColumnReadings: SortBy(1); break;
    case TFileListModel::ColumnModified: SortBy(2); break;
    case TFileListModel::ColumnPath:
        if (FSearchMode)
            SortBy(3);
        break;
    default: break;
    }
}

void TFormLocal::SortBy(int method)
{
    // Sorting by readings needs the counts of rows never shown, so their headers are read first
    // and saved before ReloadFileList sorts.
    if (method == 1) {
        Model->ReadCounts();
        if (!FSearchMode && FileList.Dirty) {
            try {
                FileList.SaveCache();
            } catch (const std::exception &e) {
                qCWarning(lcApp) << "folder cache not saved:" << e.what();
            }
        }
    }
    // The same method again turns the order round, 1 to -1 and back; another method starts at 1,
    // ascending.
    if (method == GetSortMethod()) {
        SetSortDirection(GetSortDirection() == -1 ? 1 : -1);
    } else {
        SetSortMethod(method);
        SetSortDirection(1);
    }
    ReloadFileList();
    UpdateSortImages();
}

void TFormLocal::UpdateSortImages()
{
    const int method = GetSortMethod();
    const bool ascending = GetSortDirection() >= 1;
    int column = -1;
    if (OfficeView()) {
        // The office view shows only columns 0 and 2, so a sort by readings or path carries no
        // mark there.
        column = method == 0 ? 0 : method == 2 ? 2 : -1;
    } else {
        switch (method) {
        case 0: column = 0; break;
        case 1: column = 1; break;
        case 2: column = 2; break;
        // Method 3 is marked on column 4, the path, because column 3 holds the linked gauge.
        // Outside search mode that column does not exist.
        case 3: column = FSearchMode ? 4 : -1; break;
        default: break;
        }
    }
    Model->SetSortMark(column, ascending);
}

void TFormLocal::UpdateFindBevels()
{
    const bool office = OfficeView();
    BevelFindNonOffice2003->setVisible(!office);
    BevelFindOffice2003->setVisible(office && Settings().GetSetting(QStringLiteral("Find"))->GetAsBoolean());
}

void TFormLocal::SaveColumnWidths()
{
    // In the office view the columns are hidden or stretched, and saving their widths would
    // overwrite those the user set in the other view.
    if (OfficeView())
        return;
    for (int i = 0; i < Model->columnCount(); ++i)
        Settings().GetSetting(QStringLiteral("LocalColumn%1").arg(i))->SetAsInteger(ListViewLocal->columnWidth(i));
}

void TFormLocal::LoadColumnWidths()
{
    if (OfficeView())
        return;
    for (int i = 0; i < Model->columnCount(); ++i) {
        TSettingsItem *item = Settings().GetSetting(QStringLiteral("LocalColumn%1").arg(i));
        ListViewLocal->setColumnWidth(i, item->IsUnset() ? DesignedWidths[i] : item->GetAsInteger());
    }
}

// Applies the view chosen in the settings to splitter, headers, columns and row heights, then puts
// the selection and the panel sizes back. It can run again at any change of settings.
void TFormLocal::ApplyViewStyle()
{
    setUpdatesEnabled(false);
    TFileList snapshot;
    for (int row : SelectedRows())
        snapshot.Add()->Assign(FileList.GetItem(row));
    UpdateFindBevels();
    const bool office = OfficeView();
    SplitterTopMain->setOrientation(office ? Qt::Horizontal : Qt::Vertical);
    HeaderControlLocal->setVisible(office);
    ListViewLocal->setHeaderHidden(office);
    for (int i = 1; i < Model->columnCount(); ++i)
        ListViewLocal->setColumnHidden(i, office);
    for (int i = 0; i < Model->columnCount(); ++i)
        HeaderControlLocal->setSectionHidden(i, !(i == 0 || i == 2));
    ListViewLocal->setUniformRowHeights(!office);
    if (office)
        ListViewLocal->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    else {
        // The mode is set before LoadColumnWidths, because a section in Stretch mode does not keep
        // a width given to it.
        ListViewLocal->header()->setSectionResizeMode(QHeaderView::Interactive);
        ListViewLocal->header()->setStretchLastSection(true);
        LoadColumnWidths();
    }
    // Row heights depend on the view, 32 pixels in the office one, so the rows are laid out anew.
    ListViewLocal->doItemsLayout();
    QItemSelection reselect;
    for (int i = 0; i < FileList.Count(); ++i)
        for (int k = 0; k < snapshot.Count(); ++k)
            if (SameEntry(*FileList.GetItem(i), *snapshot.GetItem(k)))
                reselect.select(Model->index(i, 0), Model->index(i, Model->columnCount() - 1));
    // The same entries are selected as before, so nobody needs to hear of it.
    ListViewLocal->selectionModel()->blockSignals(true);
    ListViewLocal->selectionModel()->select(reselect, QItemSelectionModel::ClearAndSelect);
    ListViewLocal->selectionModel()->blockSignals(false);
    UpdateSortImages();
    LayoutPanels();
    setUpdatesEnabled(true);
}

void TFormLocal::LayoutPanels()
{
    const bool office = OfficeView();
    const int total = office ? SplitterTopMain->width() : SplitterTopMain->height();
    if (total <= 0)
        return;
    double ratio = Settings().GetSetting(QStringLiteral("FormRatio"))->GetAsFloat();
    // At 0 or below, or 1 and above, one of the two parts would get no room.
    if (ratio <= 0 || ratio >= 1)
        ratio = 0.3;
    // Rounds to the nearest pixel and leaves at least 8 for the second part: 0.3 of 501 gives 150,
    // while 0.99 of 500 gives 495 and is cut to 492.
    const int first = std::min(static_cast<int>(std::floor(ratio * total + 0.5)), total - 8);
    // While set, SplitterTopMainMoved returns at once, so sizes given here are not stored as the
    // user's choice.
    FLayingOut = true;
    SplitterTopMain->setSizes({first, std::max(0, total - first)});
    FLayingOut = false;
}

void TFormLocal::SplitterTopMainMoved()
{
    if (FLayingOut)
        return;
    const QList<int> sizes = SplitterTopMain->sizes();
    const int total = OfficeView() ? SplitterTopMain->width() : SplitterTopMain->height();
    if (sizes.isEmpty() || total <= 0)
        return;
    // Stored as a share and not in pixels, so it fits another window size: 150 of 500 is 0.3,
    // which LayoutPanels turns into 300 when the total is 1000.
    Settings().GetSetting(QStringLiteral("FormRatio"))->SetAsFloat(double(sizes.first()) / total);
}

// Drops are accepted only while the pane is shown; hideEvent takes that back. The view style comes
// before Ready and the preview, so both find columns and panels in place.
void TFormLocal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    PanelSearch->LoadSettings();
    ListViewLocal->setAcceptDrops(true);
    ListViewLocal->viewport()->setAcceptDrops(true);
    ApplyViewStyle();
    Ready = true;
    UpdateSortImages();
    UpdatePreview();
}

void TFormLocal::hideEvent(QHideEvent *event)
{
    ListViewLocal->setAcceptDrops(false);
    ListViewLocal->viewport()->setAcceptDrops(false);
    // Loaded again through ApplyViewStyle when the pane is next shown.
    SaveColumnWidths();
    QWidget::hideEvent(event);
}

void TFormLocal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Shares the new size out by the stored ratio, in place of the splitter's own division.
    LayoutPanels();
}
