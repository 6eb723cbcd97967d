/*
 * Turns a file of batches and the chosen report templates into a paged preview, and sends the
 * pages to a printer, a PDF or RTF file, a mail or the clipboard. BuildReport collects the
 * template pages of the chosen reports, and a TReportExpansion then lays them out into the output
 * report, a first slice at once and the rest from a timer, while the page list grows row by row.
 * Pages are filled in, and their thumbnails drawn, when they are needed. The expansion is built on
 * the template and output reports, so it has to go before either is replaced. Batches edited in
 * place need BatchesChanged before the next build, and an output first finishes the layout and
 * holds back rebuilding until it ends.
 */
#include "reports/UnitFormViewReport.h"

#include "controls/UnitUIHelpers.h"
#include "controls/bars/UnitFlowLayout.h"
#include "controls/combos/RUDCheckedCombo.h"
#include "core/text/UnitPerformance.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/text/UnitCommaText.h"
#include "core/files/UnitFileList.h"
#include "core/settings/UnitSettings.h"
#include "core/files/UnitUtilsFolders.h"
#include "core/text/UnitUtilsNames.h"
#include "core/pictures/UnitUtilsGraphics.h"
#include "core/settings/UnitUtilsLanguage.h"
#include "reports/UnitLogReports.h"
#include "reports/UnitReportHost.h"
#include "reports/UnitReportLayout.h"
#include "reports/UnitReportOutput.h"
#include "reports/UnitReportPrinter.h"
#include "reports/UnitSendMail.h"
#include "reports/designer/UnitPageDesigner.h"
#include "reports/designer/UnitPageEditor.h"
#include "reports/designer/UnitZoomList.h"

#include <QAbstractListModel>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace FormViewReportImpl {

// Work the event loop gives the layout in one turn, so the window keeps
// answering while a long report is laid out.
constexpr int LayoutSliceMs = 25;
constexpr int ThumbnailSize = 64;
// Registered once for the program; showEvent posts an event of this type and event() answers it.
const QEvent::Type ApplySavedZoomEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Adds the language code to a setting's name, so each language keeps its own value. The report
// choices need this because they are stored as report names.
QString LanguageSetting(const char *name)
{
    return QLatin1String(name) + GetLanguageCode();
}

TSettingsItem &Setting(const QString &name)
{
    return *Settings().GetSetting(name);
}

// Null for a null item, for an item without a report and for one whose report is not a TReport, so
// callers need just the one test.
TReport *ReportOf(const TFileItem *item)
{
    return item ? dynamic_cast<TReport *>(item->Report.get()) : nullptr;
}

// The report's own name counts first; the file name without its extension stands in when there is
// no report or its name is empty. The result is also what the selection settings store and
// compare.
QString NameOf(const TFileItem *item)
{
    if (const TReport *report = ReportOf(item); report && !report->ReportName.isEmpty())
        return report->ReportName;
    return item ? ExtractFileNameNoExt(item->FileName) : QString();
}

bool IsInner(const TPage &page)
{
    // Page types run 0 for opening, 1 for inner and 2 for closing pages, the order in which
    // AppendTemplatePages adds them.
    return page.PageType() == 1;
}

} // namespace FormViewReportImpl

// The page list: one row per output page laid out so far, its number and its
// thumbnail (drawn later, one per turn of the event loop).
class TReportPagesModel : public QAbstractListModel
{
public:
    explicit TReportPagesModel(TFormViewReport &form) : QAbstractListModel(&form), FForm(form) {}

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : FRows; }
    // Asking for the decoration has a side effect: Thumbnail() queues the page for drawing if it
    // has no picture yet, so only rows a view asks about get drawn.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= FRows)
            return {};
        switch (role) {
        case Qt::DisplayRole: return QString::number(index.row() + 1);
        case Qt::DecorationRole: return FForm.Thumbnail(index.row());
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        default: return {};
        }
    }
    // Drops rows, pictures and requests together, since all of them are indexed by page.
    // BuildReport calls it with FSelecting set.
    void Reset()
    {
        beginResetModel();
        FRows = 0;
        Thumbs.clear();
        Requested.clear();
        Queue.clear();
        endResetModel();
    }
    // Rows are only ever added here; a smaller count is ignored, and only Reset takes rows away.
    // With 3 rows and a call of Grow(5), rows 3 and 4 are inserted. The vectors grow before
    // endInsertRows, because a view may ask for the new rows' data from there on.
    void Grow(int rows)
    {
        if (rows <= FRows)
            return;
        beginInsertRows(QModelIndex(), FRows, rows - 1);
        FRows = rows;
        Thumbs.resize(static_cast<std::size_t>(rows));
        Requested.resize(static_cast<std::size_t>(rows), false);
        endInsertRows();
    }
    // Keeps the rows but forgets their pictures. The dataChanged signal makes the view ask again
    // for the rows it shows, and that refills the queue.
    void DiscardThumbnails()
    {
        std::fill(Thumbs.begin(), Thumbs.end(), QPixmap());
        std::fill(Requested.begin(), Requested.end(), false);
        Queue.clear();
        if (FRows > 0)
            Q_EMIT dataChanged(index(0), index(FRows - 1), {Qt::DecorationRole});
    }
    void ThumbnailReady(int row) { Q_EMIT dataChanged(index(row), index(row), {Qt::DecorationRole}); }
    int Rows() const { return FRows; }

    // One entry per row; a null pixmap means not drawn yet.
    std::vector<QPixmap> Thumbs;
    // Set when a row enters Queue, so that repeated painting does not queue it twice. It is
    // cleared again if the row had scrolled out of sight when its turn came.
    std::vector<bool> Requested;
    // Rows waiting for a thumbnail, served from the front by DrawNextThumbnail.
    std::vector<int> Queue;

private:
    TFormViewReport &FForm;
    int FRows = 0;
};

// Builds the actions, the wrapping bar, the page list with the read-only page view, and the two
// timers. No report is built here; LoadReportChoices does that once there are batches.
TFormViewReport::TFormViewReport(QWidget *parent)
    : QWidget(parent), FBatchFile(std::make_unique<TBatchFile>()), FTemplateReport(std::make_unique<TReport>()),
      FOutputReport(std::make_unique<TReport>())
{
    using namespace FormViewReportImpl;
    setObjectName(QStringLiteral("FormViewReport"));
    FMailAvailable = IsMapiAvailable();

    // Captions in the language of the moment (the main window shows them in its menu).
    ActionPrint = new QAction(LoadResString(SViewReportPrint), this);
    ActionGeneratePDF = new QAction(LoadResString(SViewReportPdf), this);
    ActionGenerateRTF = new QAction(LoadResString(SViewReportRtf), this);
    ActionEmail = new QAction(LoadResString(SViewReportMail), this);
    ActionCopy = new QAction(LoadResString(SViewReportCopy), this);
    for (QAction *a : {ActionPrint, ActionGeneratePDF, ActionGenerateRTF, ActionEmail, ActionCopy})
        a->setProperty("category", LoadResStringCached(SViewReportCategory));
    // The resource each caption comes from (a language file translates it by that name).
    const std::pair<QAction *, const TResStringRec *> named[] = {{ActionPrint, &SViewReportPrint},
                                                                 {ActionGeneratePDF, &SViewReportPdf},
                                                                 {ActionGenerateRTF, &SViewReportRtf},
                                                                 {ActionEmail, &SViewReportMail},
                                                                 {ActionCopy, &SViewReportCopy}};
    for (const auto &[a, caption] : named)
        a->setProperty("CaptionName", QLatin1String(caption->Name));
    ActionPrint->setObjectName(QStringLiteral("ActionPrint"));
    ActionGeneratePDF->setObjectName(QStringLiteral("ActionGeneratePDF"));
    ActionGenerateRTF->setObjectName(QStringLiteral("ActionGenerateRTF"));
    ActionEmail->setObjectName(QStringLiteral("ActionEmail"));
    ActionCopy->setObjectName(QStringLiteral("ActionCopy"));
    connect(ActionPrint, &QAction::triggered, this, [this] { ActionPrintExecute(); });
    connect(ActionGeneratePDF, &QAction::triggered, this, [this] { ActionGeneratePDFExecute(); });
    connect(ActionGenerateRTF, &QAction::triggered, this, [this] { ActionGenerateRTFExecute(); });
    connect(ActionEmail, &QAction::triggered, this, [this] { ActionEmailExecute(); });
    connect(ActionCopy, &QAction::triggered, this, [this] { ActionCopyExecute(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // One bar that wraps instead of hiding: the standard reports come first,
    // each a button sized to its caption, and whatever does not fit moves to
    // a new row, so long captions (German ones) or a narrow window never put
    // a report out of sight. Only the outputs at the end may fold into their
    // tool bar's overflow, and only when a whole row is too narrow for them.
    ToolBarViewReport = new QWidget(this);
    ToolBarViewReport->setObjectName(QStringLiteral("ToolBarViewReport"));
    FBarLayout = new TFlowLayout(ToolBarViewReport, 4, 2);
    FBarLayout->setContentsMargins(2, 2, 2, 2);
    FBarLayout->SetStretchLast(true);
    FReportGroup = new QActionGroup(this);
    // At most one standard report is checked at a time, and a click on the checked one clears it,
    // which leaves room for a selection made of the user's reports alone.
    FReportGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Puts the widgets into one box that the flow layout moves as a unit, so a label stays beside
    // its combo box when the bar wraps.
    auto group = [this](std::initializer_list<QWidget *> widgets) {
        auto *box = new QWidget(ToolBarViewReport);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        for (QWidget *w : widgets) {
            w->setParent(box);
            row->addWidget(w);
        }
        FBarLayout->addWidget(box);
        return box;
    };
    CheckedComboReports = new TAEGCheckedCombo(ToolBarViewReport);
    CheckedComboReports->setMinimumWidth(160);
    CheckedComboReports->OnChange = [this](QObject *) { CheckedComboReportsChange(); };
    group({new QLabel(LoadResStringCached(SViewReportMyReports)), CheckedComboReports});
    ComboBoxZoom = new QComboBox(ToolBarViewReport);
    ComboBoxZoom->addItems(ZoomListTexts());
    ComboBoxZoom->setCurrentIndex(0);
    // The activated signal comes only from the user's choice. Setting the index in code, as
    // LoadReportChoices and event() do, therefore does not write the setting back.
    connect(ComboBoxZoom, &QComboBox::activated, this, [this](int index) { ComboBoxZoomChange(index); });
    group({new QLabel(LoadResStringCached(SZoomLabel)), ComboBoxZoom});
    // The outputs also sit here, so the preview serves on its own as well as
    // beside the main window's tool bar; they keep to the right of their row.
    auto *outputs = new QToolBar(ToolBarViewReport);
    outputs->setObjectName(QStringLiteral("ToolBarOutputs"));
    outputs->setToolButtonStyle(Qt::ToolButtonTextOnly);
    outputs->addActions({ActionPrint, ActionGeneratePDF, ActionGenerateRTF, ActionEmail, ActionCopy});
    QWidget *outputsBox = group({outputs});
    // The stretch goes in before the tool bar and takes up the spare width, which pushes the
    // outputs to the right.
    static_cast<QHBoxLayout *>(outputsBox->layout())->insertStretch(0, 1);
    layout->addWidget(ToolBarViewReport);

    auto *split = new QSplitter(Qt::Horizontal, this);
    ListViewPages = new QListView(split);
    ListViewPages->setObjectName(QStringLiteral("ListViewPages"));
    FPagesModel = new TReportPagesModel(*this);
    ListViewPages->setModel(FPagesModel);
    ListViewPages->setIconSize(QSize(ThumbnailSize, ThumbnailSize));
    // Lets the view take one row's size for all of them instead of measuring each row of a long
    // report.
    ListViewPages->setUniformItemSizes(true);
    ListViewPages->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewPages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont listFont = ListViewPages->font();
    listFont.setBold(true);
    listFont.setPointSize(9);
    ListViewPages->setFont(listFont);
    ListViewPages->setMinimumWidth(ThumbnailSize + 70);
    ListViewPages->setMaximumWidth(ThumbnailSize + 120);
    connect(ListViewPages->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // ShowPage and the model changes move the current row themselves; without this
                // test they would count as the user's choice and call ShowPage again from within.
                if (FSelecting)
                    return;
                FPageDecided = true; // the user's choice wins over the one pending
                if (current.isValid()) {
                    ShowPage(current.row());
                } else {
                    FSelectedPage = -1;
                    PageEditorMain->Page().Clear();
                    PageEditorMain->update();
                }
                ApplyZoom();
            });
    PageDesignerMain = new TPageDesigner(split);
    PageDesignerMain->setObjectName(QStringLiteral("PageDesignerMain"));
    PageEditorMain = new TPageEditor;
    PageEditorMain->ReadOnly = true;
    PageEditorMain->SelectOnly = false;
    PageDesignerMain->SetPageEditor(PageEditorMain);
    PageDesignerMain->SetZoomType(TZoomType::ztPageWidth);
    PageEditorMain->setContextMenuPolicy(Qt::ActionsContextMenu);
    PageEditorMain->addAction(ActionCopy);
    split->addWidget(ListViewPages);
    split->addWidget(PageDesignerMain);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    // An interval of 0 fires once per turn of the event loop, after waiting events are handled.
    // Both timers have to be stopped when their work runs out, or they would keep the program
    // busy.
    FLayoutTimer = new QTimer(this);
    FLayoutTimer->setInterval(0);
    connect(FLayoutTimer, &QTimer::timeout, this, [this] { ContinueLayout(); });
    FThumbnailTimer = new QTimer(this);
    FThumbnailTimer->setInterval(0);
    connect(FThumbnailTimer, &QTimer::timeout, this, [this] { DrawNextThumbnail(); });
    ApplyUIFont(this);
    UpdateActions();
}

TFormViewReport::~TFormViewReport()
{
    // The expansion was built on the template and output reports, so it is released while both
    // still exist.
    FExpansion.reset();
    // Mails still handing over keep their attachments until exit.
    FMails.clear();
}

// Takes over the batches but builds nothing itself. The raised generation makes the next
// BuildReport renew its single-batch lists.
void TFormViewReport::SetBatchFile(const TBatchFile &file)
{
    FBatchFile->Assign(&file);
    ++FBatchGeneration;
}

// Has to follow each change made directly to the batches. Without it BuildReport would go on using
// the old single-batch copies, and if batches had been added, AppendTemplatePages would look for
// lists that do not exist.
void TFormViewReport::BatchesChanged()
{
    ++FBatchGeneration;
}

// ---- Choices ----------------------------------------------------------------

void TFormViewReport::LoadReportChoices()
{
    using namespace FormViewReportImpl;
    // The tool buttons go before the actions they show, and both are made anew from the host's
    // current list of standard reports.
    for (QToolButton *b : FReportToolButtons)
        delete b;
    FReportToolButtons.clear();
    for (QAction *a : FReportButtons)
        delete a;
    FReportButtons.clear();
    // The date and time rows are taken out of the held batches themselves, not just hidden, so the
    // single-batch copies have to be renewed as well.
    if (!Setting(QStringLiteral("ShowTimeStamp")).GetAsBoolean()) {
        TBatchList &batches = *FBatchFile->Batches;
        for (int i = 0; i < batches.Count(); ++i)
            batches.GetItem(i)->RemoveDateTimeRows();
        BatchesChanged();
    }
    IReportHost &host = ReportHost();
    const QStringList standard =
        CommaTextToList(Setting(LanguageSetting("SelectedStandardReports")).GetAsString());
    TFileList &bar = host.BarReports();
    for (int i = 0; i < bar.Count(); ++i) {
        const QString name = NameOf(bar.GetItem(i));
        auto *button = new QAction(name, FReportGroup);
        button->setCheckable(true);
        // Checking in code does not raise triggered, so restoring the choice starts no build; the
        // one at the end of the method serves them all.
        button->setChecked(standard.contains(name));
        // The position in BarReports, which BuildReport uses to find the report again.
        button->setData(i);
        connect(button, &QAction::triggered, this, [this] { ReportButtonClick(); });
        auto *tool = new QToolButton(ToolBarViewReport);
        tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tool->setAutoRaise(true);
        tool->setDefaultAction(button);
        // Inserting at the list position keeps the buttons in list order and ahead of the combo
        // boxes already in the bar.
        FBarLayout->InsertWidget(i, tool);
        FReportButtons.push_back(button);
        FReportToolButtons.push_back(tool);
    }

    // Change notices stay off while the list is filled. A build in the middle would write the
    // half-restored selection back to the settings.
    CheckedComboReports->OnChange = nullptr;
    const QStringList custom = CommaTextToList(Setting(LanguageSetting("SelectedCustomReports")).GetAsString());
    TFileList &mine = host.MyReports();
    QStringList names;
    for (int i = 0; i < mine.Count(); ++i) {
        TFileItem *item = mine.GetItem(i);
        // Reads the file only if it is not loaded or has changed on disk, so reopening the preview
        // does not load every report again.
        if (item->LoadState != LoadStates::Loaded || item->HasChanged())
            item->Load();
        // An item that failed to load gets a row too, under its file name. Row i must stay item i
        // of MyReports, because BuildReport goes from one to the other by index.
        names << NameOf(item);
    }
    CheckedComboReports->SetItems(names);
    for (int i = 0; i < names.size(); ++i)
        CheckedComboReports->SetChecked(i, custom.contains(names.at(i)));
    CheckedComboReports->OnChange = [this](QObject *) { CheckedComboReportsChange(); };

    const int zoom = Setting(QStringLiteral("ReportViewZoom")).GetAsInteger();
    // A stored index outside the zoom list falls back to the first entry.
    ComboBoxZoom->setCurrentIndex(zoom >= 0 && zoom < ZoomListCount ? zoom : 0);
    BuildReport();
    ApplyZoom();
}

void TFormViewReport::ReportButtonClick()
{
    BuildReport();
    ApplyZoom();
}

void TFormViewReport::CheckedComboReportsChange()
{
    BuildReport();
}

// The choice is stored as well as applied, because event() reads the setting back at the next
// showing.
void TFormViewReport::ComboBoxZoomChange(int index)
{
    Settings().GetSetting(QStringLiteral("ReportViewZoom"))->SetAsInteger(index);
    ApplyZoom();
}

void TFormViewReport::ApplyZoom()
{
    ApplyZoomIndex(*PageDesignerMain, ComboBoxZoom->currentIndex());
    PageDesignerMain->LayoutEditor();
    PageDesignerMain->InvalidateAll();
}

// ---- Building and laying out --------------------------------------------------

void TFormViewReport::AppendTemplatePages(TReport &report)
{
    // Appends one report as its opening pages, the inner pages with several batch columns, the
    // inner pages with one column, and its closing pages. BuildReport calls it once for each
    // chosen report, so the sections of different reports do not mix.
    TBatchList *all = FBatchFile->Batches.get();
    const int n = all->Count();
    // The batch list and range are set on the copies in the template report; the pages of the
    // stored report are left without a list.
    for (int i = 0; i < report.Count(); ++i)
        report.GetPage(i)->BatchList = nullptr;
    auto append = [this](const TPage &source, TBatchList *list, int first, int last) {
        TPage *page = FTemplateReport->AddPage();
        page->Assign(source);
        page->BatchList = list;
        page->FirstBatchIndex = first;
        page->LastBatchIndex = last;
    };
    for (int i = 0; i < report.Count(); ++i)
        if (const TPage &p = *report.GetPage(i); p.PageType() == 0)
            append(p, nullptr, 0, 0);
    for (int i = 0; i < report.Count(); ++i) {
        const TPage &p = *report.GetPage(i);
        const int columns = p.BatchColumnsPerPage();
        // Single-column pages are handled by the next loop. The test also keeps a column count of
        // 0 away from the loop below, whose step would then never advance.
        if (p.PageType() != 1 || columns <= 1)
            continue;
        // Each copy covers the next run of batches, and the last one is cut at the end. With 7
        // batches and 3 columns the ranges are 0 to 2, 3 to 5 and 6 to 6.
        for (int s = 0; s < n; s += columns)
            append(p, all, s, std::min(n - 1, s + columns - 1));
    }
    // The batch is the outer loop, so all single-column pages of one batch stay together: pages A
    // and B with two batches give A1, B1, A2, B2. Each copy gets a list holding just its batch,
    // hence the range 0 to 0. FSingleBatchLists must have an entry for each batch, or at() throws.
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < report.Count(); ++i)
            if (const TPage &p = *report.GetPage(i); p.PageType() == 1 && p.BatchColumnsPerPage() == 1)
                append(p, FSingleBatchLists.at(static_cast<std::size_t>(k)).get(), 0, 0);
    for (int i = 0; i < report.Count(); ++i)
        if (const TPage &p = *report.GetPage(i); p.PageType() == 2)
            append(p, nullptr, 0, 0);
}

// Stores the selection, sets the old pages aside, gathers the template pages and starts a new
// layout. On return the layout may still be under way; LayoutProgressed then keeps the timer going
// until the last page.
void TFormViewReport::BuildReport()
{
    using namespace FormViewReportImpl;
    TBatchList &batches = *FBatchFile->Batches;
    // Without batches nothing is touched: the pages on show and the stored selection stay as they
    // are.
    if (batches.Count() == 0)
        return;
    // An output is walking through the pages and its progress dialog lets events in, so replacing
    // the report now would pull the pages from under it. RunOutput makes up for the build
    // afterwards, with the selection as it is then.
    if (FOutputBusy) {
        FRebuildPending = true;
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    IReportHost &host = ReportHost();
    QStringList custom;
    for (int i = 0; i < CheckedComboReports->Items().size(); ++i)
        if (CheckedComboReports->GetChecked(i))
            custom << CheckedComboReports->Items().at(i);
    QStringList standard;
    for (QAction *button : FReportButtons)
        if (button->isChecked())
            standard << button->text();
    const QString customText = ListToCommaText(custom);
    const QString standardText = ListToCommaText(standard);
    Setting(LanguageSetting("SelectedCustomReports")).SetAsString(customText);
    Setting(LanguageSetting("SelectedStandardReports")).SetAsString(standardText);

    // Both timers work on the output report, and the expansion was built on it, so all three stop
    // before it is replaced.
    FLayoutTimer->stop();
    FThumbnailTimer->stop();
    FExpansion.reset();
    // The page list lets go of the old pages before they go.
    FSelecting = true;
    // Any currentChanged raised by the reset has to be ignored: the handler would set
    // FSelectedPage to -1, and the number of the page last shown is still needed below.
    FPagesModel->Reset();
    FSelecting = false;

    // The old pages go after this turn of the event loop, so a long report
    // does not hold up the first page of the next.
    FDiscarded.push_back(std::move(FOutputReport));
    FOutputReport = std::make_unique<TReport>();
    // A change of reports alone keeps the generation, and the single-batch lists are used again;
    // only changed batches have them copied anew.
    if (FSingleBatchGeneration != FBatchGeneration) {
        // The lists are set aside rather than freed, because the template pages of the last build
        // point at them until FTemplateReport is cleared below.
        FDiscardedLists.insert(FDiscardedLists.end(), std::make_move_iterator(FSingleBatchLists.begin()),
                               std::make_move_iterator(FSingleBatchLists.end()));
        FSingleBatchLists.clear();
        for (int i = 0; i < batches.Count(); ++i) {
            auto list = std::make_unique<TBatchList>();
            list->Add()->Assign(batches.GetItem(i));
            FSingleBatchLists.push_back(std::move(list));
        }
        FSingleBatchGeneration = FBatchGeneration;
    }
    // Tied to this form, so the call is dropped if the form is destroyed first.
    QTimer::singleShot(0, this, [this] {
        FDiscarded.clear();
        FDiscardedLists.clear();
    });
    FTemplateReport->Clear();
    TFileList &bar = host.BarReports();
    for (QAction *button : FReportButtons) {
        // The index dates from when the buttons were made, so it is checked against the list as it
        // is now.
        const int index = button->data().toInt();
        if (button->isChecked() && index >= 0 && index < bar.Count())
            if (TReport *report = ReportOf(bar.GetItem(index)))
                AppendTemplatePages(*report);
    }
    TFileList &mine = host.MyReports();
    for (int i = 0; i < CheckedComboReports->Items().size(); ++i) {
        if (!CheckedComboReports->GetChecked(i))
            continue;
        // The combo lists My Reports in list order.
        if (i < mine.Count())
            if (TReport *report = ReportOf(mine.GetItem(i)))
                AppendTemplatePages(*report);
    }
    const QString root = host.StorageRoot();
    for (int i = 0; i < FTemplateReport->Count(); ++i)
        FTemplateReport->GetPage(i)->BaseFolder = root;

    // The page shown before the build; TryShowCurrentPage tries to come back to it.
    FPreviousSelected = FSelectedPage;
    FPageDecided = false;
    FExpansion = std::make_unique<TReportExpansion>(*FOutputReport, *FTemplateReport);
    FOutputReport->ReportName = standardText + u',' + customText;
    // The first pages now, one at a time, until the page to show is known.
    QElapsedTimer elapsed;
    elapsed.start();
    // Stops as soon as the page to show is known, the layout is complete or the time slice is used
    // up. One step at a time keeps the wait for the first page short.
    while (!FExpansion->Done() && !FPageDecided && elapsed.elapsed() < LayoutSliceMs) {
        FExpansion->Step(1);
        FPageDecided = TryShowCurrentPage();
    }
    LayoutProgressed();
    QApplication::restoreOverrideCursor();
}

// One timer turn of the layout. The time is checked after each step, so a turn can run over by the
// length of a single step. The expansion may already be gone, because LayoutProgressed releases it
// when the layout is complete.
void TFormViewReport::ContinueLayout()
{
    if (!FExpansion) {
        FLayoutTimer->stop();
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    while (!FExpansion->Done() && elapsed.elapsed() < FormViewReportImpl::LayoutSliceMs)
        FExpansion->Step(1);
    LayoutProgressed();
}

// Lays out all remaining pages in one go, without letting the event loop run. Step reports true
// once nothing is left. Afterwards FExpansion is null, so a second call returns at once.
void TFormViewReport::FinishLayout()
{
    if (!FExpansion)
        return;
    while (!FExpansion->Step(TReport::CheckpointInterval)) {
    }
    LayoutProgressed();
}

// Gives the list a row for each page laid out since the last call. The new pages are numbered
// first, because a row may be asked for as soon as it exists: with 3 rows and 5 pages, the pages
// at index 3 and 4 get numbers 4 and 5.
void TFormViewReport::SyncRows()
{
    const int count = FOutputReport->Count();
    for (int i = FPagesModel->Rows(); i < count; ++i)
        FOutputReport->GetPage(i)->PageNumber = i + 1;
    // The former value is put back instead of false, so a caller that has the flag set keeps it.
    const bool selecting = FSelecting;
    FSelecting = true;
    FPagesModel->Grow(count);
    FSelecting = selecting;
}

// Runs after each stretch of layout. It adds the rows, tries to settle the page to show, and
// either closes the layout or makes sure the timer carries on.
void TFormViewReport::LayoutProgressed()
{
    const int count = FOutputReport->Count();
    SyncRows();
    const bool done = !FExpansion || FExpansion->Done();
    if (!FPageDecided)
        FPageDecided = TryShowCurrentPage();
    if (done) {
        // OutputAllowed refuses while an expansion exists, so it has to be released before
        // UpdateActions can enable the outputs.
        FExpansion.reset();
        FLayoutTimer->stop();
        int last = -1;
        for (int i = 0; i < count; ++i)
            if (FormViewReportImpl::IsInner(*FOutputReport->GetPage(i)))
                last = i;
        // Both values describe this build for the sake of the next one. They are written after
        // TryShowCurrentPage has run, since that compares them with the state of the build before.
        FLastInnerPage = last;
        FLastFileName = FBatchFile->Batches->Count() == 1 ? FBatchFile->FileName : QString();
        UpdateActions();
    } else if (!FLayoutTimer->isActive()) {
        FLayoutTimer->start();
    }
}

// Picks the page to show and returns false while that depends on pages not laid out yet. In order,
// it tries the new last page of a growing batch, the page shown before, the first inner page and
// the first page of all.
bool TFormViewReport::TryShowCurrentPage()
{
    const bool done = !FExpansion || FExpansion->Done();
    const int count = FOutputReport->Count();
    const QString file = FBatchFile->Batches->Count() == 1 ? FBatchFile->FileName : QString();
    int last = -1;
    int first = -1;
    for (int i = 0; i < count; ++i) {
        if (FormViewReportImpl::IsInner(*FOutputReport->GetPage(i))) {
            last = i;
            if (first < 0)
                first = i;
        }
    }
    // A single batch growing by live readings follows onto its new last page.
    const int p = FLastInnerPage;
    // Holds only if the same single batch file was on show and the user was at its last inner
    // page; anyone reading an earlier page is left there.
    const bool follow =
        p != -1 && !file.isEmpty() && !FLastFileName.isEmpty() && FPreviousSelected == p && file == FLastFileName;
    if (follow) {
        // The last inner page is known only when the layout is complete.
        if (!done)
            return false;
        // If the last inner page was at index 3 and is now at 4, page 4 is shown. With any other
        // change the earlier page is tried instead.
        if (last == p + 1) {
            ShowPage(last);
            return true;
        }
    }
    // The old page may still be on its way, so a short report counts as too short only when it is
    // complete. Then the choice falls to the first inner page.
    if (FPreviousSelected >= 0) {
        if (FPreviousSelected < count) {
            ShowPage(FPreviousSelected);
            return true;
        }
        if (!done)
            return false;
    }
    // A finished layout without pages empties the view; while it is still running, the answer is
    // to wait.
    if (count == 0) {
        if (!done)
            return false;
        FSelectedPage = -1;
        FSelecting = true;
        ListViewPages->selectionModel()->clearCurrentIndex();
        ListViewPages->clearSelection();
        FSelecting = false;
        PageEditorMain->Page().Clear();
        PageEditorMain->update();
        return true;
    }
    // An inner page is preferred to the opening page, and the first one can be shown without
    // waiting for the rest.
    if (first >= 0) {
        ShowPage(first);
        return true;
    }
    // Until the end an inner page may still turn up; after that the first page is shown whatever
    // its type.
    if (!done)
        return false;
    ShowPage(0);
    return true;
}

// Chooses again with all pages present, starting from the page now on show.
void TFormViewReport::ShowCurrentPage()
{
    FPreviousSelected = FSelectedPage;
    FinishLayout();
    FPageDecided = TryShowCurrentPage();
}

// Indexes beyond the pages laid out so far are ignored. Marking the page as decided stops a layout
// still running from moving to another one.
void TFormViewReport::SelectPage(int index)
{
    if (index < 0 || index >= FOutputReport->Count())
        return;
    FPageDecided = true;
    ShowPage(index);
    ApplyZoom();
}

// The index must lie within the output report; callers check that. The zoom is left alone, so
// callers that need it applied do so themselves.
void TFormViewReport::ShowPage(int index)
{
    // The page may be newer than its row, and without a row it could not be selected in the list
    // below.
    SyncRows();
    // The layout can leave a page without its contents; they are filled in from the template the
    // first time the page is needed.
    if (!FOutputReport->GetPage(index)->Materialised)
        FOutputReport->MaterialisePages(*FTemplateReport, index, index);
    PageEditorMain->Page().Assign(*FOutputReport->GetPage(index));
    FSelectedPage = index;
    // Keeps the handler of currentChanged from taking this selection for a click.
    FSelecting = true;
    const QModelIndex row = FPagesModel->index(index);
    if (row.isValid()) {
        ListViewPages->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
        ListViewPages->scrollTo(row);
    }
    FSelecting = false;
    PageDesignerMain->LayoutEditor();
    PageEditorMain->update();
}

// ---- Thumbnails ---------------------------------------------------------------

bool TFormViewReport::ThumbnailDrawn(int page) const
{
    // False for a page without a row as well as for one still waiting.
    return page >= 0 && page < static_cast<int>(FPagesModel->Thumbs.size()) &&
           !FPagesModel->Thumbs[static_cast<std::size_t>(page)].isNull();
}

// Called while the list paints, so it draws nothing itself: it returns the finished picture, or
// queues the page and returns a blank. A negative page turns into a huge index, fails both range
// checks and gets the blank too.
QPixmap TFormViewReport::Thumbnail(int page)
{
    using namespace FormViewReportImpl;
    const auto i = static_cast<std::size_t>(page);
    if (i < FPagesModel->Thumbs.size() && !FPagesModel->Thumbs[i].isNull())
        return FPagesModel->Thumbs[i];
    if (i < FPagesModel->Requested.size() && !FPagesModel->Requested[i]) {
        FPagesModel->Requested[i] = true;
        FPagesModel->Queue.push_back(page);
        if (!FThumbnailTimer->isActive())
            FThumbnailTimer->start();
    }
    // The blank has the full thumbnail size, so the row does not jump when the picture arrives.
    QPixmap blank(ThumbnailSize, ThumbnailSize);
    blank.fill(Qt::transparent);
    return blank;
}

// Draws at most one thumbnail per timer turn, passing over entries that are out of date or out of
// sight, so scrolling through a long report costs only the rows that come to rest in view.
void TFormViewReport::DrawNextThumbnail()
{
    using namespace FormViewReportImpl;
    // Painting the list during an output can start the timer again, and the pages are in use until
    // the output ends.
    if (FOutputBusy)
        return;
    auto &queue = FPagesModel->Queue;
    while (!queue.empty()) {
        const int page = queue.front();
        queue.erase(queue.begin());
        const auto i = static_cast<std::size_t>(page);
        if (page >= FOutputReport->Count() || !FPagesModel->Thumbs[i].isNull())
            continue;
        // A row scrolled away asks again when it shows.
        const QRect rect = ListViewPages->visualRect(FPagesModel->index(page));
        if (!rect.intersects(ListViewPages->viewport()->rect())) {
            FPagesModel->Requested[i] = false;
            continue;
        }
        if (!FOutputReport->GetPage(page)->Materialised) {
            // The rows on show at once: one replay serves them all.
            int last = page;
            // Extends the range over the rows below that are in view: if page 4 is due and rows 4
            // to 9 are visible, pages 4 to 9 are filled together, and the later ones need only
            // drawing.
            while (last + 1 < FOutputReport->Count() &&
                   ListViewPages->visualRect(FPagesModel->index(last + 1)).intersects(ListViewPages->viewport()->rect()))
                ++last;
            FOutputReport->MaterialisePages(*FTemplateReport, page, last);
        }
        QImage image(ThumbnailSize, ThumbnailSize, QImage::Format_RGB32);
        QImage mask(ThumbnailSize, ThumbnailSize, QImage::Format_RGB32);
        const QColor window = ListViewPages->palette().color(QPalette::Base);
        DrawPageThumbnail(*FOutputReport->GetPage(page), Settings().GetSetting(QStringLiteral("ThumbnailQuality"))->GetAsInteger(),
                          image, mask, window);
        QImage shown(ThumbnailSize, ThumbnailSize, QImage::Format_ARGB32);
        // Dark mask pixels keep the page's colour at full opacity, light ones become transparent.
        // A mask grey of 0 gives an opaque pixel, one of 255 gives 0.
        for (int y = 0; y < ThumbnailSize; ++y)
            for (int x = 0; x < ThumbnailSize; ++x)
                shown.setPixel(x, y, qGray(mask.pixel(x, y)) < 128 ? (image.pixel(x, y) | 0xFF000000u) : 0u);
        // Stored before the row is announced, because the view answers the signal by asking for
        // this very picture.
        FPagesModel->Thumbs[i] = QPixmap::fromImage(shown);
        FPagesModel->ThumbnailReady(page);
        return; // one a turn
    }
    // Reached only with an empty queue; Thumbnail() starts the timer again when a row asks.
    FThumbnailTimer->stop();
}

// ---- Outputs --------------------------------------------------------------------

bool TFormViewReport::OutputAllowed() const
{
    // Needs a finished layout with at least one page, a visible preview and the host's consent.
    // Since visibility counts, showing and hiding the form both have to call UpdateActions.
    return FOutputReport->Count() > 0 && !FExpansion && isVisible() && ReportHost().BrowsePanelsVisible();
}

// ActionCopy is left out because it works on a single page, even during layout, and checks the
// selection itself.
void TFormViewReport::UpdateActions()
{
    const bool allowed = OutputAllowed();
    // A printer supplied through Printer counts without asking the system; otherwise the answer
    // found at the last showing is used.
    const bool printer = Printer || FPrinterInstalled;
    ActionPrint->setEnabled(allowed && printer);
    ActionGeneratePDF->setEnabled(allowed);
    ActionGenerateRTF->setEnabled(allowed);
    ActionEmail->setEnabled(allowed && FMailAvailable);
}

void TFormViewReport::ShowError(const QString &text)
{
    qCWarning(lcReports) << "report preview:" << text;
    ReportHost().Message(this, text, QString(), QMessageBox::Ok, QMessageBox::Critical);
}

// Runs one output with a progress dialog and returns true only if it reached its end; a cancelled,
// failed or refused output gives false. The output is called before this returns, so callers may
// capture their locals by reference.
bool TFormViewReport::RunOutput(const QString &what, const std::function<void()> &output)
{
    if (FOutputBusy)
        return false;
    FinishLayout();
    FOutputBusy = true;
    FThumbnailTimer->stop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    {
        // A range of 0 to 0 would show an endless busy bar, hence the minimum of 1.
        QProgressDialog progress(what, QString(), 0, std::max(1, FOutputReport->Count()), this);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        // Without these two settings the dialog would reset and hide itself when the value reaches
        // the maximum, even if the output still has work to do.
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.setCancelButtonText(QApplication::translate("QProgressDialog", "Cancel"));
        // Called by the output as it moves through the pages. Throwing is how a cancel leaves the
        // output: the exception passes up through it to the handler below. The label counts from 1
        // but stops at the total: with 5 pages, done 0 shows 1 and done 5 shows 5.
        TOutputPageHook hook([&progress](int done, int total) {
            progress.setMaximum(std::max(1, total));
            progress.setLabelText(LoadResStringCached(SOutputProgress).arg(std::min(done + 1, total)).arg(total));
            progress.setValue(done);
            if (progress.wasCanceled())
                throw EReportOutputCancelled(QString());
        });
        try {
            output();
            ok = true;
        } catch (const EReportOutputCancelled &) {
            qCInfo(lcReports) << "report output cancelled";
        } catch (const Exception &e) {
            // The wait cursor is lifted for the message and then set again, because the call after
            // this block takes exactly one override off.
            QApplication::restoreOverrideCursor();
            ShowError(e.Message());
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } catch (const std::exception &e) {
            QApplication::restoreOverrideCursor();
            ShowError(QString::fromLocal8Bit(e.what()));
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    }
    QApplication::restoreOverrideCursor();
    // Cleared before the delayed build, or BuildReport would merely mark itself as pending again.
    FOutputBusy = false;
    if (!FPagesModel->Queue.empty())
        FThumbnailTimer->start();
    if (FRebuildPending) {
        FRebuildPending = false;
        BuildReport();
    }
    return ok;
}

void TFormViewReport::ActionPrintExecute()
{
    FinishLayout();
    const int count = FOutputReport->Count();
    if (count == 0)
        return;
    // Uses the printer supplied from outside if there is one, else the program's current printer.
    QPrinter &printer = Printer ? Printer() : CurrentPrinter();
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialogReport"));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies);
    dialog.setMinMax(1, count);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    printer.setFromTo(1, count);
    if (ReportHost().ShowModal(dialog) != QDialog::Accepted)
        return;
    int from = 1;
    int to = count;
    // A fromPage of 0 means no range was set, and everything is printed. Otherwise the range is
    // cut to the pages there are: 3 to 20 in a report of 10 pages prints 3 to 10.
    if (dialog.printRange() == QAbstractPrintDialog::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(count, printer.toPage());
    }
    const QString title = LoadResStringCached(SOutputReportTitle);
    RunOutput(title, [&] { PrintReport(*FOutputReport, *FTemplateReport, title, from, to, printer); });
    // Printing works on the very pages on show, so thumbnails and view are renewed afterwards,
    // also after a cancel or an error.
    FPagesModel->DiscardThumbnails();
    // A rebuild held back during printing may have run inside RunOutput, so the page shown before
    // need not exist now.
    if (FSelectedPage >= 0 && FSelectedPage < FOutputReport->Count())
        ShowPage(FSelectedPage);
}

void TFormViewReport::ActionGeneratePDFExecute()
{
    using namespace FormViewReportImpl;
    const QString last = Setting(QStringLiteral("LastPDFFile")).GetAsString();
    // The last file is offered again only while its folder exists.
    const QString start = !last.isEmpty() && QFileInfo(last).dir().exists() ? last : QString();
    const QString name = ReportHost().SaveFileName(this, LoadResStringCached(SSavePdfTitle), start,
                                                   LoadResStringCached(SSavePdfFilter), QStringLiteral("pdf"));
    if (name.isEmpty())
        return;
    // Remembered before the question about replacing, so the name is offered next time even if the
    // answer is no.
    Setting(QStringLiteral("LastPDFFile")).SetAsString(name);
    if (QFileInfo::exists(name) &&
        ReportHost().Message(this, LoadResStringCached(SReplaceExistingFile), QString(),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) != QMessageBox::Yes)
        return;
    const QString title = LoadResStringCached(SOutputReportTitle);
    const bool open = Setting(QStringLiteral("AutoOpenPDF")).GetAsBoolean();
    RunOutput(title, [&] { FOutputReport->ExportPdf(*FTemplateReport, open, name, title); });
}

// Runs like the PDF output, with its own settings for the last file and for opening the result.
void TFormViewReport::ActionGenerateRTFExecute()
{
    using namespace FormViewReportImpl;
    const QString last = Setting(QStringLiteral("LastRTFFile")).GetAsString();
    const QString start = !last.isEmpty() && QFileInfo(last).dir().exists() ? last : QString();
    const QString name = ReportHost().SaveFileName(this, LoadResStringCached(SSaveRtfTitle), start,
                                                   LoadResStringCached(SSaveRtfFilter), QStringLiteral("rtf"));
    if (name.isEmpty())
        return;
    Setting(QStringLiteral("LastRTFFile")).SetAsString(name);
    if (QFileInfo::exists(name) &&
        ReportHost().Message(this, LoadResStringCached(SReplaceExistingFile), QString(),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) != QMessageBox::Yes)
        return;
    const bool open = Setting(QStringLiteral("AutoOpenRTF")).GetAsBoolean();
    RunOutput(LoadResStringCached(SOutputReportTitle),
              [&] { FOutputReport->ExportRtf(*FTemplateReport, open, name); });
}

// Does not wait for the layout to finish: only the selected page is filled in, if it is not yet,
// and copied.
void TFormViewReport::ActionCopyExecute()
{
    if (FSelectedPage < 0 || FSelectedPage >= FOutputReport->Count())
        return;
    try {
        if (!FOutputReport->GetPage(FSelectedPage)->Materialised)
            FOutputReport->MaterialisePages(*FTemplateReport, FSelectedPage, FSelectedPage);
        FOutputReport->CopyPageToClipboard(FSelectedPage);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Writes the attachments into a temporary folder, hands the folder to the mail and sends it. Every
// early return before the hand-over releases the folder through its unique_ptr.
void TFormViewReport::ActionEmailExecute()
{
    using namespace FormViewReportImpl;
    FinishLayout();
    const QString title = LoadResStringCached(SOutputReportTitle);
    auto mail = std::make_unique<TMAPIMail>();
    mail->Subject = title;
    // A format of 0 attaches the whole report as one PDF; any other value attaches the pages as
    // JPEG pictures.
    const bool pictures = Setting(QStringLiteral("EmailReportFormat")).GetAsInteger() != 0;
    // Checked before anything is written, and for pictures only, since their number grows with the
    // pages while a PDF stays one file.
    if (pictures && FOutputReport->Count() > MaxMailPicturePages) {
        ShowError(LoadResStringCached(STooManyMailPages));
        return;
    }
    auto folder = std::make_unique<TMailAttachmentFolder>();
    if (!folder->IsValid()) {
        ShowError(LoadResStringCached(SMailNoFolder));
        return;
    }
    // Nothing is put between the two parts, so Path() has to end with a separator.
    const QString base = folder->Path() + MakeValidFileName(title);
    QStringList files;
    const bool written = RunOutput(title, [&] {
        if (pictures) {
            FOutputReport->ExportJpegPages(*FTemplateReport, base, files);
        } else {
            FOutputReport->ExportPdf(*FTemplateReport, false, base + QStringLiteral(".pdf"), title);
            files << base + QStringLiteral(".pdf");
        }
    });
    if (!written)
        return; // the folder goes with what was written into it
    mail->Attachments = files;
    QString body = LoadResStringCached(SMailBody) + u'\n';
    // Lists the title of each batch on a line of its own below the opening text.
    const TBatchList &batches = *FBatchFile->Batches;
    for (int i = 0; i < batches.Count(); ++i)
        body += u'\n' + batches.GetItem(i)->GetTitle();
    mail->Body = body;
    mail->EditDialog = true;
    // From here the mail owns the folder, so the attachments last as long as the mail does.
    mail->TakeAttachmentFolder(std::move(folder));
    mail->OnDone = [this](TMAPIMail &done) { MailDone(done); };
    // Taken before the pointer is moved away. The mail is in FMails before Send runs, so MailDone
    // finds it there however soon the answer comes.
    TMAPIMail *raw = mail.get();
    FMails.push_back(std::move(mail));
    raw->Send();
}

// Logs a failed hand-over and has the mail removed on a later turn. The pointer kept for that is
// only compared, never followed, so a mail already gone does no harm.
void TFormViewReport::MailDone(TMAPIMail &mail)
{
    if (mail.LastResult != MapiResults::Success)
        qCWarning(lcReports) << "mail not handed over:" << MapiErrorText(mail.LastResult);
    // Called from the hand-over's own signal: the mail goes afterwards.
    QTimer::singleShot(0, this, [this, target = &mail] {
        std::erase_if(FMails, [target](const std::unique_ptr<TMAPIMail> &m) { return m.get() == target; });
    });
}

// ---- Showing ----------------------------------------------------------------------

void TFormViewReport::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Asking the print system is slow: once a showing.
    FPrinterInstalled = !QPrinterInfo::availablePrinterNames().isEmpty();
    // Brings the selected page back up to date, but only when the layout is finished; while it
    // runs, the page to show may still change.
    if (FPageDecided && !FExpansion && FSelectedPage >= 0 && FSelectedPage < FOutputReport->Count())
        ShowPage(FSelectedPage);
    // Posted rather than applied here, so the zoom is worked out after this showing has been dealt
    // with.
    QCoreApplication::postEvent(this, new QEvent(FormViewReportImpl::ApplySavedZoomEvent));
    UpdateActions();
}

bool TFormViewReport::event(QEvent *event)
{
    if (event->type() == FormViewReportImpl::ApplySavedZoomEvent) {
        const int zoom = Settings().GetSetting(QStringLiteral("ReportViewZoom"))->GetAsInteger();
        // Takes the stored zoom again, with the same range check as LoadReportChoices, so a value
        // changed while the form was hidden takes effect.
        ComboBoxZoom->setCurrentIndex(zoom >= 0 && zoom < ZoomListCount ? zoom : 0);
        ApplyZoom();
        UpdateActions();
        return true;
    }
    // A hidden preview allows no outputs, so the actions, which other tool bars may show too, are
    // switched off.
    if (event->type() == QEvent::Hide)
        UpdateActions();
    return QWidget::event(event);
}
