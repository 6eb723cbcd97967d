/*
 * Builds a two-row search bar and keeps its texts and ticks in step with the application settings.
 * Buttons and Enter end in calls of the four callbacks, each skipped when unset, so the owner does
 * the searching and reports back through SetRunning. The combo box itself holds the history:
 * History reads its items, and RememberSearchText adds the shown text and stores the list. Ticks
 * are written as soon as they change, except while LoadSettings restores them, which FLoading
 * marks.
 */
#include "app/panes/UnitPanelSearch.h"

#include "app/shell/UnitToolbarImages.h"
#include "controls/UnitUIHelpers.h"
#include "controls/combos/RUDCheckedCombo.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/text/UnitCommaText.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace PanelSearchImpl {

// Has to equal the number of entries in SSearchInFields. The index of a tick, its bit in Criteria
// and the number in its setting name are the same, so reordering the fields changes what stored
// settings mean.
constexpr int FieldCount = 10;

// The Stop picture: a red square, as media players show it.
QIcon StopIcon()
{
    QIcon icon;
    // One pass per icon state: red for the enabled action, then grey for the disabled one, so Qt
    // does not have to derive the disabled look from the red picture.
    for (const bool enabled : {true, false}) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(enabled ? QColor(120, 20, 20) : QColor(150, 150, 150));
        p.setBrush(enabled ? QColor(210, 40, 40) : QColor(200, 200, 200));
        // The one-pixel outline is centred on its path, so starting at 3.5 with a width of 9
        // covers whole pixels 3 to 12 and leaves three clear on each side of the 16.
        p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.5, 1.5);
        p.end();
        icon.addPixmap(pixmap, enabled ? QIcon::Normal : QIcon::Disabled);
    }
    return icon;
}

} // namespace PanelSearchImpl

bool AddSearchHistory(QStringList &history, const QString &text)
{
    // The comparison is exact and case-sensitive: "Probe" and "probe" are two entries, and a text
    // of spaces counts as non-empty.
    if (text.isEmpty() || history.contains(text))
        return false;
    history.prepend(text);
    // With 20 texts kept, a new one makes 21 and the last is dropped; a longer list handed in is
    // cut down to 20 as well.
    while (history.size() > SearchHistoryLimit)
        history.removeLast();
    return true;
}

TPanelSearch::TPanelSearch(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelSearch"));
    setFixedHeight(FolderModeHeight);
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);

    auto *first = new QHBoxLayout();
    first->setSpacing(4);
    LabelLookFor = new QLabel(LoadResString(SLookFor), this);
    LabelLookFor->setObjectName(QStringLiteral("LabelLookFor"));
    ComboBoxSearchText = new QComboBox(this);
    ComboBoxSearchText->setObjectName(QStringLiteral("ComboBoxSearchText"));
    ComboBoxSearchText->setEditable(true);
    // The history is ours: Enter searches, it does not add an item.
    ComboBoxSearchText->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxSearchText->setMinimumWidth(120);
    ComboBoxSearchText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    LabelLookFor->setBuddy(ComboBoxSearchText);
    CheckedComboReports = new TAEGCheckedCombo(this);
    CheckedComboReports->setObjectName(QStringLiteral("CheckedComboReports"));
    QStringList fields;
    for (const TResStringRec &field : SSearchInFields)
        fields << LoadResString(field);
    CheckedComboReports->SetItems(fields);
    CheckedComboReports->setFixedWidth(150);
    // The text passed by reference is overwritten with a fixed caption, whichever fields are
    // ticked.
    CheckedComboReports->OnSelectedText = [](QObject *, QString &text) { text = LoadResString(SSearchParameters); };
    CheckedComboReports->OnChange = [this](QObject *) {
        if (!FLoading)
            StoreCriteria();
    };

    ToolBarFind = new QToolBar(this);
    ToolBarFind->setObjectName(QStringLiteral("ToolBarFind"));
    ToolBarFind->setIconSize(QSize(16, 16));
    ToolBarFind->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBarFind->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 2px; }"));
    ActionFindNow = new QAction(TToolbarImageList(TToolImageSize::Small).Icon(ToolImage::Find),
                                LoadResString(SFindNow), this);
    ActionFindNow->setObjectName(QStringLiteral("ActionFindNow"));
    ActionStop = new QAction(PanelSearchImpl::StopIcon(), LoadResString(SStopSearch), this);
    ActionStop->setObjectName(QStringLiteral("ActionStop"));
    ToolBarFind->addAction(ActionFindNow);
    ToolBarFind->addAction(ActionStop);
    // The toolbar creates its button when the action is added, so this lookup has to follow
    // addAction; before it the result would be null.
    ToolButtonFindNow = qobject_cast<QToolButton *>(ToolBarFind->widgetForAction(ActionFindNow));
    ToolButtonFindNow->setObjectName(QStringLiteral("ToolButtonFindNow"));
    ToolButtonStop = qobject_cast<QToolButton *>(ToolBarFind->widgetForAction(ActionStop));
    ToolButtonStop->setObjectName(QStringLiteral("ToolButtonStop"));
    connect(ActionFindNow, &QAction::triggered, this, [this] {
        if (OnFindNow)
            OnFindNow();
    });
    connect(ActionStop, &QAction::triggered, this, [this] {
        if (OnStop)
            OnStop();
    });
    // Enter goes through the action rather than calling OnFindNow directly, so it is ignored while
    // SetRunning(true) has the action disabled.
    connect(ComboBoxSearchText->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (ActionFindNow->isEnabled())
            ActionFindNow->trigger();
    });

    SpeedButtonCloseFind = new QToolButton(this);
    SpeedButtonCloseFind->setObjectName(QStringLiteral("SpeedButtonCloseFind"));
    SpeedButtonCloseFind->setAutoRaise(true);
    SpeedButtonCloseFind->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    SpeedButtonCloseFind->setToolTip(LoadResString(SCloseFind));
    // Clicking the close button leaves the keyboard focus where it was.
    SpeedButtonCloseFind->setFocusPolicy(Qt::NoFocus);
    connect(SpeedButtonCloseFind, &QToolButton::clicked, this, [this] {
        if (OnClose)
            OnClose();
    });
    first->addWidget(LabelLookFor);
    first->addWidget(ComboBoxSearchText, 1);
    first->addWidget(CheckedComboReports);
    first->addWidget(ToolBarFind);
    first->addWidget(SpeedButtonCloseFind);
    rows->addLayout(first);

    auto *second = new QHBoxLayout();
    second->setSpacing(4);
    Label1 = new QLabel(LoadResString(SSearchInLabel), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EditSearchIn = new QLineEdit(this);
    EditSearchIn->setObjectName(QStringLiteral("EditSearchIn"));
    EditSearchIn->setReadOnly(true);
    SpeedButtonSelectFolder = new QToolButton(this);
    SpeedButtonSelectFolder->setObjectName(QStringLiteral("SpeedButtonSelectFolder"));
    SpeedButtonSelectFolder->setText(QStringLiteral("..."));
    SpeedButtonSelectFolder->setToolTip(LoadResString(SChooseSearchFolder));
    connect(SpeedButtonSelectFolder, &QToolButton::clicked, this, [this] {
        if (OnSelectFolder)
            OnSelectFolder();
    });
    second->addWidget(Label1);
    second->addWidget(EditSearchIn, 1);
    second->addWidget(SpeedButtonSelectFolder);
    rows->addLayout(second);
    // Both labels as wide as the wider, so the two rows line up.
    const int labelWidth = std::max(LabelLookFor->sizeHint().width(), Label1->sizeHint().width());
    // With hints of 55 and 60 pixels, for example, both labels become 60 wide and the boxes beside
    // them start at the same x.
    LabelLookFor->setFixedWidth(labelWidth);
    Label1->setFixedWidth(labelWidth);

    // Both setters touch controls of either row, so they run after everything is built; they bring
    // visibility, height and enabled actions in line with folder mode and no running search.
    SetSearchMode(false);
    SetRunning(false);
    ApplyUIFont(this);
}

void TPanelSearch::SetSearchMode(bool on)
{
    FSearchMode = on;
    Label1->setVisible(on);
    EditSearchIn->setVisible(on);
    SpeedButtonSelectFolder->setVisible(on);
    // The height is fixed, so hiding the row alone would leave an empty strip; each switch of mode
    // moves it between 31 and 58 pixels.
    setFixedHeight(on ? SearchModeHeight : FolderModeHeight);
}

void TPanelSearch::SetRunning(bool running)
{
    ActionFindNow->setEnabled(!running);
    ActionStop->setEnabled(running);
}

QString TPanelSearch::SearchText() const
{
    return ComboBoxSearchText->currentText();
}

void TPanelSearch::SetSearchText(const QString &text)
{
    // Changes the shown text without starting a search or adding to the history.
    ComboBoxSearchText->setEditText(text);
}

QStringList TPanelSearch::History() const
{
    QStringList history;
    for (int i = 0; i < ComboBoxSearchText->count(); ++i)
        history << ComboBoxSearchText->itemText(i);
    return history;
}

void TPanelSearch::SetHistory(const QStringList &history)
{
    // Clearing the combo box empties its edit field, and adding items to an empty one selects the
    // first and shows it. The text being typed is therefore saved here and put back last.
    const QString text = ComboBoxSearchText->currentText();
    ComboBoxSearchText->clear();
    ComboBoxSearchText->addItems(history);
    ComboBoxSearchText->setEditText(text);
}

void TPanelSearch::RememberSearchText()
{
    QStringList history = History();
    // An empty or known text ends here, so the settings are written just when the list has
    // changed. AddSearchHistory works on a copy, which SetHistory then puts into the combo box.
    if (!AddSearchHistory(history, SearchText()))
        return;
    SetHistory(history);
    Settings().GetSetting(QStringLiteral("SearchText"))->SetAsString(ListToCommaText(history));
}

std::uint16_t TPanelSearch::Criteria() const
{
    std::uint16_t criteria = 0;
    // Field i sets bit i: ticks on fields 0 and 3 give 1 + 8 = 9, and all ten give 1023, which
    // fits the 16 bits. No ticks give 0.
    for (int i = 0; i < PanelSearchImpl::FieldCount; ++i)
        if (CheckedComboReports->GetChecked(i))
            criteria |= static_cast<std::uint16_t>(1u << i);
    return criteria;
}

void TPanelSearch::LoadSettings()
{
    TSettings &settings = Settings();
    const QString history = settings.GetSetting(QStringLiteral("SearchText"))->GetAsString();
    // An empty setting leaves the items in the combo box as they are. A list cut to the limit is
    // not written back here.
    if (!history.isEmpty()) {
        QStringList items = CommaTextToList(history);
        // A hand-edited setting may hold more than the history keeps.
        while (items.size() > SearchHistoryLimit)
            items.removeLast();
        SetHistory(items);
    }
    // StoreCriteria writes all ten ticks, so a change reported after the first SetChecked would
    // overwrite settings the loop has yet to read. The flag holds it off, and the local object's
    // destructor clears the flag however the function is left, an exception included.
    FLoading = true;
    struct TLoaded
    {
        bool &Flag;
        ~TLoaded() { Flag = false; }
    } loaded{FLoading};
    for (int i = 0; i < PanelSearchImpl::FieldCount; ++i)
        CheckedComboReports->SetChecked(i, settings.GetSetting(QStringLiteral("SearchIn%1").arg(i))->GetAsBoolean());
}

void TPanelSearch::StoreCriteria()
{
    // One change stores the whole set, so the ten settings together match the ticks shown.
    for (int i = 0; i < PanelSearchImpl::FieldCount; ++i)
        Settings().GetSetting(QStringLiteral("SearchIn%1").arg(i))->SetAsBoolean(CheckedComboReports->GetChecked(i));
}
