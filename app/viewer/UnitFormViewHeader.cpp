/*
 * Shows the header data of one batch of a held file and turns edits into a changed copy of that
 * file. SetBatchFile takes a shared constant file, and ShowBatch fills the controls from it. When
 * a control loses the focus, the event filter calls EditBatchExit, which reads the controls back
 * and lets Change apply them to a copy; the copy is held and reported only if its batches differ.
 * The rows of custom tags follow the first batch's tags by position. FShowing keeps the filling of
 * controls from passing for an edit, and a combined file can be looked at but not edited.
 */
#include "app/viewer/UnitFormViewHeader.h"

#include "app/shell/UnitPrompts.h"
#include "app/shell/UnitStorageFolders.h"
#include "app/viewer/UnitMeasurementLines.h"
#include "app/viewer/UnitViewerTexts.h"
#include "controls/UnitUIHelpers.h"
#include "controls/misc/chdXPPanel.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/text/UnitCommaText.h"
#include "core/text/UnitConversion.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "core/settings/UnitSettings.h"
#include "core/batch/UnitBatchMerge.h"
#include "platform/UnitFormat.h"
#include "reports/charts/UnitAnalysisHost.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace ViewHeaderImpl {

// ResolutionText passes a single character to FormatFixed, so only the first of the locale's
// separator text is used; an empty text gives a full stop.
QChar DecimalPoint()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

// A typed number in the user's notation; anything else counts as 0.
double NumberOf(const QString &text)
{
    double value = 0;
    return TryStrToFloatLocale(text, value) ? value : 0.0;
}

QLineEdit *ReadOnlyEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    return edit;
}

// The delete picture of a tag row: a small red cross.
QIcon DeleteIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xC0, 0x00, 0x00), 2.2));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    return QIcon(pixmap);
}

// The style builds its standard palette afresh each time it is asked: the
// caller asks once for all its fields. A field already showing the colour is
// left alone, sparing it and its children a palette change.
void SetBackground(QWidget *control, const QPalette &standard, bool editable)
{
    // The colour goes into the control's own Base role, which is what a text field paints its
    // background with: Base while it can be edited, the grey of a button while it cannot.
    const QColor wanted = standard.color(editable ? QPalette::Base : QPalette::Button);
    QPalette pal = control->palette();
    // Matching by chance is not enough: the brush must also be set in the palette, so a field that
    // shows the colour only by default still gets one of its own.
    if (pal.isBrushSet(QPalette::Active, QPalette::Base) && pal.color(QPalette::Base) == wanted)
        return;
    pal.setColor(QPalette::Base, wanted);
    control->setPalette(pal);
}

// "0", "0.0" ... "0.00000" with the user's decimal separator.
QString ResolutionText(int decimals)
{
    return FormatFixed(0.0, decimals, DecimalPoint());
}

// Pixels from the top of one tag row to the top of the next; PlaceTagRows derives all row
// positions from it.
constexpr int TagPitch = 32;

} // namespace ViewHeaderImpl

// Builds all the fixed controls once; only the tag rows come and go later. FHeld starts as an
// empty file and SetBatchFile replaces a null one, so the other methods use it without a null
// check. An empty file still has no batches, which they do have to check.
TFormViewHeader::TFormViewHeader(QWidget *parent) : QWidget(parent), FHeld(std::make_shared<TBatchFile>())
{
    using namespace ViewHeaderImpl;
    setObjectName(QStringLiteral("FormViewHeader"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    ScrollBoxHeader = new QScrollArea(this);
    ScrollBoxHeader->setObjectName(QStringLiteral("ScrollBoxHeader"));
    ScrollBoxHeader->setFrameShape(QFrame::NoFrame);
    ScrollBoxHeader->setWidgetResizable(true);
    // The viewport also changes its width when a vertical scroll bar comes or goes, with no resize
    // of the form itself, so its resizes are watched too.
    ScrollBoxHeader->viewport()->installEventFilter(this);
    outer->addWidget(ScrollBoxHeader);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("HeaderContent"));
    auto *sides = new QHBoxLayout(content);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setSpacing(0);

    // Left: identity, dates, probe and gauge.
    PanelHeader1 = new TchdXPPanel(content);
    PanelHeader1->setObjectName(QStringLiteral("PanelHeader1"));
    auto *left = new QVBoxLayout(PanelHeader1);
    auto *ids = new QGridLayout;
    int row = 0;
    // The row counter is taken by reference, so each grid fills downwards in the order of the
    // calls. The label is returned because ShowBatch rewrites the captions that carry a unit.
    auto addRow = [](QGridLayout *grid, int &r, const TResStringRec &caption, QWidget *control) {
        auto *label = new QLabel(LoadResString(caption), control->parentWidget());
        label->setBuddy(control);
        grid->addWidget(label, r, 0);
        grid->addWidget(control, r, 1);
        ++r;
        return label;
    };
    EditFileLocation = ReadOnlyEdit(PanelHeader1, "EditFileLocation");
    EditBatchID = ReadOnlyEdit(PanelHeader1, "EditBatchID");
    EditReadings = ReadOnlyEdit(PanelHeader1, "EditReadings");
    EditDateCreated = ReadOnlyEdit(PanelHeader1, "EditDateCreated");
    EditBatchType = ReadOnlyEdit(PanelHeader1, "EditBatchType");
    DateTimePickerUpdated = new QDateTimeEdit(PanelHeader1);
    DateTimePickerUpdated->setObjectName(QStringLiteral("DateTimePickerUpdated"));
    DateTimePickerUpdated->setCalendarPopup(true);
    // The date follows the user's locale, the time is fixed at 24 hours with seconds.
    DateTimePickerUpdated->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm:ss"));
    addRow(ids, row, ViewerTexts::SFileLocation, EditFileLocation);
    addRow(ids, row, ViewerTexts::SBatchID, EditBatchID);
    addRow(ids, row, ViewerTexts::SReadings, EditReadings);
    addRow(ids, row, ViewerTexts::SDateCreated, EditDateCreated);
    addRow(ids, row, ViewerTexts::SBatchType, EditBatchType);
    addRow(ids, row, ViewerTexts::SDateUpdated, DateTimePickerUpdated);
    left->addLayout(ids);
    PanelSubHeader = new QWidget(PanelHeader1);
    PanelSubHeader->setObjectName(QStringLiteral("PanelSubHeader"));
    auto *sub = new QGridLayout(PanelSubHeader);
    sub->setContentsMargins(0, 0, 0, 0);
    row = 0;
    EditProbeSerial = ReadOnlyEdit(PanelSubHeader, "EditProbeSerial");
    EditProbeType = ReadOnlyEdit(PanelSubHeader, "EditProbeType");
    EditProbeSubTypes = ReadOnlyEdit(PanelSubHeader, "EditProbeSubTypes");
    EditGaugeType = ReadOnlyEdit(PanelSubHeader, "EditGaugeType");
    EditMeasureType = ReadOnlyEdit(PanelSubHeader, "EditMeasureType");
    EditCalibrationMethod = ReadOnlyEdit(PanelSubHeader, "EditCalibrationMethod");
    addRow(sub, row, ViewerTexts::SProbeSerial, EditProbeSerial);
    addRow(sub, row, ViewerTexts::SProbeType, EditProbeType);
    addRow(sub, row, ViewerTexts::SProbeSubTypes, EditProbeSubTypes);
    addRow(sub, row, ViewerTexts::SGaugeType, EditGaugeType);
    addRow(sub, row, ViewerTexts::SGaugeMeasureType, EditMeasureType);
    addRow(sub, row, ViewerTexts::SCalibrationMethod, EditCalibrationMethod);
    left->addWidget(PanelSubHeader);
    left->addStretch(1);
    // Both parts of the left panel align their edits.
    int labels = 0;
    // The two grids are laid out independently, so the widest label sets the first column of both.
    // The search is recursive and takes in the labels of PanelSubHeader: with widths of 70 and 95
    // both columns become at least 95. It has to come after the last addRow of the left panel.
    for (QLabel *label : PanelHeader1->findChildren<QLabel *>())
        labels = std::max(labels, label->sizeHint().width());
    ids->setColumnMinimumWidth(0, labels);
    sub->setColumnMinimumWidth(0, labels);
    sides->addWidget(PanelHeader1, 0, Qt::AlignTop);

    // Right: units, resolution, note, offset and limits, then the tags.
    PanelHeader2 = new TchdXPPanel(content);
    PanelHeader2->setObjectName(QStringLiteral("PanelHeader2"));
    auto *right = new QVBoxLayout(PanelHeader2);
    auto *values = new QGridLayout;
    row = 0;
    ComboBoxUnits = new QComboBox(PanelHeader2);
    ComboBoxUnits->setObjectName(QStringLiteral("ComboBoxUnits"));
    ComboBoxResolution = new QComboBox(PanelHeader2);
    ComboBoxResolution->setObjectName(QStringLiteral("ComboBoxResolution"));
    MemoNote = new QPlainTextEdit(PanelHeader2);
    MemoNote->setObjectName(QStringLiteral("MemoNote"));
    MemoNote->setFixedHeight(60);
    // Tab leaves the note instead of typing a tab character, and leaving is what stores the note.
    MemoNote->setTabChangesFocus(true);
    EditOffset = new QLineEdit(PanelHeader2);
    EditOffset->setObjectName(QStringLiteral("EditOffset"));
    CheckBoxHighLimitApplied = new QCheckBox(PanelHeader2);
    CheckBoxHighLimitApplied->setObjectName(QStringLiteral("CheckBoxHighLimitApplied"));
    EditHighLimit = new QLineEdit(PanelHeader2);
    EditHighLimit->setObjectName(QStringLiteral("EditHighLimit"));
    CheckBoxNominalApplied = new QCheckBox(PanelHeader2);
    CheckBoxNominalApplied->setObjectName(QStringLiteral("CheckBoxNominalApplied"));
    EditNominal = new QLineEdit(PanelHeader2);
    EditNominal->setObjectName(QStringLiteral("EditNominal"));
    CheckBoxLowLimitApplied = new QCheckBox(PanelHeader2);
    CheckBoxLowLimitApplied->setObjectName(QStringLiteral("CheckBoxLowLimitApplied"));
    EditLowLimit = new QLineEdit(PanelHeader2);
    EditLowLimit->setObjectName(QStringLiteral("EditLowLimit"));
    addRow(values, row, ViewerTexts::SUnits, ComboBoxUnits);
    addRow(values, row, ViewerTexts::SResolution, ComboBoxResolution);
    addRow(values, row, ViewerTexts::SNote, MemoNote);
    LabelOffset = addRow(values, row, ViewerTexts::SOffsetCaption, EditOffset);
    addRow(values, row, ViewerTexts::SHighLimitApplied, CheckBoxHighLimitApplied);
    LabelHighLimit = addRow(values, row, ViewerTexts::SHighLimitCaption, EditHighLimit);
    addRow(values, row, ViewerTexts::SNominalApplied, CheckBoxNominalApplied);
    LabelNominal = addRow(values, row, ViewerTexts::SNominalCaption, EditNominal);
    addRow(values, row, ViewerTexts::SLowLimitApplied, CheckBoxLowLimitApplied);
    LabelLowLimit = addRow(values, row, ViewerTexts::SLowLimitCaption, EditLowLimit);
    right->addLayout(values);
    LabelGaugeOffset = new QLabel(PanelHeader2);
    LabelGaugeOffset->setObjectName(QStringLiteral("LabelGaugeOffset"));
    LabelGaugeHighLimit = new QLabel(PanelHeader2);
    LabelGaugeHighLimit->setObjectName(QStringLiteral("LabelGaugeHighLimit"));
    LabelGaugeLowLimit = new QLabel(PanelHeader2);
    LabelGaugeLowLimit->setObjectName(QStringLiteral("LabelGaugeLowLimit"));
    for (QLabel *label : {LabelGaugeOffset, LabelGaugeHighLimit, LabelGaugeLowLimit})
        right->addWidget(label);
    BevelTags = new QFrame(PanelHeader2);
    BevelTags->setObjectName(QStringLiteral("BevelTags"));
    BevelTags->setFrameShape(QFrame::HLine);
    BevelTags->setFrameShadow(QFrame::Sunken);
    right->addWidget(BevelTags);
    PanelTags = new QWidget(PanelHeader2);
    PanelTags->setObjectName(QStringLiteral("PanelTags"));
    right->addWidget(PanelTags);
    right->addStretch(1);
    sides->addWidget(PanelHeader2, 0, Qt::AlignTop);
    sides->addStretch(1);
    // The scroll area takes ownership of the content, which was made without a parent.
    ScrollBoxHeader->setWidget(content);
    // This button, the rename edit and the tag rows are in no layout: PlaceTagRows positions them
    // by hand.
    SpeedButtonAddCustomTag = new QToolButton(PanelTags);
    SpeedButtonAddCustomTag->setObjectName(QStringLiteral("SpeedButtonAddCustomTag"));
    SpeedButtonAddCustomTag->setText(LoadResString(ViewerTexts::SAddCustomTag));
    SpeedButtonAddCustomTag->setAutoRaise(true);
    connect(SpeedButtonAddCustomTag, &QToolButton::clicked, this, [this] { SpeedButtonAddCustomTagClick(); });
    // One edit serves the renaming of every tag. It stays hidden until StartRenameTag lays it over
    // the label of the row concerned.
    EditRenameTag = new QLineEdit(PanelTags);
    EditRenameTag->setObjectName(QStringLiteral("EditRenameTag"));
    EditRenameTag->setFrame(false);
    EditRenameTag->hide();
    EditRenameTag->installEventFilter(this);

    ActionSetCurrentDateAndTime = new QAction(LoadResString(ViewerTexts::SCurrentDateTime), this);
    ActionSetCurrentDateAndTime->setObjectName(QStringLiteral("ActionSetCurrentDateAndTime"));
    connect(ActionSetCurrentDateAndTime, &QAction::triggered, this, [this] { ActionSetCurrentDateAndTimeExecute(); });
    DateTimePickerUpdated->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu lives only as long as this call. The action belongs to the form and outlives it,
    // since a menu does not own an action added to it.
    connect(DateTimePickerUpdated, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(ActionSetCurrentDateAndTime);
        menu.exec(DateTimePickerUpdated->mapToGlobal(at));
    });

    for (QWidget *control : std::initializer_list<QWidget *>{
             DateTimePickerUpdated, ComboBoxUnits, ComboBoxResolution, MemoNote, EditOffset, CheckBoxHighLimitApplied,
             EditHighLimit, CheckBoxNominalApplied, EditNominal, CheckBoxLowLimitApplied, EditLowLimit})
        WatchExit(control);
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so
    // ShowBatch does not set it off. A choice is stored at once, without waiting for the focus to
    // leave.
    connect(ComboBoxUnits, &QComboBox::activated, this, [this] { EditBatchExit(); });
    connect(ComboBoxResolution, &QComboBox::activated, this, [this] { EditBatchExit(); });

    ApplyUIFont(this);
    SetControlEditable();
}

TFormViewHeader::~TFormViewHeader() = default;

// Sends a control's events through eventFilter, where the loss of focus stores the edits. A
// control that is not registered here is stored only when another one triggers EditBatchExit.
// ShowUnits does the same for the line edit it creates later.
void TFormViewHeader::WatchExit(QWidget *control)
{
    control->installEventFilter(this);
    // A combo box's own line edit takes the focus when it is editable.
    if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
}

// Without a host the first batch is the one shown.
int TFormViewHeader::ViewerColumn() const
{
    return Host ? Host->CurrentColumn() : 0;
}

// The batch on show, or null when the file has none. A column beyond the end gives the last batch:
// column 5 of a file with 3 batches gives batch 2. The column is the one remembered by
// SetBatchFile, not the host's present one, so a late edit still goes to the batch whose values
// are in the controls.
const TBatchItem *TFormViewHeader::Current() const
{
    const int count = FHeld->Batches->Count();
    if (count == 0)
        return nullptr;
    return FHeld->Batches->GetItem(std::clamp(FHeldColumn, 0, count - 1));
}

// The same choice in the copy that Change is editing; it must follow the same rule as the method
// above, or edits would land in another batch than the one shown.
TBatchItem *TFormViewHeader::Current(TBatchFile &file) const
{
    const int count = file.Batches->Count();
    if (count == 0)
        return nullptr;
    return file.Batches->GetItem(std::clamp(FHeldColumn, 0, count - 1));
}

// Takes a file to show, a null one counting as empty. Unless forced or marked stale, an equal file
// with the same column changes nothing, and the file held before stays. A new column alone is
// reason enough to redraw, since another batch is then shown.
void TFormViewHeader::SetBatchFile(std::shared_ptr<const TBatchFile> file, bool force)
{
    if (!file)
        file = std::make_shared<TBatchFile>();
    if (!force && !FStale && !FHeld->Differs(*file) && ViewerColumn() == FHeldColumn)
        return;
    FStale = false;
    FHeld = std::move(file);
    // The column is set before the two calls below, because both find their batch through Current.
    FHeldColumn = ViewerColumn();
    SetControlEditable();
    ShowBatch();
}

// Redraws nothing by itself: the mark makes the next SetBatchFile refill the controls even when
// file and column are the same.
void TFormViewHeader::InvalidateBatchFile()
{
    FStale = true;
}

void TFormViewHeader::SetControlEditable()
{
    using namespace ViewHeaderImpl;
    const bool editable = !FHeld->Combined;
    const TBatchItem *b = Current();
    // The offset is locked in more cases than the limits: for batch types 8 and 12, and when there
    // is no batch at all.
    const bool offset = editable && b && b->BatchType != 8 && b->BatchType != 12;
    const QPalette standard = style()->standardPalette();
    for (QLineEdit *edit : {EditHighLimit, EditNominal, EditLowLimit}) {
        edit->setReadOnly(!editable);
        SetBackground(edit, standard, editable);
    }
    EditOffset->setReadOnly(!offset);
    SetBackground(EditOffset, standard, offset);
    MemoNote->setReadOnly(!editable);
    SetBackground(MemoNote, standard, editable);
    // These are disabled rather than made read-only, as combo boxes, check boxes and buttons have
    // no read-only state.
    for (QWidget *control : std::initializer_list<QWidget *>{ComboBoxUnits, ComboBoxResolution, DateTimePickerUpdated,
                                                              CheckBoxHighLimitApplied, CheckBoxNominalApplied,
                                                              CheckBoxLowLimitApplied, SpeedButtonAddCustomTag})
        control->setEnabled(editable);
    // These fields are read-only from their creation, so they keep the read-only background
    // whatever the file.
    for (QLineEdit *edit : {EditFileLocation, EditBatchID, EditReadings, EditDateCreated, EditBatchType, EditProbeSerial,
                            EditProbeType, EditProbeSubTypes, EditGaugeType, EditMeasureType, EditCalibrationMethod})
        SetBackground(edit, standard, false);
    for (const TTagRow &tagRow : FTagRows) {
        tagRow.Edit->setReadOnly(!editable);
        SetBackground(tagRow.Edit, standard, editable);
        tagRow.Delete->setEnabled(editable);
    }
}

// The units box works in two ways. Standard units give a fixed list of those compatible with the
// batch's; other units give an editable box with suggestions and free text. FUnitCodes runs
// parallel to the fixed list and is empty in the second case, and EditBatchExit relies on it to
// turn the chosen index into a unit.
void TFormViewHeader::ShowUnits(const TBatchItem &b)
{
    ComboBoxUnits->blockSignals(true);
    if (b.HasStandardUnits()) {
        if (ComboBoxUnits->isEditable())
            ComboBoxUnits->setEditable(false);
        QStringList texts;
        std::vector<int> codes;
        // The position in the list is not the unit's code. If only 0, 1 and 4 were compatible, the
        // list would have three items, FUnitCodes would hold 0, 1, 4, and choosing item 2 would
        // mean unit 4.
        for (int unit = 0; unit <= 8; ++unit) {
            if (!UnitsCompatible(unit, b.BatchUnits))
                continue;
            texts << QStringLiteral("%1 (%2)").arg(UnitLongName(unit), UnitShortName(unit));
            codes.push_back(unit);
        }
        // The list is made again only when it changes (another kind of
        // units, another language); the next batch of the same kind only
        // picks its own.
        bool same = codes == FUnitCodes && ComboBoxUnits->count() == texts.size();
        for (int i = 0; same && i < texts.size(); ++i)
            same = ComboBoxUnits->itemText(i) == texts[i];
        if (!same) {
            ComboBoxUnits->clear();
            ComboBoxUnits->addItems(texts);
            FUnitCodes = codes;
        }
        const auto shown = std::find(codes.begin(), codes.end(), int(b.BatchUnits));
        // Not among them: the first, as a list made anew shows.
        if (shown != codes.end())
            ComboBoxUnits->setCurrentIndex(int(shown - codes.begin()));
        else
            ComboBoxUnits->setCurrentIndex(codes.empty() ? -1 : 0);
    } else {
        if (!ComboBoxUnits->isEditable()) {
            ComboBoxUnits->setEditable(true);
            // Making the box editable creates a new line edit, and making it fixed again deletes
            // it. The filter must therefore be installed each time, or leaving the typed text
            // would store nothing.
            ComboBoxUnits->lineEdit()->installEventFilter(this);
        }
        // Without codes the next batch with standard units finds a difference and makes its list
        // again, instead of keeping these suggestions.
        FUnitCodes.clear();
        // Types 0 and 1 take their suggestions from the user's setting, the other types from a
        // list of their own.
        const QStringList items =
            b.BatchType == 0 || b.BatchType == 1
                ? CommaTextToList(Settings().GetSetting(QStringLiteral("MiscBatchUnits"))->GetAsString())
                : CommaTextToList(MiscUnitsList(b.BatchType, true));
        QStringList current;
        for (int i = 0; i < ComboBoxUnits->count(); ++i)
            current << ComboBoxUnits->itemText(i);
        if (current != items) {
            ComboBoxUnits->clear();
            ComboBoxUnits->addItems(items);
        }
        // Refilling the list puts its first item into the edit, so the batch's own caption is
        // written after it. A text that is already right is left alone, which spares the cursor
        // position.
        if (ComboBoxUnits->currentText() != b.GetUnitsCaption())
            ComboBoxUnits->setEditText(b.GetUnitsCaption());
    }
    ComboBoxUnits->blockSignals(false);
}

// Fills the controls from the held file. Most values come from the batch of the current column,
// while the note, update date, gauge type and tags belong to the first batch and are the same for
// every column.
void TFormViewHeader::ShowBatch()
{
    using namespace ViewHeaderImpl;
    FShowing = true;
    // Clears the flag on every way out, including the early return for a file without batches. A
    // flag left set would make EditBatchExit ignore all later edits.
    struct TDone
    {
        bool &Flag;
        ~TDone() { Flag = false; }
    } done{FShowing};
    // Comes before the check for a batch, so that an empty file also loses the tag rows of the one
    // before.
    BuildTagRows();
    const TBatchItem *b = Current();
    if (!b)
        return;
    const TBatchItem &f = *FHeld->FirstBatch();
    const bool combined = FHeld->Combined;
    ShowUnits(*b);

    ComboBoxResolution->blockSignals(true);
    // The index is the number of decimals, so item 2 reads 0.00 in a locale with a full stop, and
    // EditBatchExit stores the index as it is. The six items are added once; a resolution outside
    // 0 to 5 shows as the nearer end, 7 as five decimals.
    if (ComboBoxResolution->count() != 6) {
        ComboBoxResolution->clear();
        for (int n = 0; n <= 5; ++n)
            ComboBoxResolution->addItem(ResolutionText(n));
    }
    ComboBoxResolution->setCurrentIndex(std::clamp(b->BatchResolution, 0, 5));
    ComboBoxResolution->blockSignals(false);

    const QString units = b->GetUnitsShort();
    // The caption texts have a place for the unit, so they are filled in again for each batch.
    LabelOffset->setText(FormatText(LoadResString(ViewerTexts::SOffsetCaption), {units}));
    LabelHighLimit->setText(FormatText(LoadResString(ViewerTexts::SHighLimitCaption), {units}));
    LabelNominal->setText(FormatText(LoadResString(ViewerTexts::SNominalCaption), {units}));
    LabelLowLimit->setText(FormatText(LoadResString(ViewerTexts::SLowLimitCaption), {units}));
    EditBatchID->setText(b->Name);
    EditReadings->setText(QString::number(b->Readings));
    // A zero date-time is one never set: shown empty, not as 30/12/1899.
    EditDateCreated->setText(b->CreationDate == 0 ? QString() : DateTimeToStr(b->CreationDate));
    EditBatchType->setText(BatchTypeName(b->BatchType));
    EditProbeSerial->setText(b->ProbeSerialNumber);
    EditProbeType->setText(b->ProbeType);
    EditProbeSubTypes->setText(b->GetProbeSubTypes());
    EditMeasureType->setText(MeasureTypeCaption(b->MeasureType, b->CountedAverageCount));
    EditCalibrationMethod->setText(CalibrationMethodName(b->CalibrationMethod));
    CheckBoxHighLimitApplied->setChecked(b->HighLimitApplied);
    CheckBoxNominalApplied->setChecked(b->NominalApplied);
    CheckBoxLowLimitApplied->setChecked(b->LowLimitApplied);
    // EditBatchExit formats the same values again and compares them with these texts to find what
    // the user has changed. Both places must format alike, or untouched fields would count as
    // edited.
    EditHighLimit->setText(b->FormatReading(b->HighLimit));
    EditNominal->setText(b->FormatReading(b->Nominal));
    EditLowLimit->setText(b->FormatReading(b->LowLimit));
    EditOffset->setText(b->FormatReading(b->Offset));
    LabelGaugeOffset->setText(FormatText(LoadResString(ViewerTexts::SGaugeOffset), {QString(b->FormatReading(b->GaugeOffset) + u' ' + units)}));
    LabelGaugeHighLimit->setText(
        FormatText(LoadResString(ViewerTexts::SGaugeHighLimit), {QString(b->FormatReading(b->GaugeHighLimit) + u' ' + units)}));
    LabelGaugeLowLimit->setText(
        FormatText(LoadResString(ViewerTexts::SGaugeLowLimit), {QString(b->FormatReading(b->GaugeLowLimit) + u' ' + units)}));
    PanelSubHeader->setVisible(f.GaugeTypeID != QLatin1String("NO_GAUGE"));

    // A combined file has no single folder, note or gauge type to show, so these are emptied. The
    // present time put into the picker is not stored, because EditBatchExit does nothing for a
    // combined file.
    if (combined) {
        EditFileLocation->clear();
        MemoNote->clear();
        EditGaugeType->clear();
        DateTimePickerUpdated->setDateTime(QDateTime::currentDateTime());
    } else {
        // The folder is shown relative to the storage root: with the root /data/ and the file
        // /data/site/one.x the field reads site/. The slash added at the end lets a file directly
        // in such a root match it too. A file outside the root shows its whole folder.
        QString folder = QFileInfo(FHeld->FileName).path() + u'/';
        const QString root = GetStorageRoot();
        if (!root.isEmpty() && folder.startsWith(root))
            folder = folder.mid(root.size());
        EditFileLocation->setText(folder);
        QDateTime updated = DateTimeToQDateTime(f.UpdateDate);
        // The picker cannot be empty, so an update date that does not convert shows as 1 January
        // 1899, 12:00:00.
        const QDate day = updated.isValid() ? updated.date() : QDate(1899, 1, 1);
        const QTime time = updated.isValid() && updated.time().isValid() ? updated.time() : QTime(12, 0, 0);
        DateTimePickerUpdated->setDateTime(QDateTime(day, time));
        // Setting the text resets the cursor and the undo history, so an unchanged note is left
        // alone.
        if (MemoNote->toPlainText() != f.Note)
            MemoNote->setPlainText(f.Note);
        TGaugeTypeList &types = GaugeTypeList();
        // Held to the end of the block, so that the item found is read under the same lock as the
        // search.
        std::lock_guard lock(types.LockObject());
        const TGaugeTypeItem *type = types.Find(f.GaugeTypeID);
        EditGaugeType->setText(type ? type->DisplayName : LoadResString(ViewerTexts::SGaugeTypeNone));
    }
}

// Every edit passes through here. The held file is constant and may be shared with others, so the
// change is made to a copy, and the function passed in must write only to the file it is given.
// With no batches nothing is called, so that function can count on a first batch.
void TFormViewHeader::Change(const std::function<void(TBatchFile &)> &change)
{
    if (FHeld->Batches->Count() == 0)
        return;
    auto edited = std::make_shared<TBatchFile>();
    edited->Assign(FHeld.get());
    change(*edited);
    // Leaving a field without changing it ends here: the copy is dropped and nobody is told.
    if (SameBatchLists(*edited->Batches, *FHeld->Batches))
        return;
    // Set before the callback, so that a receiver handing the file back through SetBatchFile meets
    // an equal one.
    FHeld = edited;
    if (OnBatchChange)
        OnBatchChange(this, FHeld);
}

// Stores all the controls together, whichever of them was left. It does nothing while ShowBatch is
// filling them, for a combined file or without batches; the last condition is also what makes the
// batch found in the copy below certain to exist.
void TFormViewHeader::EditBatchExit()
{
    using namespace ViewHeaderImpl;
    if (FShowing || FHeld->Combined || FHeld->Batches->Count() == 0)
        return;
    // What the controls hold now, read before any change shows again.
    const bool highApplied = CheckBoxHighLimitApplied->isChecked();
    const bool nominalApplied = CheckBoxNominalApplied->isChecked();
    const bool lowApplied = CheckBoxLowLimitApplied->isChecked();
    const QString high = EditHighLimit->text();
    const QString nominal = EditNominal->text();
    const QString low = EditLowLimit->text();
    const QString offset = EditOffset->text();
    const int resolution = ComboBoxResolution->currentIndex();
    const int unitIndex = ComboBoxUnits->currentIndex();
    const QString unitText = ComboBoxUnits->currentText();
    const QDateTime updated = DateTimePickerUpdated->dateTime();
    const QString note = MemoNote->toPlainText();
    QStringList tagValues;
    for (const TTagRow &tagRow : FTagRows)
        tagValues << tagRow.Edit->text();
    Change([&](TBatchFile &file) {
        TBatchItem &b = *Current(file);
        // A text that still reads as the value shown keeps the value as it
        // is, with all its decimals.
        b.SetHighLimitApplied(highApplied);
        // With two decimals a limit of 1.23456 shows as 1.23. Left so, it stays 1.23456; typed
        // over with 1.30, it becomes 1.3 converted from the display units. The limits and the
        // offset come before resolution and units, so the texts are compared and converted while
        // the copy still has the settings they were shown with.
        if (high != b.FormatReading(b.HighLimit))
            b.SetHighLimit(b.FromDisplayUnits(NumberOf(high)));
        b.SetNominalApplied(nominalApplied);
        if (nominal != b.FormatReading(b.Nominal))
            b.SetNominal(b.FromDisplayUnits(NumberOf(nominal)));
        b.SetLowLimitApplied(lowApplied);
        if (low != b.FormatReading(b.LowLimit))
            b.SetLowLimit(b.FromDisplayUnits(NumberOf(low)));
        if (offset != b.FormatReading(b.Offset))
            b.Offset = b.FromDisplayUnits(NumberOf(offset));
        // An index of -1 means that nothing is selected; the stored resolution then stays.
        if (resolution >= 0)
            b.BatchResolution = resolution;
        if (b.HasStandardUnits()) {
            // The index is checked against the codes before use. A real change of unit also sets
            // the resolution to the new unit's default, which replaces the one taken from the box
            // just above.
            if (unitIndex >= 0 && unitIndex < int(FUnitCodes.size()) && FUnitCodes[size_t(unitIndex)] != b.BatchUnits) {
                b.BatchUnits = std::uint8_t(FUnitCodes[size_t(unitIndex)]);
                b.BatchResolution = b.DefaultResolution();
            }
        } else {
            QString longName, shortName;
            SplitUnitCaption(unitText, longName, shortName);
            b.BatchMiscUnitsDesc = longName;
            b.BatchMiscUnits = shortName;
        }
        b.MarkStatisticsOutOfDate();
        // These belong to the file as a whole and go to the first batch, even when another column
        // is shown.
        TBatchItem &f = *file.FirstBatch();
        f.UpdateDate = QDateTimeToDateTime(updated);
        f.Note = note;
        for (int i = 0; i < tagValues.size() && i < f.Tags.Count(); ++i)
            f.Tags.GetItem(i)->Value = tagValues[i];
    });
    // Shows the values as they were stored: at two decimals a typed 1.2 comes back as 1.20, and a
    // text that is no number as the zero it counted for.
    ShowBatch();
}

// Changes only the picker; the next EditBatchExit writes the time into the file.
void TFormViewHeader::ActionSetCurrentDateAndTimeExecute()
{
    DateTimePickerUpdated->setDateTime(QDateTime::currentDateTime());
}

// ------------------------------------------------------------ custom tags

void TFormViewHeader::BuildTagRows()
{
    using namespace ViewHeaderImpl;
    // Rows are matched to tags by position and reused: surplus ones go from the end, missing ones
    // are added, then all are refilled. After the deletion of B from the tags A, B, C, the third
    // row is removed and the second one shows C.
    const TBatchTagList *tags = FHeld->Batches->Count() > 0 ? &FHeld->FirstBatch()->Tags : nullptr;
    const int n = tags ? tags->Count() : 0;
    const bool editable = !FHeld->Combined;
    while (int(FTagRows.size()) > n) {
        TTagRow &last = FTagRows.back();
        // The widgets are destroyed at once, the delete button included. DeleteTag therefore puts
        // off its call until the button's click is over.
        delete last.Label;
        delete last.Edit;
        delete last.Delete;
        FTagRows.pop_back();
    }
    while (int(FTagRows.size()) < n) {
        const int j = int(FTagRows.size());
        TTagRow tagRow;
        tagRow.Label = new QLabel(PanelTags);
        tagRow.Label->setObjectName(QStringLiteral("LabelTag%1").arg(j));
        tagRow.Label->installEventFilter(this);
        tagRow.Label->setCursor(Qt::IBeamCursor);
        tagRow.Edit = new QLineEdit(PanelTags);
        tagRow.Edit->setObjectName(QStringLiteral("EditTag%1").arg(j));
        tagRow.Edit->installEventFilter(this);
        tagRow.Delete = new QToolButton(PanelTags);
        tagRow.Delete->setObjectName(QStringLiteral("ButtonDeleteTag%1").arg(j));
        tagRow.Delete->setAutoRaise(true);
        tagRow.Delete->setIcon(DeleteIcon());
        tagRow.Delete->setToolTip(LoadResString(ViewerTexts::SDeleteTagHint));
        // The captured number stays right for the life of the button, because rows are only ever
        // removed from the end.
        connect(tagRow.Delete, &QToolButton::clicked, this, [this, j] { DeleteTag(j); });
        // A widget added to a parent that is already visible stays hidden until it is shown.
        for (QWidget *w : std::initializer_list<QWidget *>{tagRow.Label, tagRow.Edit, tagRow.Delete})
            w->show();
        FTagRows.push_back(tagRow);
    }
    const QPalette standard = style()->standardPalette();
    for (int j = 0; j < n; ++j) {
        FTagRows[size_t(j)].Label->setText(tags->GetItem(j)->Tag);
        if (FTagRows[size_t(j)].Edit->text() != tags->GetItem(j)->Value)
            FTagRows[size_t(j)].Edit->setText(tags->GetItem(j)->Value);
        // SetBatchFile runs SetControlEditable before the rows are built, so new rows get their
        // state here.
        FTagRows[size_t(j)].Edit->setReadOnly(!editable);
        SetBackground(FTagRows[size_t(j)].Edit, standard, editable);
        FTagRows[size_t(j)].Delete->setEnabled(editable);
    }
    PlaceTagRows();
}

// Positions the tag rows by hand. With PanelHeader2 400 wide and PanelTags starting at 9, the
// width is 382: the value edit runs from 152 to 345 and the delete button starts at 351. Three
// rows give a height of 142, with the add button at 110 below them.
void TFormViewHeader::PlaceTagRows()
{
    using namespace ViewHeaderImpl;
    const int n = int(FTagRows.size());
    const int width = std::max(PanelHeader2->width() - 2 * PanelTags->x(), 250);
    PanelTags->setFixedHeight(TagPitch * n + 46);
    for (int j = 0; j < n; ++j) {
        const TTagRow &tagRow = FTagRows[size_t(j)];
        tagRow.Label->setGeometry(8, TagPitch * j + 17, 125, 18);
        tagRow.Edit->setGeometry(152, TagPitch * j + 14, std::max(40, width - 152 - 37), 24);
        tagRow.Delete->setGeometry(width - 31, TagPitch * j + 15, 20, 20);
    }
    SpeedButtonAddCustomTag->adjustSize();
    SpeedButtonAddCustomTag->move(8, TagPitch * n + 14);
    // A rename in progress moves along with its label. The margins give the edit the same top and
    // height as the value edit beside it, 14 and 24 in the first row.
    if (FEditTagIndex >= 0 && FEditTagIndex < n)
        EditRenameTag->setGeometry(FTagRows[size_t(FEditTagIndex)].Label->geometry().adjusted(-2, -3, 2, 3));
}

void TFormViewHeader::SpeedButtonAddCustomTagClick()
{
    if (FHeld->Combined || FHeld->Batches->Count() == 0)
        return;
    // Stores what has been typed so far, because BuildTagRows below refills the value edits from
    // the file and would overwrite it.
    EditBatchExit();
    Change([](TBatchFile &file) { file.FirstBatch()->Tags.Add(); });
    // Change does not touch the rows, so the new tag's row has to be made before its renaming can
    // start on it.
    BuildTagRows();
    StartRenameTag(int(FTagRows.size()) - 1);
}

// Lays the rename edit over the label of the given row. An index without a row and a combined file
// are ignored.
void TFormViewHeader::StartRenameTag(int index)
{
    if (FHeld->Combined || index < 0 || index >= int(FTagRows.size()))
        return;
    // Clicking another label does not take the focus from the rename edit, so no loss of focus
    // stores the name typed for the earlier row. It is stored here, before the index moves on.
    if (FEditTagIndex >= 0 && FEditTagIndex != index && FEditTagIndex < int(FTagRows.size())) {
        const int other = FEditTagIndex;
        const QString name = EditRenameTag->text();
        FTagRows[size_t(other)].Label->setText(name);
        Change([other, name](TBatchFile &file) { file.FirstBatch()->Tags.GetItem(other)->Tag = name; });
    }
    FEditTagIndex = index;
    // Tab order: after the note, each row's value edit, the rename edit
    // just before the row being renamed.
    QWidget *previous = MemoNote;
    // With three rows and the second being renamed, Tab goes from the note to the first value, the
    // rename edit, the second value and the third.
    for (int j = 0; j < int(FTagRows.size()); ++j) {
        if (j == index) {
            QWidget::setTabOrder(previous, EditRenameTag);
            previous = EditRenameTag;
        }
        QWidget::setTabOrder(previous, FTagRows[size_t(j)].Edit);
        previous = FTagRows[size_t(j)].Edit;
    }
    EditRenameTag->setText(FHeld->FirstBatch()->Tags.GetItem(index)->Tag);
    EditRenameTag->setGeometry(FTagRows[size_t(index)].Label->geometry().adjusted(-2, -3, 2, 3));
    EditRenameTag->show();
    // Rows made after the rename edit lie above it, so it is raised to cover the label.
    EditRenameTag->raise();
    // The control that had the focus now stores its edits through the event filter, which may
    // rebuild the rows. FEditTagIndex is already set by then, so PlaceTagRows keeps the edit on
    // the right row.
    EditRenameTag->setFocus();
    EditRenameTag->selectAll();
}

// Ends a renaming and stores the name. It can be called when none is in progress and then does
// nothing.
void TFormViewHeader::EditRenameTagExit()
{
    if (FEditTagIndex < 0)
        return;
    const int index = FEditTagIndex;
    const QString name = EditRenameTag->text();
    // Reset before the edit is hidden: hiding it while it has the focus sends a loss of focus,
    // which calls this method again, and the second call must find nothing to do.
    FEditTagIndex = -1;
    EditRenameTag->hide();
    if (index < FHeld->FirstBatch()->Tags.Count())
        Change([index, name](TBatchFile &file) { file.FirstBatch()->Tags.GetItem(index)->Tag = name; });
    // Puts the stored name into the label that the edit was covering.
    BuildTagRows();
}

void TFormViewHeader::DeleteTag(int index)
{
    if (FHeld->Combined || index < 0 || index >= int(FTagRows.size()))
        return;
    if (Prompts().Message(this, LoadResString(ViewerTexts::SDeleteTagQuestion), windowTitle(), QMessageBox::Yes | QMessageBox::No,
                          TPromptKind::Question) != QMessageBox::Yes)
        return;
    // A deletion moves the later tags up by one, so a renaming still open would end on the wrong
    // tag. It is finished while the indexes still hold.
    if (FEditTagIndex >= 0)
        EditRenameTagExit();
    Change([index](TBatchFile &file) {
        // Events run while the question is open and the file may have been replaced, so the index
        // is checked again, this time against the copy.
        if (index < file.FirstBatch()->Tags.Count())
            file.FirstBatch()->Tags.Delete(index);
    });
    // The rows are made again once the click that asked has finished.
    QMetaObject::invokeMethod(this, [this] { BuildTagRows(); }, Qt::QueuedConnection);
}

// Handles the events of all the watched controls. A loss of focus is passed on after it has been
// handled, since the control needs it too; a press on a tag label and the keys that end a renaming
// are consumed.
bool TFormViewHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ScrollBoxHeader->viewport() && event->type() == QEvent::Resize) {
        FitPanels();
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        // The rename edit has its own way out, because EditBatchExit reads the tags' values but
        // not their names.
        if (watched == EditRenameTag) {
            EditRenameTagExit();
        } else if (!FShowing) {
            // A combo box's popup takes the focus for a moment: that is no exit.
            auto *focus = static_cast<QFocusEvent *>(event);
            if (focus->reason() != Qt::PopupFocusReason)
                EditBatchExit();
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        for (int j = 0; j < int(FTagRows.size()); ++j)
            if (watched == FTagRows[size_t(j)].Label) {
                // The label itself takes no focus, so the press is what starts the renaming.
                StartRenameTag(j);
                return true;
            }
    } else if (event->type() == QEvent::KeyPress && watched == EditRenameTag) {
        auto *key = static_cast<QKeyEvent *>(event);
        // All three keys end the renaming alike. Moving the focus to the row's value edit makes
        // the rename edit lose it, and that calls EditRenameTagExit; only where there is no such
        // edit to go to is it called directly.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            const int index = FEditTagIndex;
            if (index >= 0 && index < int(FTagRows.size()) && FTagRows[size_t(index)].Edit->isEnabled())
                FTagRows[size_t(index)].Edit->setFocus();
            else
                EditRenameTagExit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormViewHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FitPanels();
}

void TFormViewHeader::FitPanels()
{
    // Two panels side by side, each half the room and at least 250 wide.
    const int half = std::max(250, ScrollBoxHeader->viewport()->width() / 2);
    // A new width can change the layout, resize the viewport and lead back here, so it is set only
    // when it differs. Testing the first panel is enough, as both are set together.
    if (PanelHeader1->width() != half || PanelHeader1->minimumWidth() != half) {
        PanelHeader1->setFixedWidth(half);
        PanelHeader2->setFixedWidth(half);
    }
    // Runs even when the width stays the same; the rows take their width from PanelHeader2, so it
    // has to follow the lines above.
    PlaceTagRows();
}
