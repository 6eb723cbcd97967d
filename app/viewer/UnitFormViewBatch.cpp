/*
 * Shows one set of batches in several tabs, links it to a live gauge and writes the user's edits
 * back to the file. SetBatchFiles loads and transforms the batches into BatchFile, and RefreshAll
 * hands that shared object to the tabs and sets the panels. Edits are made on copies and go
 * through WriteEdit, which merges them with what is on disk and then adopts the result. A Combined
 * file is a read-only view. A timer polls the linked gauge and the analysis modes. The gauge list
 * is shared, so its lock is taken around lookups and changes.
 */
#include "app/viewer/UnitFormViewBatch.h"

#include "app/gauges/UnitFormSelectGauge.h"
#include "app/gauges/UnitFormSetInterval.h"
#include "app/gauges/UnitGaugePanelLink.h"
#include "app/shell/UnitLogApp.h"
#include "app/shell/UnitPrompts.h"
#include "app/shell/UnitStorageFolders.h"
#include "app/viewer/UnitFormReorderColumns.h"
#include "app/viewer/UnitFormViewBatchImage.h"
#include "app/viewer/UnitFormViewHeader.h"
#include "app/viewer/UnitFormViewMeasurements.h"
#include "app/viewer/UnitViewerGlyphs.h"
#include "app/viewer/UnitViewerTexts.h"
#include "comms/threadbase/UnitThreadGaugeComms.h"
#include "controls/UnitUIHelpers.h"
#include "controls/bars/UnitVostCoolBar.h"
#include "controls/buttons/UnitVostXpButton.h"
#include "controls/misc/UnitElidedLabel.h"
#include "controls/misc/UnitNotebookDB.h"
#include "controls/misc/chdXPPanel.h"
#include "controls/tabs/UnitVostTab2003.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileList.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "core/batch/UnitIntervalConvert.h"
#include "core/settings/UnitSettings.h"
#include "core/files/UnitThreadBatchSave.h"
#include "core/batch/UnitBatchMerge.h"
#include "platform/UnitFormat.h"
#include "reports/charts/UnitFormAnalysis.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ViewBatchImpl {

// With more batches than this the measurements and analysis tabs are not given the file, and the
// analysis tab shows the dock's caption instead.
constexpr int MaxAnalysedBatches = 50;

bool SettingBool(const char *name)
{
    return Settings().GetSetting(QLatin1String(name))->GetAsBoolean();
}

int SettingInt(const char *name)
{
    return Settings().GetSetting(QLatin1String(name))->GetAsInteger();
}

// Buttons made without a hint get none here; those bound to an action receive its text as their
// hint later in the constructor.
TVostXpButton *GlyphButton(QWidget *parent, const char *name, TViewerGlyph glyph, const QString &hint = QString())
{
    auto *button = new TVostXpButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetGlyph(ViewerGlyph(glyph));
    button->SetFlat(true);
    button->setFixedSize(23, 22);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

// The clashes of a merge, as the question names them.
QString ClashText(const QList<TMergeClash> &clashes, const TBatchList &batches)
{
    QStringList parts;
    for (const TMergeClash &clash : clashes) {
        // A negative batch index stands for a clash in the list of batches as a whole, so there is
        // no batch to name.
        if (clash.Batch < 0) {
            parts << LoadResString(ViewerTexts::SClashBatches);
            continue;
        }
        if (clash.Header)
            parts << LoadResString(ViewerTexts::SClashHeader);
        // One clash can name both a header and a row, and then adds two parts to the text.
        if (clash.Row >= 0) {
            const TBatchItem *batch = clash.Batch < batches.Count() ? batches.GetItem(clash.Batch) : nullptr;
            // An index beyond the list has no title, so its number counted from one is shown:
            // index 2 becomes "3".
            parts << FormatText(LoadResString(ViewerTexts::SClashReadings), {batch ? batch->GetTitle() : QString::number(clash.Batch + 1)});
        }
    }
    // Clashes in several rows of one batch give the same words, so the question names that batch
    // once.
    parts.removeDuplicates();
    return parts.join(QStringLiteral(", "));
}

// A report file's name, as the plain report list shows it.
void ListReportFiles(QListWidget &list, const QString &folder)
{
    // Only the last suffix is dropped from a name, so "Run.v2.tsr" is listed as "Run.v2".
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.tsr")}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        list.addItem(QFileInfo(name).completeBaseName());
}

// The reading panel's width where the window has room for it.
constexpr int ReadingPanelWidth = 330;

} // namespace ViewBatchImpl

// The viewer starts with an empty batch file rather than a null one, so the update calls at the
// end of the constructor can read BatchFile without a test. Controls are made first, then wired to
// actions and handlers, and the panels are brought into step last.
TFormViewBatch::TFormViewBatch(QWidget *parent) : TPreviewForm(parent), BatchFile(std::make_shared<TBatchFile>())
{
    using namespace ViewBatchImpl;
    setObjectName(QStringLiteral("FormViewBatch"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // ---- the control strip: cool bar with the toggle and the tabs, the
    // climate gauge, the reading or the batch navigation.
    PanelViewBatchControl = new QWidget(this);
    PanelViewBatchControl->setObjectName(QStringLiteral("PanelViewBatchControl"));
    PanelViewBatchControl->setFixedHeight(80);
    auto *strip = new QHBoxLayout(PanelViewBatchControl);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    CoolBarMain = new TVostCoolBar(PanelViewBatchControl);
    CoolBarMain->setObjectName(QStringLiteral("CoolBarMain"));
    CoolBarMain->SetShowGripper(false);
    CoolBarMain->SetFixedOrder(true);
    CoolBarMain->SetAutoSize(true);
    ToolBarViewReport = new QWidget(CoolBarMain);
    ToolBarViewReport->setObjectName(QStringLiteral("ToolBarViewReport"));
    {
        auto *bar = new QHBoxLayout(ToolBarViewReport);
        bar->setContentsMargins(2, 1, 2, 1);
        ToolButtonToggleView = new QToolButton(ToolBarViewReport);
        ToolButtonToggleView->setObjectName(QStringLiteral("ToolButtonToggleView"));
        ToolButtonToggleView->setCheckable(true);
        ToolButtonToggleView->setAutoRaise(true);
        ToolButtonToggleView->setToolTip(LoadResString(ViewerTexts::SToggleView));
        ToolButtonToggleView->setIcon(QIcon(QPixmap::fromImage(ViewerGlyph(TViewerGlyph::ToggleShown))));
        connect(ToolButtonToggleView, &QToolButton::clicked, this, [this] { SpeedButtonToggleViewClick(); });
        bar->addWidget(ToolButtonToggleView);
        bar->addStretch(1);
    }
    VostTabPreview = new TVostTab2003(CoolBarMain);
    VostTabPreview->setObjectName(QStringLiteral("VostTabPreview"));
    VostTabPreview->setMinimumHeight(24);
    TVostCoolBand *toolBand = CoolBarMain->Bands().Add();
    toolBand->SetControl(ToolBarViewReport);
    toolBand->SetMinHeight(26);
    TVostCoolBand *tabBand = CoolBarMain->Bands().Add();
    tabBand->SetControl(VostTabPreview);
    tabBand->SetBreak(true);
    tabBand->SetMinHeight(26);
    // Kept so that FitReadingPanel can hold the tab strip at the width of at least one tab.
    FTabBand = tabBand;
    // The strip has no tabs yet. SetBatchFiles fills them in, or showEvent does when the viewer is
    // shown first.
    VostTabPreview->OnChange = [this](QObject *) { VostTabPreviewChange(); };
    strip->addWidget(CoolBarMain, 1);

    PanelGaugeRowan = new TchdXPPanel(PanelViewBatchControl);
    PanelGaugeRowan->setObjectName(QStringLiteral("PanelGaugeRowan"));
    PanelGaugeRowan->Themed = true;
    PanelGaugeRowan->setFixedWidth(200);
    {
        auto *grid = new QGridLayout(PanelGaugeRowan);
        grid->setContentsMargins(4, 4, 4, 4);
        SpeedButtonChangeGaugeRowan = GlyphButton(PanelGaugeRowan, "SpeedButtonChangeGaugeRowan", TViewerGlyph::Climate);
        SpeedButtonChangeGaugeRowan->setProperty("Tag", 1);
        LabelGaugeNameRowan = new QLabel(PanelGaugeRowan);
        LabelGaugeNameRowan->setObjectName(QStringLiteral("LabelGaugeNameRowan"));
        LabelGaugeNameRowan->setWordWrap(true);
        LabelGaugeNameRowan->setProperty("Tag", 1);
        SpeedButtonConnectRowan = GlyphButton(PanelGaugeRowan, "SpeedButtonConnectRowan", TViewerGlyph::Connect);
        SpeedButtonDisconnectRowan =
            GlyphButton(PanelGaugeRowan, "SpeedButtonDisconnectRowan", TViewerGlyph::Disconnect);
        SpeedButtonStartLogging = GlyphButton(PanelGaugeRowan, "SpeedButtonStartLogging", TViewerGlyph::StartLogging);
        SpeedButtonStopLogging = GlyphButton(PanelGaugeRowan, "SpeedButtonStopLogging", TViewerGlyph::StopLogging);
        grid->addWidget(SpeedButtonChangeGaugeRowan, 0, 0);
        grid->addWidget(LabelGaugeNameRowan, 0, 1, 1, 4);
        grid->addWidget(SpeedButtonConnectRowan, 1, 1);
        grid->addWidget(SpeedButtonDisconnectRowan, 1, 2);
        grid->addWidget(SpeedButtonStartLogging, 1, 3);
        grid->addWidget(SpeedButtonStopLogging, 1, 4);
        grid->setColumnStretch(5, 1);
    }
    strip->addWidget(PanelGaugeRowan);

    PanelReading = new TchdXPPanel(PanelViewBatchControl);
    PanelReading->setObjectName(QStringLiteral("PanelReading"));
    PanelReading->Themed = true;
    PanelReading->setFixedWidth(ViewBatchImpl::ReadingPanelWidth);
    {
        auto *row = new QHBoxLayout(PanelReading);
        row->setContentsMargins(2, 2, 2, 2);
        SpeedButtonAdvanced = new TVostXpButton(PanelReading);
        SpeedButtonAdvanced->setObjectName(QStringLiteral("SpeedButtonAdvanced"));
        SpeedButtonAdvanced->SetCaption(LoadResString(ViewerTexts::SAdvanced));
        SpeedButtonAdvanced->SetGlyph(ViewerGlyph(TViewerGlyph::Advanced));
        SpeedButtonAdvanced->SetLayout(TButtonLayout::blGlyphRight);
        SpeedButtonAdvanced->SetGroupIndex(1);
        SpeedButtonAdvanced->SetAllowAllUp(true);
        SpeedButtonAdvanced->setFixedSize(84, 24);
        // Opening happens on the press, not the click. The button is still down while the panel is
        // open and for a moment after it closes, so the press that closes the panel does not open
        // it again.
        SpeedButtonAdvanced->OnMouseDown = [this](QObject *, Qt::MouseButton, TShiftState, int, int) {
            if (!SpeedButtonAdvanced->Down() && Dialogs.ShowAdvanced)
                Dialogs.ShowAdvanced(SpeedButtonAdvanced);
        };
        row->addWidget(SpeedButtonAdvanced, 0, Qt::AlignTop);
        NotebookBatchOption = new TNotebookDB(PanelReading);
        NotebookBatchOption->setObjectName(QStringLiteral("NotebookBatchOption"));
        row->addWidget(NotebookBatchOption, 1);

        // The order in which the pages are added matters: OptionPage uses their indexes, 0 for the
        // reading, 1 for the batch navigation and 2 for the empty page.
        QWidget *reading = NotebookBatchOption->AddPage(QStringLiteral("Reading"));
        auto *grid = new QGridLayout(reading);
        grid->setContentsMargins(2, 0, 2, 0);
        grid->setVerticalSpacing(0);
        SpeedButtonChangeGauge = GlyphButton(reading, "SpeedButtonChangeGauge", TViewerGlyph::Gauge);
        LabelReadingValue = new QLabel(reading);
        LabelReadingValue->setObjectName(QStringLiteral("LabelReadingValue"));
        LabelReadingValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont big = LabelReadingValue->font();
        big.setPixelSize(37);
        LabelReadingValue->setFont(big);
        LabelReadingUnits = new QLabel(reading);
        LabelReadingUnits->setObjectName(QStringLiteral("LabelReadingUnits"));
        QFont bold = LabelReadingUnits->font();
        bold.setBold(true);
        LabelReadingUnits->setFont(bold);
        // One line that ends in "..." where the panel is narrow: wrapped,
        // a long name ran out of the panel's height.
        LabelGaugeName = new TElidedLabel(reading);
        LabelGaugeName->setObjectName(QStringLiteral("LabelGaugeName"));
        LabelGaugeName->setFont(bold);
        LabelGaugeName->setAlignment(Qt::AlignCenter);
        SpeedButtonConnect = GlyphButton(reading, "SpeedButtonConnect", TViewerGlyph::Connect);
        SpeedButtonDisconnect = GlyphButton(reading, "SpeedButtonDisconnect", TViewerGlyph::Disconnect);
        grid->addWidget(SpeedButtonChangeGauge, 0, 0);
        grid->addWidget(LabelReadingValue, 0, 1);
        grid->addWidget(LabelReadingUnits, 0, 2);
        grid->addWidget(LabelGaugeName, 1, 0, 1, 3);
        grid->addWidget(SpeedButtonConnect, 0, 3);
        grid->addWidget(SpeedButtonDisconnect, 1, 3);
        grid->setColumnStretch(1, 1);

        QWidget *multi = NotebookBatchOption->AddPage(QStringLiteral("Multi-Batch"));
        auto *nav = new QGridLayout(multi);
        nav->setContentsMargins(2, 0, 2, 0);
        nav->setVerticalSpacing(0);
        SpeedButtonBatchBack = GlyphButton(multi, "SpeedButtonBatchBack", TViewerGlyph::Back, LoadResString(ViewerTexts::SBatchBack));
        SpeedButtonBatchForward =
            GlyphButton(multi, "SpeedButtonBatchForward", TViewerGlyph::Forward, LoadResString(ViewerTexts::SBatchForward));
        SpeedButtonReOrder = GlyphButton(multi, "SpeedButtonReOrder", TViewerGlyph::Reorder, LoadResString(ViewerTexts::SReorder));
        LabelColumnNumber = new QLabel(multi);
        LabelColumnNumber->setObjectName(QStringLiteral("LabelColumnNumber"));
        LabelColumnNumber->setAlignment(Qt::AlignCenter);
        LabelBatchName = new TElidedLabel(multi);
        LabelBatchName->setObjectName(QStringLiteral("LabelBatchName"));
        LabelBatchName->setFont(bold);
        LabelBatchDescription = new TElidedLabel(multi);
        LabelBatchDescription->setObjectName(QStringLiteral("LabelBatchDescription"));
        LabelBatchDescription->setCursor(Qt::IBeamCursor);
        // This edit is in no layout. LabelBatchDescriptionClick lays it over the description when
        // the user starts to rename.
        EditRenameHeader = new QLineEdit(multi);
        EditRenameHeader->setObjectName(QStringLiteral("EditRenameHeader"));
        EditRenameHeader->setFrame(false);
        EditRenameHeader->hide();
        nav->addWidget(SpeedButtonBatchBack, 0, 0);
        nav->addWidget(LabelColumnNumber, 0, 1);
        nav->addWidget(SpeedButtonBatchForward, 0, 2);
        nav->addWidget(SpeedButtonReOrder, 0, 3);
        nav->addWidget(LabelBatchName, 1, 0, 1, 4);
        nav->addWidget(LabelBatchDescription, 2, 0, 1, 4);
        nav->setColumnStretch(1, 1);
        // Page 2 stays empty and is chosen when neither a live reading nor navigation makes sense,
        // for instance while an error is shown.
        NotebookBatchOption->AddPage(QStringLiteral("Null"));
    }
    strip->addWidget(PanelReading);
    layout->addWidget(PanelViewBatchControl);

    PanelMode = new TchdXPPanel(this);
    PanelMode->setObjectName(QStringLiteral("PanelMode"));
    PanelMode->setFixedHeight(65);
    {
        auto *mode = new QVBoxLayout(PanelMode);
        LabelMode = new QLabel(PanelMode);
        LabelMode->setObjectName(QStringLiteral("LabelMode"));
        QFont bold = LabelMode->font();
        bold.setBold(true);
        LabelMode->setFont(bold);
        LabelMode->setAlignment(Qt::AlignCenter);
        LabelModeDisable = new QLabel(LoadResString(ViewerTexts::SModeDisable), PanelMode);
        LabelModeDisable->setObjectName(QStringLiteral("LabelModeDisable"));
        LabelModeDisable->setFont(bold);
        LabelModeDisable->setAlignment(Qt::AlignCenter);
        LabelModeDisable->setStyleSheet(QStringLiteral("color: red"));
        mode->addWidget(LabelMode);
        mode->addWidget(LabelModeDisable);
    }
    // Hidden until the timer finds one of the three analysis modes switched on.
    PanelMode->hide();
    layout->addWidget(PanelMode);

    // The dock is itself a label: its caption about too many batches becomes visible whenever no
    // form is docked over it.
    PanelPreviewDock = new QLabel(LoadResString(ViewerTexts::STooManyBatches), this);
    PanelPreviewDock->setObjectName(QStringLiteral("PanelPreviewDock"));
    PanelPreviewDock->setAlignment(Qt::AlignCenter);
    auto *dock = new QVBoxLayout(PanelPreviewDock);
    dock->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelPreviewDock, 1);
    // The error text is docked like a tab form, so it takes the place of the tab's contents.
    LabelError = new QLabel(this);
    LabelError->setObjectName(QStringLiteral("LabelError"));
    LabelError->setAlignment(Qt::AlignCenter);
    LabelError->setWordWrap(true);
    LabelError->setAutoFillBackground(true);
    LabelError->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold; padding: 24px"));
    LabelError->hide();

    // ---- the tabs.
    FormViewHeader = new TFormViewHeader(this);
    FormViewHeader->Host = this;
    FormViewBatchImage = new TFormViewBatchImage(this);
    FormAnalysis = new TFormAnalysis(this);
    FormAnalysis->SetHost(this);
    // Made without a parent because the analysis tab hosts it. The destructor takes it back from
    // there and deletes it.
    FormViewMeasurements = new TFormViewMeasurements;
    FormAnalysis->SetMeasurements(FormViewMeasurements, FormViewMeasurements);
    FormViewReport = new QWidget(this);
    FormViewReport->setObjectName(QStringLiteral("FormViewReport"));
    {
        auto *reports = new QVBoxLayout(FormViewReport);
        ListReports = new QListWidget(FormViewReport);
        ListReports->setObjectName(QStringLiteral("ListReports"));
        reports->addWidget(ListReports);
    }
    // These forms are children of the viewer but in no layout, so left visible they would lie over
    // its top left corner until docked.
    for (QWidget *tab : {static_cast<QWidget *>(FormViewHeader), static_cast<QWidget *>(FormViewBatchImage),
                         static_cast<QWidget *>(FormAnalysis), FormViewReport})
        tab->hide();
    // The three editing tabs share one path: they hand over an edited file, and SaveBatchFile
    // decides whether it may be written.
    auto save = [this](QObject *sender, std::shared_ptr<const TBatchFile> file) { SaveBatchFile(sender, std::move(file)); };
    FormViewHeader->OnBatchChange = save;
    FormViewBatchImage->OnBatchChange = save;
    FormViewMeasurements->OnBatchChange = save;
    // A column picked in the grid becomes the viewer's current column, so the navigation panel
    // follows it.
    FormViewMeasurements->OnSelectColumn = [this](int column) { SetCurrentColumn(column); };
    FormViewMeasurements->OnUpdateChart = [this] { FormAnalysis->RedrawRunChart(); };

    // ---- actions, timer, clicks.
    ActionConnect = new QAction(LoadResString(ViewerTexts::SConnect), this);
    ActionConnect->setObjectName(QStringLiteral("ActionConnect"));
    ActionDisconnect = new QAction(LoadResString(ViewerTexts::SDisconnect), this);
    ActionDisconnect->setObjectName(QStringLiteral("ActionDisconnect"));
    ActionStartLogging = new QAction(LoadResString(ViewerTexts::SStartLogging), this);
    ActionStartLogging->setObjectName(QStringLiteral("ActionStartLogging"));
    ActionStopLogging = new QAction(LoadResString(ViewerTexts::SStopLogging), this);
    ActionStopLogging->setObjectName(QStringLiteral("ActionStopLogging"));
    for (QAction *action : {ActionConnect, ActionDisconnect, ActionStartLogging, ActionStopLogging})
        action->setToolTip(action->text());
    connect(ActionConnect, &QAction::triggered, this, [this] { ActionConnectExecute(); });
    connect(ActionDisconnect, &QAction::triggered, this, [this] { ActionDisconnectExecute(); });
    connect(ActionStartLogging, &QAction::triggered, this, [this] { ActionStartLoggingExecute(); });
    connect(ActionStopLogging, &QAction::triggered, this, [this] { ActionStopLoggingExecute(); });
    // Picture buttons: the action's text is their hint, its state theirs.
    const std::pair<TVostXpButton *, QAction *> buttons[] = {
        {SpeedButtonConnect, ActionConnect},           {SpeedButtonConnectRowan, ActionConnect},
        {SpeedButtonDisconnect, ActionDisconnect},     {SpeedButtonDisconnectRowan, ActionDisconnect},
        {SpeedButtonStartLogging, ActionStartLogging}, {SpeedButtonStopLogging, ActionStopLogging}};
    // A click triggers the action, and the action's changed signal carries its enabled state back
    // to the button. The state is also copied once here, because the signal reports later changes
    // only. Connect and Disconnect each serve two buttons this way, one per gauge panel.
    for (auto [button, action] : buttons) {
        button->setToolTip(action->text());
        button->OnClick = [action](QObject *) { action->trigger(); };
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
        button->setEnabled(action->isEnabled());
    }
    // The argument says which gauge panel was used: 0 for the reading panel, 1 for the climate
    // panel.
    SpeedButtonChangeGauge->OnClick = [this](QObject *) { LabelReadingValueClick(0); };
    SpeedButtonChangeGaugeRowan->OnClick = [this](QObject *) { LabelReadingValueClick(1); };
    SpeedButtonBatchBack->OnClick = [this](QObject *) { SpeedButtonBatchBackClick(); };
    SpeedButtonBatchForward->OnClick = [this](QObject *) { SpeedButtonBatchForwardClick(); };
    SpeedButtonReOrder->OnClick = [this](QObject *) { SpeedButtonReOrderClick(); };
    // These widgets have no click handlers of their own; eventFilter turns their mouse, key and
    // focus events into actions of the viewer.
    for (QWidget *w : {static_cast<QWidget *>(LabelReadingValue), static_cast<QWidget *>(LabelReadingUnits),
                       static_cast<QWidget *>(LabelGaugeName), static_cast<QWidget *>(LabelGaugeNameRowan),
                       static_cast<QWidget *>(LabelBatchDescription), static_cast<QWidget *>(EditRenameHeader)})
        w->installEventFilter(this);
    TimerUpdateWindows = new QTimer(this);
    TimerUpdateWindows->setObjectName(QStringLiteral("TimerUpdateWindows"));
    // Four polls a second. The handler stops the timer while it works and starts it again at its
    // end.
    TimerUpdateWindows->setInterval(250);
    connect(TimerUpdateWindows, &QTimer::timeout, this, [this] { TimerUpdateWindowsTimer(); });
    TimerUpdateWindows->start();

    // The gauge choice and the logging interval: the program's dialogs (or
    // ones of the viewer's own when there are none).
    Dialogs.SelectGauge = [](QWidget *parent, int &selectedGaugeID, int requiredFlags) {
        // Destroyed on return when the viewer had to make its own dialog, and left empty when the
        // program's dialog is used.
        std::unique_ptr<TFormSelectGauge> own;
        TFormSelectGauge *dialog = FormSelectGauge();
        if (!dialog) {
            own = std::make_unique<TFormSelectGauge>(parent);
            dialog = own.get();
        }
        dialog->SelectedGaugeID = selectedGaugeID;
        dialog->RequiredFlags = std::uint8_t(requiredFlags);
        if (Prompts().ShowModal(*dialog) != QDialog::Accepted)
            return false;
        // Written back only after OK, so a cancelled choice leaves the caller's gauge as it was.
        selectedGaugeID = dialog->SelectedGaugeID;
        return true;
    };
    // The four values travel into the dialog and come back only when it is accepted. The caller
    // holds no lock on the gauge list meanwhile, as the dialog may stay open for long.
    Dialogs.SetInterval = [](QWidget *parent, TLoggingChoice &choice) {
        std::unique_ptr<TFormSetInterval> own;
        TFormSetInterval *dialog = FormSetInterval();
        if (!dialog) {
            own = std::make_unique<TFormSetInterval>(parent);
            dialog = own.get();
        }
        dialog->SetInterval(choice.Interval);
        dialog->SetIntervalType(choice.IntervalType);
        dialog->SetLimitReadings(choice.LimitReadings);
        dialog->SetLimitReadingCount(choice.LimitReadingCount);
        if (Prompts().ShowModal(*dialog) != QDialog::Accepted)
            return false;
        choice.Interval = dialog->Interval();
        choice.IntervalType = dialog->IntervalType();
        choice.LimitReadings = dialog->LimitReadings();
        choice.LimitReadingCount = dialog->LimitReadingCount();
        return true;
    };
    Dialogs.ReorderColumns = [](QWidget *parent, TBatchFile &file) {
        std::unique_ptr<TFormReorderColumns> own;
        TFormReorderColumns *dialog = FormReorderColumns();
        if (!dialog) {
            own = std::make_unique<TFormReorderColumns>(parent);
            dialog = own.get();
        }
        // The dialog works on its own copy, so moves made before a Cancel never reach the caller's
        // file.
        dialog->BatchFile->Assign(&file);
        dialog->FillReorderList();
        if (Prompts().ShowModal(*dialog) != QDialog::Accepted)
            return false;
        file.Assign(dialog->BatchFile.get());
        return true;
    };

    // Applied at the end, when the child widgets exist.
    ApplyUIFont(this);
    UpdateGaugePanel();
    UpdateColumnPanel();
}

// The order counts: the analysis tab must let go of the grid before it is deleted, as that tab is
// a child widget and is destroyed only after this body has run.
TFormViewBatch::~TFormViewBatch()
{
    // The grid lives in the analysis tab while shown there.
    FormAnalysis->SetMeasurements(nullptr, nullptr);
    delete FormViewMeasurements;
}

// ------------------------------------------------------------------ loading

void TFormViewBatch::SetBatchFiles(std::vector<std::unique_ptr<TFileItem>> files, bool climate,
                                   const QStringList &unreadable)
{
    using namespace ViewBatchImpl;
    // Laying the strip out again measures every caption: only when a
    // language change gave them other texts.
    const QStringList tabs{LoadResString(ViewerTexts::SHeaderTab), LoadResString(ViewerTexts::SImageTab),
                           LoadResString(ViewerTexts::SAnalysisTab), LoadResString(ViewerTexts::SReportsTab)};
    if (VostTabPreview->Tabs() != tabs)
        VostTabPreview->SetTabs(tabs);
    VostTabPreview->update();
    // An unfinished rename belongs to the previous file and must not be committed to the new one.
    EditRenameHeader->hide();
    // Without this the timer would go on showing readings of the gauge linked to the previous
    // file. UpdateGaugePanel finds the new link from the file's path.
    LinkedGaugeID = -1;
    ShowClimatePanel = climate;
    LastReadingCounter = 0;
    // The stored index is forced into the strip: with four tabs, 7 becomes 3 and -1 becomes 0.
    const int tab = std::clamp(SettingInt("BatchTab"), 0, int(VostTabPreview->Tabs().size()) - 1);
    if (VostTabPreview->TabIndex() != tab) {
        // The change handler is moved out while the index is set and then put back. Otherwise
        // restoring the stored tab would count as a user's change: it would dock a form before the
        // new batches are loaded and write the setting again.
        auto change = std::move(VostTabPreview->OnChange);
        VostTabPreview->SetTabIndex(tab);
        VostTabPreview->OnChange = std::move(change);
    }
    FError.clear();
    if (!unreadable.isEmpty()) {
        // A damaged file is an error, never an empty or partial batch.
        QStringList lines;
        // Each file is loaded once more only to learn why it failed: either the message of the
        // exception or, for a file that loads without batches, the text for an empty one.
        for (const QString &path : unreadable) {
            QString reason;
            try {
                TBatchFile probe;
                probe.LoadFromFile(path);
                if (probe.Batches->Count() == 0)
                    reason = LoadResString(SNoBatchItemAvailable);
            } catch (const std::exception &e) {
                reason = QString::fromUtf8(e.what());
            }
            // The second attempt can succeed, for instance when the file was only briefly locked.
            // There is then no reason to give, but the file is still reported.
            if (reason.isEmpty())
                reason = QStringLiteral("?");
            lines << FormatText(LoadResString(ViewerTexts::SBatchFileDamaged), {QFileInfo(path).fileName(), reason});
            qCWarning(lcApp) << "Batch file shown as damaged:" << path << reason;
        }
        ShowError(lines.join(QStringLiteral("\n\n")));
        // One unreadable file is enough to show the error alone; readable files handed over with
        // it are not loaded.
        return;
    }
    try {
        // An exception here leaves the previous BatchFile in place for a moment; ShowError then
        // replaces it with an empty one.
        LoadBatchFile(std::move(files));
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "Batches not shown:" << e.what();
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    RefreshAll();
}

// Puts the viewer into its error state. While FError is set, RefreshViews and SaveBatchFile return
// at once and ShowTab docks the error label. Only the next SetBatchFiles clears it.
void TFormViewBatch::ShowError(const QString &text)
{
    FError = text;
    // An empty file takes the place of the old one, so navigation, rename and reorder find nothing
    // to work on.
    BatchFile = std::make_shared<TBatchFile>();
    FFileCount = 0;
    LabelError->setText(text);
    OptionPage = 2;
    NotebookBatchOption->SetPageIndex(2);
    PanelGaugeRowan->hide();
    VostTabPreview->setEnabled(false);
    DockTabForm(LabelError);
}

QString TFormViewBatch::ErrorText() const
{
    return FError;
}

// Works on a local file and assigns BatchFile as the last step, so an exception on the way leaves
// the shown file unchanged. The steps build on one another: combine the files, calculate
// statistics, decide on read-only, then apply the analysis modes.
void TFormViewBatch::LoadBatchFile(std::vector<std::unique_ptr<TFileItem>> files)
{
    using namespace ViewBatchImpl;
    auto file = std::make_shared<TBatchFile>();
    {
        // The copies handed over are combined and then let go: the viewer
        // keeps one copy of the batches.
        TFileList list;
        for (auto &item : files)
            list.AddItem(std::move(item));
        // Only the emptied pointers are left in the vector; the items themselves have moved into
        // the list.
        files.clear();
        file->CombineFrom(std::move(list));
    }
    // Kept apart from the batches, since ShowTab needs to know whether several files were combined
    // even after the batches have been merged into one.
    FFileCount = file->FileCount;
    for (int b = 0; b < file->Batches->Count(); ++b)
        file->Batches->GetItem(b)->CalculateStatistics();
    const bool combine = SettingBool("Combine");
    const bool averaged = SettingBool("Averaged");
    const bool sspc = SettingBool("SSPC");
    // An analysis mode changes what the batches contain, so the result is marked as combined. That
    // mark blocks saving, renaming, reordering and the choice of a gauge, and keeps averages from
    // being written over the readings.
    file->Combined = file->Combined || combine || averaged || sspc;
    if (!file->Combined) {
        // A file a gauge is logging into while connected is shown read-only.
        TGaugeList &gauges = GaugeList();
        // Held until the end of this block, because the gauge found below belongs to the shared
        // list.
        std::lock_guard lock(gauges.LockObject());
        const QString data = gauges.DataFolder;
        if (!data.isEmpty() && file->FileName.startsWith(data)) {
            // Gauges store their batch file relative to the data folder, so the folder is cut off
            // before the search.
            const int index = gauges.IndexOfBatchFile(file->FileName.mid(data.size()));
            if (index >= 0) {
                const TGaugeItem *gauge = gauges.GetItem(index);
                auto *panel = dynamic_cast<IGaugePanelLink *>(gauge->CommsForm);
                file->Combined = gauge->LoggingEnabled && panel && panel->ConnectionStatus() == 1;
            }
        }
    }
    // Comes before averaging: with both modes on, the readings are averaged as one continuous
    // batch. With an empty list the step is skipped.
    if (combine && file->Batches->Count() > 0) {
        std::unique_ptr<TBatchItem> combined = file->Batches->Combine();
        file->Batches->Clear();
        file->Batches->AddItem(std::move(combined));
    }
    // Averaging takes precedence: when both settings are on, the SSPC branch does not run.
    if (averaged) {
        const int count = SettingInt("AveragedCount");
        for (int b = 0; b < file->Batches->Count(); ++b)
            file->Batches->GetItem(b)->AverageReadings(count, false, false);
    } else if (sspc) {
        const int perSpot = SettingInt("PerSpot");
        const int spotCount = SettingInt("SpotCount");
        // A single batch gets only the words for spot or group means; with several, the batch's
        // own description is put in as well, so the results can be told apart.
        const bool one = file->Batches->Count() == 1;
        auto described = [one](const TBatchItem &batch, const TResStringRec &what) {
            return one ? LoadResString(what)
                       : FormatText(LoadResString(ViewerTexts::SDescriptionOf), {batch.Description, LoadResString(what)});
        };
        // Each batch becomes two neighbours, its spot means and then its group means. The second
        // is averaged from the first, not from the readings: with PerSpot 3 and SpotCount 5, a
        // full group stands for 15 readings. Two batches therefore end up as four columns.
        auto pairs = std::make_unique<TBatchList>();
        for (int b = 0; b < file->Batches->Count(); ++b) {
            const TBatchItem &batch = *file->Batches->GetItem(b);
            TBatchItem *spots = pairs->Add();
            spots->Assign(&batch);
            spots->AverageReadings(perSpot, true, false);
            spots->Description = described(batch, ViewerTexts::SSpotMeans);
            TBatchItem *groups = pairs->Add();
            groups->Assign(spots);
            groups->AverageReadings(spotCount, false, true);
            groups->Description = described(batch, ViewerTexts::SGroupMeans);
        }
        // Swapped in only when the whole list is ready, as the loop still reads the original
        // batches.
        file->Batches->SwapItems(*pairs);
    }
    BatchFile = std::move(file);
}

// ------------------------------------------------------------------ views

void TFormViewBatch::RefreshAll()
{
    // The views come first: they set OptionPage, which the gauge panel uses, and force the current
    // column into range, which the column panel relies on.
    RefreshViews();
    UpdateGaugePanel();
    UpdateColumnPanel();
}

void TFormViewBatch::InvalidateViews()
{
    // Nothing is redrawn now. The next RefreshViews passes the mark to the tabs, so they take the
    // file again even when it is the same object.
    FStale = true;
}

void TFormViewBatch::RefreshViews()
{
    if (!FError.isEmpty())
        return;
    VostTabPreview->setEnabled(true);
    const TBatchList &batches = *BatchFile->Batches;
    const int count = batches.Count();
    // One uncombined batch in standard units can show a live reading, page 0. No batch, or a
    // single one that does not qualify, gives the empty page 2. Two or more give the navigation,
    // page 1, whether combined or not.
    if (!BatchFile->Combined && count == 1 && batches.GetItem(0)->HasStandardUnits())
        OptionPage = 0;
    else if (count < 2)
        OptionPage = 2;
    else
        OptionPage = 1;
    // The column may come from a longer file: column 5 of a file with three batches becomes 2. For
    // an empty file the upper bound is held at 0, as clamp needs it to be no less than the lower.
    FCurrentColumn = std::clamp(FCurrentColumn, 0, std::max(0, count - 1));
    const bool force = FStale;
    // Reset before the tabs are called, so a request made while they refresh is kept for the next
    // round.
    FStale = false;
    FormViewHeader->SetBatchFile(BatchFile, force);
    FormViewBatchImage->SetBatchFile(BatchFile, force);
    if (count <= ViewBatchImpl::MaxAnalysedBatches) {
        FormViewMeasurements->SetBatchFile(BatchFile, force);
        FormAnalysis->SetBatchFile(BatchFile);
    }
    if (OnReportBatchFile)
        OnReportBatchFile(BatchFile);
    ShowTab(true);
}

// Picks the form for the current tab and docks it. The argument says whether the report list is
// read again, which showEvent leaves out.
void TFormViewBatch::ShowTab(bool loadReports)
{
    if (!FError.isEmpty()) {
        DockTabForm(LabelError);
        return;
    }
    QWidget *form = nullptr;
    switch (VostTabPreview->TabIndex()) {
    case 0: form = FormViewHeader; break;
    // There is no single image to show when several files were combined, so the dock stays empty.
    // One file shown in an analysis mode keeps its image tab.
    case 1: form = BatchFile->Combined && FFileCount > 1 ? nullptr : FormViewBatchImage; break;
    case 2: form = BatchFile->Batches->Count() > ViewBatchImpl::MaxAnalysedBatches ? nullptr : FormAnalysis; break;
    case 3:
        form = FormViewReport;
        if (loadReports) {
            // The program's own report chooser is preferred. The plain list of file names is
            // filled only while the viewer's own page is the reports tab.
            if (OnLoadReportChoices) {
                OnLoadReportChoices();
            } else if (FormViewReport->layout() && ListReports->parentWidget() == FormViewReport) {
                // Cleared once before both folders are read, so the bar reports and the custom
                // ones end up in one list without repeats from an earlier visit.
                ListReports->clear();
                ViewBatchImpl::ListReportFiles(*ListReports, GetBarReportsFolder());
                ViewBatchImpl::ListReportFiles(*ListReports, GetCustomReportsFolder());
            }
        }
        break;
    default: break;
    }
    DockTabForm(form);
    // The option page depends on the tab as well: the batch navigation gives way on the reports
    // tab.
    UpdateGaugePanel();
}

// Swaps the visible form inside the dock; null leaves only the caption. The form taken out is
// hidden and stays a child of the dock, so nothing is destroyed here.
void TFormViewBatch::DockTabForm(QWidget *form)
{
    // Returns early only while the form still sits in the dock. One that was given another parent
    // in the meantime is docked again.
    if (form == FDocked && (!form || form->parentWidget() == PanelPreviewDock))
        return;
    auto *dock = static_cast<QVBoxLayout *>(PanelPreviewDock->layout());
    if (FDocked) {
        FDocked->hide();
        dock->removeWidget(FDocked);
    }
    FDocked = form;
    if (form) {
        // A docked form covers the dock's caption.
        form->setAutoFillBackground(true);
        // setParent hides a widget, so it is called only when needed, and show follows in either
        // case.
        if (form->parentWidget() != PanelPreviewDock)
            form->setParent(PanelPreviewDock);
        dock->addWidget(form);
        form->show();
    }
}

QWidget *TFormViewBatch::DockedTab() const
{
    return FDocked;
}

// Puts another form in the place of the reports tab, or the viewer's own page back when given
// null. The own page is found again as the parent of ListReports, so that list must stay inside
// it.
void TFormViewBatch::SetReportsTab(QWidget *form)
{
    if (!form)
        form = ListReports->parentWidget();
    if (form == FormViewReport)
        return;
    // The old form has to leave the dock before it is given back; FDocked would otherwise keep
    // pointing to a form that its owner may destroy.
    const bool docked = FDocked == FormViewReport;
    if (docked)
        DockTabForm(nullptr);
    FormViewReport->hide();
    // A form given back is no child of the viewer's any more: its owner
    // destroys it.
    if (FormViewReport != ListReports->parentWidget())
        FormViewReport->setParent(nullptr);
    FormViewReport = form;
    FormViewReport->hide();
    if (docked)
        DockTabForm(FormViewReport);
}

// Painting is held back while one form leaves and the next is docked, so the user sees a single
// change. The index is stored for the next SetBatchFiles.
void TFormViewBatch::VostTabPreviewChange()
{
    setUpdatesEnabled(false);
    ShowTab(true);
    Settings().GetSetting(QStringLiteral("BatchTab"))->SetAsInteger(VostTabPreview->TabIndex());
    setUpdatesEnabled(true);
}

void TFormViewBatch::resizeEvent(QResizeEvent *event)
{
    TPreviewForm::resizeEvent(event);
    FitReadingPanel();
}

// Gives the reading panel what the climate panel and the tab strip leave over, between 0 and 330.
// With no climate panel and a strip that needs 250, a window 700 wide leaves 450 and the panel
// gets 330; at 500 it gets 250, and at 200 nothing.
void TFormViewBatch::FitReadingPanel()
{
    using ViewBatchImpl::ReadingPanelWidth;
    // The tab band is made early in the constructor; a call before that has nothing to measure.
    if (!FTabBand)
        return;
    const int oneTab = VostTabPreview->OneTabWidth();
    if (FTabBand->MinWidth() != oneTab)
        FTabBand->SetMinWidth(oneTab);
    // The tab strip comes first: in a window too narrow for both, the
    // panel's captions end in "..." and what does not fit is cut.
    const int gauge = PanelGaugeRowan->isVisibleTo(this) ? PanelGaugeRowan->minimumWidth() : 0;
    const int room = width() - gauge - CoolBarMain->LeastWidth();
    const int fitted = std::clamp(room, 0, ReadingPanelWidth);
    // Returns when the width is already right. This is called on resizes, on gauge updates and for
    // new readings, so the strip must not be laid out again each time.
    if (PanelReading->minimumWidth() == fitted && PanelReading->maximumWidth() == fitted)
        return;
    PanelReading->setFixedWidth(fitted);
    // Laid out now, not at the next turn of the event loop: the strip is
    // drawn right after a resize.
    PanelViewBatchControl->layout()->activate();
}

// Covers a viewer that is shown before any batches were set: the strip is then still empty and is
// filled here. If the stored tab does not fit the strip, or none is selected, the index is
// corrected without running the change handler.
void TFormViewBatch::showEvent(QShowEvent *event)
{
    TPreviewForm::showEvent(event);
    const int count = int(VostTabPreview->Tabs().size());
    if (count == 0)
        VostTabPreview->SetTabs({LoadResString(ViewerTexts::SHeaderTab), LoadResString(ViewerTexts::SImageTab),
                                 LoadResString(ViewerTexts::SAnalysisTab), LoadResString(ViewerTexts::SReportsTab)});
    const int tabs = int(VostTabPreview->Tabs().size());
    if (ViewBatchImpl::SettingInt("BatchTab") >= tabs || VostTabPreview->TabIndex() < 0) {
        auto change = std::move(VostTabPreview->OnChange);
        VostTabPreview->SetTabIndex(std::clamp(ViewBatchImpl::SettingInt("BatchTab"), 0, tabs - 1));
        VostTabPreview->OnChange = std::move(change);
    }
    FitReadingPanel();
    // Showing the viewer again docks the current tab but does not read the report folders anew.
    ShowTab(false);
}

void TFormViewBatch::hideEvent(QHideEvent *event)
{
    TPreviewForm::hideEvent(event);
}

// Lets go of the docked form while the preview is hidden; showEvent docks the right one again
// through ShowTab.
void TFormViewBatch::PreviewHidden()
{
    DockTabForm(nullptr);
}

// The index is not checked here, as RefreshViews forces it into range: 9 in a file of four batches
// ends as 3. A column that is already current returns at once, so a grid that reports its column
// back does not start another refresh.
void TFormViewBatch::SetCurrentColumn(int index)
{
    if (index == FCurrentColumn)
        return;
    EditRenameHeader->hide();
    FCurrentColumn = index;
    RefreshAll();
}

// ------------------------------------------------------------ gauge panel

QString TFormViewBatch::RelativePath() const
{
    // The path below the data folder is the key that links a file to a gauge. With the folder
    // "C:/Data/", the file "C:/Data/Samples/Tank 1.tsb" gives "Samples/Tank 1.tsb". A file
    // elsewhere gives an empty string and can have no linked gauge.
    const QString data = GaugeList().DataFolder;
    const QString &name = BatchFile->FileName;
    if (data.isEmpty() || name.isEmpty() || !name.startsWith(data))
        return QString();
    return name.mid(data.size());
}

// Returns null both when no gauge has the linked id, as after the reset to -1, and when the gauge
// has no panel of this kind, so callers test the result before use.
IGaugePanelLink *TFormViewBatch::LinkedGaugePanel() const
{
    TGaugeList &gauges = GaugeList();
    std::lock_guard lock(gauges.LockObject());
    const TGaugeItem *gauge = gauges.FindByGaugeID(LinkedGaugeID);
    return gauge ? dynamic_cast<IGaugePanelLink *>(gauge->CommsForm) : nullptr;
}

// Works out from the file's path which gauge is linked, stores its id in LinkedGaugeID and fills
// both gauge panels. The timer and the actions rely on that id, so this must run after the file or
// a link has changed.
void TFormViewBatch::UpdateGaugePanel()
{
    // OptionPage itself is kept, so the navigation returns when the user leaves the reports tab.
    int page = OptionPage;
    if (OptionPage == 1 && VostTabPreview->TabIndex() == 3)
        page = 2;
    if (!FError.isEmpty())
        page = 2;
    NotebookBatchOption->SetPageIndex(page);
    const QString relative = RelativePath();
    TGaugeList &gauges = GaugeList();
    // A lock that can be released early is used because the calls at the end must run without it.
    std::unique_lock lock(gauges.LockObject());
    const int index = relative.isEmpty() ? -1 : gauges.IndexOfBatchFile(relative);
    const TGaugeItem *gauge = index >= 0 ? gauges.GetItem(index) : nullptr;
    if (ShowClimatePanel && FError.isEmpty()) {
        PanelGaugeRowan->show();
        if (!gauge) {
            LabelGaugeNameRowan->setText(LoadResString(ViewerTexts::SSelectRowanGauge));
        } else {
            LabelGaugeNameRowan->setText(gauge->Description);
            LinkedGaugeID = gauge->GaugeID;
        }
    } else {
        PanelGaugeRowan->hide();
    }
    if (OptionPage == 0) {
        if (!gauge) {
            LabelGaugeName->setText(LoadResString(ViewerTexts::SSelectLiveGauge));
            LabelReadingValue->clear();
            LabelReadingUnits->clear();
        } else {
            LinkedGaugeID = gauge->GaugeID;
            LabelGaugeName->setText(gauge->Description);
            // The gauge's last reading is shown only if it was taken for this file; otherwise a
            // value measured for another batch would appear here.
            if (gauge->LastReadingFile == relative) {
                // Copied while the lock is held, since the gauge may change as soon as it is
                // released.
                const int id = gauge->GaugeID;
                const TReadingTypeSet type = gauge->LastReadingType;
                const double value = gauge->LastReadingValue;
                lock.unlock();
                ShowReading(id, type, value);
            } else {
                LabelReadingValue->clear();
                LabelReadingUnits->clear();
            }
        }
    }
    // UpdateActions takes the same lock itself, so it has to be free by now. The branch that
    // showed a reading has released it already.
    if (lock.owns_lock())
        lock.unlock();
    UpdateActions();
    FitReadingPanel();
}

// Readings of a gauge that is no longer linked are dropped, as are readings when the file does not
// hold exactly one batch.
void TFormViewBatch::ShowReading(int gaugeID, TReadingTypeSet readingType, double value)
{
    if (gaugeID != LinkedGaugeID || BatchFile->Batches->Count() != 1)
        return;
    const TBatchItem &b = *BatchFile->FirstBatch();
    QString colour = QStringLiteral("black");
    // Out of range there is no number to compare, so the text is shown in black and the limits are
    // not tested.
    if (readingType.Contains(rtOverRange) || readingType.Contains(rtUnderRange)) {
        LabelReadingValue->setText(LoadResString(ViewerTexts::SOverRangeReading));
    } else {
        // The batch offset is taken off before the limits are tested, so what the user sees is
        // what is compared: 0.253 with an offset of 0.003 counts as 0.250. The comparison works at
        // the batch's resolution, so a difference too small to be displayed should not turn the
        // value red.
        const double v = value - b.Offset;
        LabelReadingValue->setText(b.FormatReading(v));
        if ((b.HighLimitApplied && b.CompareAtResolution(v, b.HighLimit) > 0) ||
            (b.LowLimitApplied && b.CompareAtResolution(v, b.LowLimit) < 0))
            colour = QStringLiteral("red");
    }
    LabelReadingUnits->setText(b.GetUnitsShort());
    // Value and unit share one colour, and black is set explicitly so that a red from the previous
    // reading does not stay.
    LabelReadingValue->setStyleSheet(QStringLiteral("color: ") + colour);
    LabelReadingUnits->setStyleSheet(QStringLiteral("color: ") + colour);
    // A longer reading may need more of a narrow panel.
    FitReadingPanel();
}

void TFormViewBatch::TimerUpdateWindowsTimer()
{
    using namespace ViewBatchImpl;
    // A guard against running twice at once, together with stopping the timer below.
    if (FInTimer)
        return;
    FInTimer = true;
    TimerUpdateWindows->stop();
    // Restarts the timer and lifts the guard when the method is left, also by an exception;
    // polling would otherwise stop for good.
    struct TAgain
    {
        TFormViewBatch *F;
        ~TAgain()
        {
            F->FInTimer = false;
            F->TimerUpdateWindows->start();
        }
    } again{this};
    const bool combine = SettingBool("Combine");
    const bool averaged = SettingBool("Averaged");
    const bool sspc = SettingBool("SSPC");
    // The banner follows the settings directly, so a switch changed elsewhere shows up within
    // about a quarter of a second. Several modes give several lines.
    PanelMode->setVisible(combine || averaged || sspc);
    QStringList lines;
    if (combine)
        lines << LoadResString(ViewerTexts::SModeCombined);
    if (averaged)
        lines << LoadResString(ViewerTexts::SModeAveraged);
    if (sspc)
        lines << LoadResString(ViewerTexts::SModeSSPC);
    LabelMode->setText(lines.join(QStringLiteral("\r\n")));
    if (IGaugePanelLink *panel = LinkedGaugePanel()) {
        if (TThreadGaugeComms *thread = panel->Thread()) {
            const TReadingRecord record = thread->GetLiveReading();
            // The tick tells a new reading from one already shown, so an unchanged reading is not
            // drawn again four times a second. SetBatchFiles resets the stored tick to 0, which
            // lets the gauge's current reading appear for a new file.
            if (record.Tick != LastReadingCounter) {
                LastReadingCounter = record.Tick;
                ShowReading(LinkedGaugeID, record.ReadingType, record.Value);
            }
        }
    }
    UpdateActions();
}

// Derives the four actions from the linked gauge, and the bound buttons follow them. It runs with
// each timer turn, so a gauge that connects or drops out by itself is noticed too.
void TFormViewBatch::UpdateActions()
{
    IGaugePanelLink *panel = LinkedGaugePanel();
    const bool connectable = panel && panel->GaugeConnectable();
    // Connect and Disconnect exclude each other: the first needs a panel without a thread, the
    // second one with a thread. Status 2 keeps Disconnect off even though a thread exists.
    ActionConnect->setEnabled(connectable && !panel->Thread());
    ActionDisconnect->setEnabled(connectable && panel->Thread() && panel->ConnectionStatus() != 2);
    bool logging = false;
    bool linked = false;
    bool exists = false;
    {
        // The three facts are copied under the lock and used after it. LinkedGaugePanel above has
        // taken and released the same lock by then.
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        if (const TGaugeItem *gauge = gauges.FindByGaugeID(LinkedGaugeID)) {
            exists = true;
            logging = gauge->LoggingEnabled;
            linked = !gauge->BatchFileName.isEmpty();
        }
    }
    const bool thread = panel && panel->Thread();
    // Logging can start or stop only while a thread is running. Stopping also asks for a linked
    // batch file, so a gauge marked as logging without one leaves both actions off.
    ActionStartLogging->setEnabled(exists && !logging && thread);
    ActionStopLogging->setEnabled(exists && linked && logging && thread);
}

// Lets the user choose the gauge for this file, stores the link and connects at once. The tag
// selects the button that is held down and the kind of gauge offered, climate for 1 and live
// readings for 0.
void TFormViewBatch::LabelReadingValueClick(int tag)
{
    TVostXpButton *button = tag == 1 ? SpeedButtonChangeGaugeRowan : SpeedButtonChangeGauge;
    button->SetDown(true);
    // Releases the button however the method ends, including the early returns below.
    struct TUp
    {
        TVostXpButton *B;
        ~TUp() { B->SetDown(false); }
    } up{button};
    int selected = LinkedGaugeID;
    const int flags = tag == 1 ? GaugeTypeFlags::Climate : GaugeTypeFlags::LiveReadings;
    // A combined view has no file of its own to link. Without the climate panel the file must also
    // hold exactly one batch.
    if (BatchFile->Combined || !(ShowClimatePanel || BatchFile->Batches->Count() == 1) || !Dialogs.SelectGauge)
        return;
    if (!Dialogs.SelectGauge(this, selected, flags))
        return;
    const QString relative = RelativePath();
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        // The file is taken from whichever gauge had it before the new one gets it, so it is
        // linked to one gauge at a time. If the dialog returns an id that no gauge has, the
        // present link is removed instead.
        if (TGaugeItem *gauge = gauges.FindByGaugeID(selected)) {
            gauges.UnlinkBatchFile(relative);
            gauge->BatchFileName = relative;
        } else if (TGaugeItem *previous = gauges.FindByGaugeID(LinkedGaugeID)) {
            previous->BatchFileName.clear();
            LinkedGaugeID = -1;
        }
    }
    // A failed save is reported, but the link stays in force in memory and the steps below go on.
    try {
        SaveGauges();
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "Gauges not saved:" << e.what();
        Prompts().Message(this, QString::fromUtf8(e.what()), windowTitle(), QMessageBox::Ok, TPromptKind::Error);
    }
    // Comes before the connection, because LinkedGaugeID still names the old gauge until this
    // finds the new one by the file's path.
    UpdateGaugePanel();
    Q_EMIT GaugeLinkChanged();
    ActionConnectExecute();
}

// A gauge that is already connected is only asked to change its mode. One without a thread is
// connected, provided it can be. In other states, such as a thread still on its way to a
// connection, nothing is started a second time.
void TFormViewBatch::ActionConnectExecute()
{
    IGaugePanelLink *panel = LinkedGaugePanel();
    if (!panel)
        return;
    if (panel->ConnectionStatus() == 1 && panel->Thread())
        panel->Thread()->SetRequestedMode(1);
    else if (!panel->Thread() && panel->GaugeConnectable())
        panel->ConnectGauge(1, true);
    UpdateActions();
}

void TFormViewBatch::ActionDisconnectExecute()
{
    // Without a running thread there is nothing to end, and only the actions are refreshed.
    if (IGaugePanelLink *panel = LinkedGaugePanel(); panel && panel->Thread())
        panel->DisconnectGauge(false);
    UpdateActions();
}

// Asks for the logging interval, stores it with the gauge, passes it to the running thread and
// saves the gauge list. The lock is taken twice, before and after the dialog, and is free while
// the dialog is open.
void TFormViewBatch::ActionStartLoggingExecute()
{
    // The state may have changed since the last timer turn, so it is worked out again before it is
    // trusted.
    UpdateActions();
    if (!ActionStartLogging->isEnabled() || !Dialogs.SetInterval)
        return;
    PanelGaugeRowan->setFocus();
    TLoggingChoice choice;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        const TGaugeItem *gauge = gauges.FindByGaugeID(LinkedGaugeID);
        if (!gauge)
            return;
        // A gauge without an interval yet offers 1 rather than 0.
        choice.Interval = std::max(1, int(gauge->Interval));
        choice.IntervalType = gauge->IntervalType;
        choice.LimitReadings = gauge->LimitReadings;
        choice.LimitReadingCount = gauge->LimitReadingCount;
    }
    if (!Dialogs.SetInterval(this, choice))
        return;
    std::int64_t interval = 0;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        // Looked up again, because the gauge may have been removed or another one linked while the
        // dialog was open.
        TGaugeItem *gauge = gauges.FindByGaugeID(LinkedGaugeID);
        if (!gauge)
            return;
        gauge->Interval = choice.Interval;
        gauge->IntervalType = std::uint8_t(choice.IntervalType);
        gauge->LimitReadings = choice.LimitReadings;
        gauge->LimitReadingCount = choice.LimitReadingCount;
        gauge->LoggingEnabled = true;
        // Converted while the gauge is locked; the thread receives the plain number after the lock
        // is released.
        interval = IntervalToMilliseconds(gauge->Interval, gauge->IntervalType);
    }
    // The thread may have ended meanwhile. The choice is then still stored with the gauge, and
    // only this hand-over is left out.
    if (IGaugePanelLink *panel = LinkedGaugePanel(); panel && panel->Thread()) {
        panel->Thread()->SetLoggingInterval(std::uint32_t(interval));
        panel->Thread()->SetLastLogTick(0);
    }
    try {
        SaveGauges();
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "Gauges not saved:" << e.what();
        Prompts().Message(this, QString::fromUtf8(e.what()), windowTitle(), QMessageBox::Ok, TPromptKind::Error);
    }
    UpdateActions();
}

// The mirror of starting: the mark is cleared on the gauge first, then the thread is given an
// interval of 0. The chosen interval stays stored and is offered again next time.
void TFormViewBatch::ActionStopLoggingExecute()
{
    UpdateActions();
    if (!ActionStopLogging->isEnabled())
        return;
    {
        TGaugeList &gauges = GaugeList();
        std::lock_guard lock(gauges.LockObject());
        if (TGaugeItem *gauge = gauges.FindByGaugeID(LinkedGaugeID))
            gauge->LoggingEnabled = false;
    }
    if (IGaugePanelLink *panel = LinkedGaugePanel(); panel && panel->Thread())
        panel->Thread()->SetLoggingInterval(0);
    try {
        SaveGauges();
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "Gauges not saved:" << e.what();
        Prompts().Message(this, QString::fromUtf8(e.what()), windowTitle(), QMessageBox::Ok, TPromptKind::Error);
    }
    UpdateActions();
}

// --------------------------------------------------------- batch navigation

void TFormViewBatch::UpdateColumnPanel()
{
    // Reads only BatchFile and the current column. The rename edit is left alone, so callers hide
    // it themselves where that is needed.
    const TBatchList &batches = *BatchFile->Batches;
    const int count = batches.Count();
    // The column counts from 0 inside and from 1 on screen: column 0 of 3 is shown as 1 and 3.
    LabelColumnNumber->setText(FormatText(LoadResString(ViewerTexts::SColumnOf), {FCurrentColumn + 1, count}));
    const TBatchItem *batch = FCurrentColumn < count ? batches.GetItem(FCurrentColumn) : nullptr;
    LabelBatchName->setText(batch ? batch->Name : QString());
    LabelBatchDescription->setText(batch ? batch->Description : QString());
    // Combined batches are a result of analysis and have no order in the file that could be
    // changed. Going back and forward still works on them.
    SpeedButtonReOrder->setEnabled(count >= 2 && !BatchFile->Combined);
    SpeedButtonBatchBack->setEnabled(FCurrentColumn > 0);
    SpeedButtonBatchForward->setEnabled(FCurrentColumn < count - 1);
}

// A rename in progress is dropped, not saved, when the user moves to another batch.
void TFormViewBatch::SpeedButtonBatchBackClick()
{
    EditRenameHeader->hide();
    if (FCurrentColumn > 0)
        SetCurrentColumn(FCurrentColumn - 1);
}

void TFormViewBatch::SpeedButtonBatchForwardClick()
{
    EditRenameHeader->hide();
    if (FCurrentColumn < BatchFile->Batches->Count() - 1)
        SetCurrentColumn(FCurrentColumn + 1);
}

// Starts the rename only where it could be saved: the file must not be combined, and it must hold
// at least two batches.
void TFormViewBatch::LabelBatchDescriptionClick()
{
    if (BatchFile->Combined || BatchFile->Batches->Count() < 2)
        return;
    // The label's present rectangle is used, so the edit appears exactly over the text it
    // replaces.
    EditRenameHeader->setGeometry(LabelBatchDescription->geometry());
    EditRenameHeader->setText(LabelBatchDescription->text());
    EditRenameHeader->show();
    EditRenameHeader->raise();
    EditRenameHeader->setFocus();
    EditRenameHeader->selectAll();
}

// Writes the typed description into a copy and saves that; the batch itself is changed only when
// the save succeeds.
void TFormViewBatch::EditRenameHeaderCommit()
{
    // An edit that is already hidden has been committed or cancelled, and must not be saved a
    // second time.
    if (EditRenameHeader->isHidden())
        return;
    // The text is read before hiding, because hiding takes the focus away and the filter then
    // handles a cancel.
    const QString text = EditRenameHeader->text();
    EditRenameHeader->hide();
    if (FCurrentColumn >= BatchFile->Batches->Count())
        return;
    // The tabs share BatchFile and see it as constant. WriteEdit also needs it unchanged as the
    // base of its merge, so the edit goes into a copy.
    auto mine = std::make_shared<TBatchFile>();
    mine->Assign(BatchFile.get());
    mine->Batches->GetItem(FCurrentColumn)->Description = text;
    WriteEdit(mine);
    // Shows the new description after a save, or the old one again when nothing was written.
    UpdateColumnPanel();
}

void TFormViewBatch::EditRenameHeaderCancel()
{
    EditRenameHeader->hide();
}

void TFormViewBatch::SpeedButtonReOrderClick()
{
    EditRenameHeader->hide();
    if (BatchFile->Combined || BatchFile->Batches->Count() < 2 || !Dialogs.ReorderColumns)
        return;
    auto mine = std::make_shared<TBatchFile>();
    mine->Assign(BatchFile.get());
    // The copy was changed by the dialog only if it was accepted; otherwise it is simply thrown
    // away.
    if (!Dialogs.ReorderColumns(this, *mine))
        return;
    WriteEdit(mine);
    UpdateColumnPanel();
}

void TFormViewBatch::SpeedButtonToggleViewClick()
{
    if (!Host())
        return;
    // The state is read back from the host, so icon and check mark follow what the host really
    // did. Checked means that the browse panels are hidden, and setting it here also overrides the
    // toggle that the click itself made.
    Host()->SetBrowsePanelsVisible(!Host()->BrowsePanelsVisible());
    const bool shown = Host()->BrowsePanelsVisible();
    ToolButtonToggleView->setChecked(!shown);
    ToolButtonToggleView->setIcon(QIcon(QPixmap::fromImage(ViewerGlyph(shown ? TViewerGlyph::ToggleShown : TViewerGlyph::ToggleHidden))));
}

// Makes labels act as buttons and gives the rename edit its keys. Events that are fully handled
// return true and go no further; the others pass on to the base class.
bool TFormViewBatch::eventFilter(QObject *watched, QEvent *event)
{
    // Maps a label to the button it belongs to. Null means that the widget is not part of a gauge
    // panel.
    auto buttonOf = [this](QObject *label) -> TVostXpButton * {
        if (label == LabelGaugeNameRowan)
            return SpeedButtonChangeGaugeRowan;
        if (label == LabelReadingValue || label == LabelReadingUnits || label == LabelGaugeName)
            return SpeedButtonChangeGauge;
        return nullptr;
    };
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
        // The labels and their button highlight as one.
        if (TVostXpButton *button = buttonOf(watched)) {
            if (event->type() == QEvent::Enter) {
                // The button is sent an enter event of its own with a point inside it, so it
                // lights up although the pointer is over the label.
                QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), button->mapToGlobal(QPointF(1, 1)));
                QApplication::sendEvent(button, &enter);
            } else {
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(button, &leave);
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == LabelBatchDescription) {
            LabelBatchDescriptionClick();
            return true;
        }
        if (buttonOf(watched)) {
            LabelReadingValueClick(watched == LabelGaugeNameRowan ? 1 : 0);
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (watched == EditRenameHeader) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The main and the keypad Enter both commit. Swallowing the key also keeps it from
            // reaching a default button.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                EditRenameHeaderCommit();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                EditRenameHeaderCancel();
                return true;
            }
        }
        break;
    case QEvent::FocusOut:
        // Leaving the edit in any other way than Enter gives up the rename.
        if (watched == EditRenameHeader)
            EditRenameHeaderCancel();
        break;
    default: break;
    }
    return TPreviewForm::eventFilter(watched, event);
}

// ------------------------------------------------------------------ saving

TThreadBatchSave &TFormViewBatch::Saver()
{
    // The host's saver is preferred, then the program's. Sharing one saver lets edits from
    // different windows go through the same place.
    if (TThreadBatchSave *saver = Host() ? Host()->BatchSaver() : nullptr)
        return *saver;
    if (TThreadBatchSave *saver = BatchSaver())
        return *saver;
    // Without the program's saver (a viewer on its own) the same steps run
    // through one of its own that is never started.
    if (!FOwnSaver)
        FOwnSaver = std::make_unique<TThreadBatchSave>();
    return *FOwnSaver;
}

// The entry for edits made in the tabs. A combined or empty file is refused, as is anything
// arriving while an error is shown, so analysis results cannot replace the readings on disk.
void TFormViewBatch::SaveBatchFile(QObject *, std::shared_ptr<const TBatchFile> edited)
{
    if (!edited || edited->Combined || edited->Batches->Count() == 0 || !FError.isEmpty())
        return;
    auto mine = std::make_shared<TBatchFile>();
    mine->Assign(edited.get());
    // The note and the custom tags belong to the file: every batch carries
    // the first batch's.
    const TBatchItem &first = *mine->FirstBatch();
    // Starts at 1, since batch 0 is the source. A single batch needs no copying.
    for (int b = 1; b < mine->Batches->Count(); ++b) {
        TBatchItem *batch = mine->Batches->GetItem(b);
        batch->Note = first.Note;
        batch->Tags.Assign(&first.Tags);
    }
    WriteEdit(mine);
}

// Saves an edit without losing changes that others made to the file since it was shown. The saver
// hands the newest contents to a callback, which either fills the file to write or refuses with a
// reason. After a refusal the user is asked and the loop tries again with the answer. Returns true
// only when the file was written and adopted.
bool TFormViewBatch::WriteEdit(std::shared_ptr<TBatchFile> mine)
{
    // Held for the whole save: this is the state in which the user began the edit, and the merge
    // compares both sides with it.
    const std::shared_ptr<const TBatchFile> base = BatchFile;
    const QString path = base->FileName;
    // Nothing written: every tab shows the file as the viewer has it again.
    auto notWritten = [this] {
        // The tabs may still show the rejected edit while BatchFile is the same object, so they
        // are forced to load it again.
        FStale = true;
        RefreshViews();
        UpdateGaugePanel();
        return false;
    };
    if (path.isEmpty())
        return notWritten();
    const QString shortName = QFileInfo(path).fileName();
    // The answers live outside the loop and are not asked for twice. A file can be gone at the
    // first attempt and clash at the next, and each of these has its own question.
    TMergePreference preference = TMergePreference::None;
    bool writeOverGone = false;
    bool writeOverUnreadable = false;
    for (;;) {
        enum class TStop { None, Gone, Unreadable, Clash } stop = TStop::None;
        QString reason;
        QList<TMergeClash> clashes;
        std::shared_ptr<TBatchFile> theirs;
        auto out = std::make_shared<TBatchFile>();
        bool written = false;
        try {
            // No contents means that the file is gone, if the problem text is empty, or could not
            // be read. Either way nothing is written until the user has agreed to that very case;
            // consent for a missing file does not cover an unreadable one.
            written = Saver().SaveEdit(path, *out, [&](const TBatchFile *newest, const QString &problem, TBatchFile &to) {
                if (!newest) {
                    if (problem.isEmpty() ? !writeOverGone : !writeOverUnreadable) {
                        stop = problem.isEmpty() ? TStop::Gone : TStop::Unreadable;
                        reason = problem;
                        return false;
                    }
                    to.Assign(mine.get());
                    return true;
                }
                to.Assign(mine.get());
                // Nothing reached the file since it was shown: the edit as it is.
                if (SameBatchLists(*newest->Batches, *base->Batches))
                    return true;
                // Merges into a separate list, so a clash leaves the copy prepared above alone. A
                // clash that the preference settles lets the merge succeed on the next round.
                TBatchList merged;
                if (!MergeBatchLists(*base->Batches, *mine->Batches, *newest->Batches, preference, merged, clashes)) {
                    stop = TStop::Clash;
                    // Kept so that Cancel can show the file as it now is on disk, without reading
                    // it again.
                    theirs = std::make_shared<TBatchFile>();
                    theirs->Assign(newest);
                    return false;
                }
                to.Batches->SwapItems(merged);
                return true;
            });
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "Batch file not saved:" << path << e.what();
            Prompts().Message(this, FormatText(LoadResString(ViewerTexts::SSaveFailed), {shortName, QString::fromUtf8(e.what())}),
                              windowTitle(), QMessageBox::Ok, TPromptKind::Error);
            return notWritten();
        }
        // The saved contents become the viewer's file. Path and counts are set here, so the result
        // counts as one ordinary file that can be edited further.
        if (written) {
            out->FileName = path;
            out->Combined = false;
            out->FileCount = 1;
            Adopt(out);
            return true;
        }
        // Questions are asked only here, after SaveEdit has returned, so the saver is not held up
        // while a message is open.
        switch (stop) {
        case TStop::Gone:
            if (Prompts().Message(this, FormatText(LoadResString(ViewerTexts::SFileGone), {shortName}), windowTitle(),
                                  QMessageBox::Yes | QMessageBox::No, TPromptKind::Warning) != QMessageBox::Yes)
                return notWritten();
            writeOverGone = true;
            break;
        case TStop::Unreadable:
            if (Prompts().Message(this, FormatText(LoadResString(ViewerTexts::SUnreadableOnDisk), {shortName, reason}),
                                  windowTitle(), QMessageBox::Yes | QMessageBox::No,
                                  TPromptKind::Warning) != QMessageBox::Yes)
                return notWritten();
            writeOverUnreadable = true;
            break;
        case TStop::Clash: {
            const QMessageBox::StandardButton answer = Prompts().Message(
                this, FormatText(LoadResString(ViewerTexts::SChangedElsewhere), {shortName, ViewBatchImpl::ClashText(clashes, *base->Batches)}),
                windowTitle(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, TPromptKind::Question);
            // Yes keeps the user's values where both sides changed the same thing and No keeps
            // those on disk. The choice is passed to the merge, which runs again on the contents
            // as they are by then.
            if (answer == QMessageBox::Yes) {
                preference = TMergePreference::Mine;
            } else if (answer == QMessageBox::No) {
                preference = TMergePreference::Theirs;
            } else {
                // The file as it is now is shown; the edit is given up.
                if (theirs)
                    BatchFile = theirs;
                return notWritten();
            }
            break;
        }
        // The saver wrote nothing, yet the callback gave no reason. Leaving here keeps the loop
        // from running forever.
        case TStop::None: return notWritten();
        }
    }
}

// The new file is in place before the signal goes out, so a listener that asks the viewer sees the
// saved state. The tabs follow, and they now hold the same object that the next edit uses as its
// base.
void TFormViewBatch::Adopt(std::shared_ptr<const TBatchFile> saved)
{
    BatchFile = std::move(saved);
    Q_EMIT BatchFileSaved(*BatchFile);
    RefreshViews();
    UpdateGaugePanel();
}
