/*
 * Edits a tag list through rows of widgets that mirror it by index. Tags holds the data and Rows
 * the controls: Rebuild writes the tags into the rows, and CopyValues brings typed values back.
 * Because Rebuild overwrites the edits, the methods here that change the list call CopyValues
 * first. One shared line edit is laid over a name label for renaming, and the event filter starts
 * and ends that rename, stores values when an edit loses focus and places the rows again when the
 * view is resized.
 */
#include "app/dialogs/UnitFormTagEntry.h"

#include "app/gauges/UnitGaugeTexts.h"
#include "app/shell/UnitPrompts.h"
#include "controls/UnitUIHelpers.h"
#include "controls/buttons/UnitVostXpButton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace FormTagEntryImpl {

// Posted by a delete button: the rows are rebuilt once its click is over.
constexpr QEvent::Type RebuildRowsEvent = static_cast<QEvent::Type>(0x83E9);

QImage DeleteGlyph()
{
    QImage glyph(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before the cross is drawn.
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xC0392B), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    return glyph;
}

} // namespace FormTagEntryImpl


// In the panel the first row starts at 24, below the headings (2 to 18) and the line at 20; with
// headings above the frame the rows start at 0.
TFormTagEntry::TFormTagEntry(QWidget *parent, THeadings headings)
    : QWidget(parent), FHeadings(headings), FRowsTop(headings == THeadings::InPanel ? 24 : 0)
{
    setObjectName(QStringLiteral("FormTagEntry"));
    const bool inPanel = FHeadings == THeadings::InPanel;
    ScrollBoxTags = new QScrollArea(this);
    ScrollBoxTags->setObjectName(QStringLiteral("ScrollBoxTags"));
    if (inPanel)
        ScrollBoxTags->setFrameShape(QFrame::NoFrame);
    ScrollBoxTags->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel's size is set by PlaceRows, not by the scroll area; setWidget below makes the
    // scroll area its owner.
    ScrollBoxTags->setWidgetResizable(false);
    PanelDefaultTags = new QWidget;
    PanelDefaultTags->setObjectName(QStringLiteral("PanelDefaultTags"));
    ScrollBoxTags->setWidget(PanelDefaultTags);
    ScrollBoxTags->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QWidget *headingsParent = PanelDefaultTags;
    if (!inPanel) {
        headingsParent = new QWidget(this);
        headingsParent->setObjectName(QStringLiteral("PanelTagHeadings"));
        headingsParent->setFixedHeight(20);
        layout->addWidget(headingsParent);
    }
    layout->addWidget(ScrollBoxTags, 1);

    LabelTagName = new QLabel(LoadResString(STagName), headingsParent);
    LabelTagName->setObjectName(QStringLiteral("LabelTagName"));
    LabelTagValue = new QLabel(LoadResString(STagValue), headingsParent);
    LabelTagValue->setObjectName(QStringLiteral("LabelTagValue"));
    QFont bold = LabelTagName->font();
    bold.setBold(true);
    LabelTagName->setFont(bold);
    LabelTagValue->setFont(bold);
    if (inPanel) {
        auto *bevel = new QFrame(PanelDefaultTags);
        bevel->setObjectName(QStringLiteral("BevelTags"));
        bevel->setFrameShape(QFrame::HLine);
        bevel->setFrameShadow(QFrame::Sunken);
        // Wider than the panel is expected to be and clipped by it, so PlaceRows need not resize
        // the line.
        bevel->setGeometry(8, 20, 2000, 2);
    }

    SpeedButtonAddCustomTag = new TVostXpButton(PanelDefaultTags);
    SpeedButtonAddCustomTag->setObjectName(QStringLiteral("SpeedButtonAddCustomTag"));
    SpeedButtonAddCustomTag->SetCaption(LoadResString(SAddCustomTag));
    SpeedButtonAddCustomTag->OnClick = [this](QObject *) { AddCustomTag(); };
    EditRenameTag = new QLineEdit(PanelDefaultTags);
    EditRenameTag->setObjectName(QStringLiteral("EditRenameTag"));
    EditRenameTag->setFrame(false);
    EditRenameTag->hide();
    EditRenameTag->installEventFilter(this);
    ApplyUIFont(this);
}

TFormTagEntry::~TFormTagEntry() = default;

void TFormTagEntry::SetUpperCase(bool value)
{
    FUpperCase = value;
}

// Upper-cases first and then drops whatever is not A to Z, so "Job no. 12" becomes "JOBNO". A text
// without such letters gives an empty name.
QString TFormTagEntry::UpperCaseTagName(const QString &text)
{
    QString name;
    for (const QChar c : text.toUpper())
        if (c >= u'A' && c <= u'Z')
            name += c;
    return name;
}

// The name column is at least 121 pixels and grows with a longer heading text. Headings, rows and
// the rename editor all take their width from here, which keeps them aligned.
int TFormTagEntry::NameWidth() const
{
    return std::max(121, QFontMetrics(LabelTagName->font()).horizontalAdvance(LabelTagName->text()));
}

void TFormTagEntry::PlaceHeadings()
{
    // Above the frame the name heading stands over the names inside it.
    const bool inPanel = FHeadings == THeadings::InPanel;
    const int height = inPanel ? 16 : 18;
    LabelTagName->setGeometry(inPanel ? 8 : 17, 2, NameWidth(), height);
    // QRect::right() is the last pixel inside, hence the + 1. In the panel the narrowest column
    // gives 8 + 121 + 5 = 134, the same left edge PlaceRows gives the value edits.
    LabelTagValue->setGeometry(std::max(132, LabelTagName->geometry().right() + 1 + 5), 2, 200, height);
    EditRenameTag->setFixedWidth(NameWidth());
}

void TFormTagEntry::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    PlaceHeadings();
    Rebuild();
}

// Rows are only added and removed at the end, so a row's index, and the "row" property made from
// it, stays right for as long as its widgets live. Existing widgets are reused and only get new
// texts.
void TFormTagEntry::Rebuild()
{
    const int count = Tags.Count();
    while (int(Rows.size()) > count) {
        TTagRow &row = Rows.back();
        // Focus moves away before the edit is deleted, so its FocusOut reaches the event filter
        // while the pointers in Rows are still valid.
        if (row.Value && row.Value->hasFocus())
            ScrollBoxTags->setFocus();
        delete row.Name;
        delete row.Value;
        delete row.Delete;
        Rows.pop_back();
    }
    Rows.resize(std::size_t(count));
    for (int j = 0; j < count; ++j) {
        TTagRow &row = Rows[std::size_t(j)];
        if (!row.Name) {
            row.Name = new QLabel(PanelDefaultTags);
            row.Name->setObjectName(QStringLiteral("LabelTag%1").arg(j));
            row.Name->setProperty("row", j);
            row.Name->setCursor(Qt::IBeamCursor);
            row.Name->installEventFilter(this);
            row.Name->show();
        }
        if (!row.Value) {
            row.Value = new QLineEdit(PanelDefaultTags);
            row.Value->setObjectName(QStringLiteral("EditTagValue%1").arg(j));
            row.Value->installEventFilter(this); // leaving it keeps the values
            row.Value->show();
        }
        if (!row.Delete) {
            row.Delete = new TVostXpButton(PanelDefaultTags);
            row.Delete->setObjectName(QStringLiteral("ButtonDeleteTag%1").arg(j));
            row.Delete->setProperty("row", j);
            row.Delete->SetFlat(true);
            row.Delete->SetGlyph(FormTagEntryImpl::DeleteGlyph());
            row.Delete->resize(20, 20);
            // The button is captured rather than the row, because references into Rows do not
            // survive a resize of the vector.
            row.Delete->OnClick = [this, button = row.Delete](QObject *) {
                DeleteTag(button->property("row").toInt());
            };
            row.Delete->show();
        }
        row.Name->setText(Tags.GetItem(j)->Tag);
        row.Value->setText(Tags.GetItem(j)->Value);
        // A reused row may have been hidden by DeleteTag, if a tag was added before the posted
        // rebuild ran.
        row.Name->setVisible(true);
        row.Value->setVisible(true);
        row.Delete->setVisible(true);
    }
    PlaceRows();
    QWidget *previous = nullptr;
    // Tab goes from value to value and passes over the delete buttons.
    for (const TTagRow &row : Rows) {
        if (previous)
            setTabOrder(previous, row.Value);
        previous = row.Value;
    }
    if (previous && TabAfterRows)
        setTabOrder(previous, TabAfterRows);
}

// Rows are 32 pixels apart. Three tags in the panel give a height of 24 + 96 + 34 = 154, with the
// add button from 122 to 146. In a view 300 wide the value edit runs from 134 to 266 and the
// delete button from 272 to 292.
void TFormTagEntry::PlaceRows()
{
    const int width = ScrollBoxTags->viewport()->width();
    const int count = int(Rows.size());
    const int top = FRowsTop;
    PanelDefaultTags->resize(width, top + 32 * count + 34);
    SpeedButtonAddCustomTag->setGeometry(6, top + 32 * count + 2, std::max(20, width - 12), 24);
    const int nameWidth = NameWidth();
    for (int j = 0; j < count; ++j) {
        TTagRow &row = Rows[std::size_t(j)];
        row.Name->setGeometry(8, top + 32 * j + 5, nameWidth, 18);
        const int left = 8 + nameWidth + 5;
        row.Value->setGeometry(left, top + 32 * j + 2, std::max(20, width - 34 - left), 22);
        row.Delete->setGeometry(width - 28, top + 32 * j + 3, 20, 20);
    }
    // An open rename editor has to follow its label when the rows move.
    if (RenameIndex >= 0 && RenameIndex < count)
        EditRenameTag->move(Rows[std::size_t(RenameIndex)].Name->x(), Rows[std::size_t(RenameIndex)].Name->y() - 2);
}

void TFormTagEntry::CopyValues()
{
    // Both bounds are needed: between DeleteTag and the posted rebuild there is one row more than
    // there are tags.
    for (int j = 0; j < int(Rows.size()) && j < Tags.Count(); ++j)
        Tags.GetItem(j)->Value = Rows[std::size_t(j)].Value->text();
}

void TFormTagEntry::StartRename(int row)
{
    // Ending the earlier rename rebuilds the rows, so the index is checked and the reference to
    // the row taken only afterwards.
    if (RenameIndex >= 0)
        EndRename();
    if (row < 0 || row >= int(Rows.size()))
        return;
    RenameIndex = row;
    const TTagRow &r = Rows[std::size_t(row)];
    // While it is shown, the editor sits in the tab order between the previous row's value and its
    // own.
    if (row > 0)
        setTabOrder(Rows[std::size_t(row - 1)].Value, EditRenameTag);
    setTabOrder(EditRenameTag, r.Value);
    EditRenameTag->setText(Tags.GetItem(row)->Tag);
    EditRenameTag->setGeometry(r.Name->x(), r.Name->y() - 2, NameWidth(), 22);
    EditRenameTag->show();
    EditRenameTag->raise();
    EditRenameTag->setFocus();
    EditRenameTag->selectAll();
}

void TFormTagEntry::EndRename()
{
    // Hiding the editor or moving the focus can lead back here through FocusOut; FEnding and the
    // cleared index make such a nested call return. Without a rename nothing is copied either,
    // which is why callers run CopyValues themselves.
    if (FEnding || RenameIndex < 0)
        return;
    FEnding = true;
    // The same name whichever way the edit ends (Enter, leaving it, a
    // click on another name): report values never keep a name their
    // fields cannot hold.
    const QString text = EditRenameTag->text();
    // The list may have become shorter since the rename began.
    if (RenameIndex < Tags.Count())
        Tags.GetItem(RenameIndex)->Tag = FUpperCase ? UpperCaseTagName(text) : text;
    RenameIndex = -1;
    EditRenameTag->hide();
    // Must come before Rebuild, which would otherwise replace typed values with the old ones.
    CopyValues();
    Rebuild();
    FEnding = false;
}

void TFormTagEntry::CommitEdits()
{
    EndRename();
    CopyValues();
}

void TFormTagEntry::CancelRename()
{
    // Cleared before hiding, so a FocusOut caused by the hiding finds no rename to end and the
    // typed name is dropped.
    RenameIndex = -1;
    EditRenameTag->hide();
}

void TFormTagEntry::DeleteTag(int row)
{
    if (Prompts().Message(this, LoadResString(SDeleteTagQuestion), QString(), QMessageBox::Yes | QMessageBox::No,
                          TPromptKind::Question) != QMessageBox::Yes)
        return;
    // The pending name is stored while its index still fits; deleting row 0 first would shift a
    // rename of row 2 onto the wrong tag.
    EndRename();
    CopyValues();
    if (row < 0 || row >= Tags.Count())
        return;
    Tags.Delete(row);
    // The rows show the remaining tags at once; the surplus row, whose
    // button is being clicked, goes once the click is over.
    for (int j = 0; j < int(Rows.size()); ++j) {
        // Deleting B from A, B, C leaves rows A and C and hides the third. The value texts move
        // along with the tags, so a CopyValues before the rebuild still stores the right ones.
        TTagRow &r = Rows[std::size_t(j)];
        if (j < Tags.Count()) {
            r.Name->setText(Tags.GetItem(j)->Tag);
            r.Value->setText(Tags.GetItem(j)->Value);
        } else {
            r.Name->hide();
            r.Value->hide();
            r.Delete->hide();
        }
    }
    // Deleting the button now would destroy the OnClick handler that is still running. Qt owns the
    // posted event and delivers it from the event loop.
    QCoreApplication::postEvent(this, new QEvent(FormTagEntryImpl::RebuildRowsEvent));
}

void TFormTagEntry::AddCustomTag()
{
    EndRename();
    CopyValues();
    Tags.Add();
    Rebuild();
    // Opens the name editor on the last tag, which is taken to be the one just added.
    StartRename(Tags.Count() - 1);
}

bool TFormTagEntry::event(QEvent *event)
{
    if (event->type() == FormTagEntryImpl::RebuildRowsEvent) {
        Rebuild();
        return true;
    }
    return QWidget::event(event);
}

bool TFormTagEntry::eventFilter(QObject *watched, QEvent *event)
{
    // The panel does not resize itself, so a new view width, as when a scroll bar appears, has to
    // be passed on to the rows.
    if (watched == ScrollBoxTags->viewport() && event->type() == QEvent::Resize) {
        PlaceRows();
    } else if (watched == EditRenameTag) {
        if (event->type() == QEvent::FocusOut && EditRenameTag->isVisible()) {
            EndRename();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Escape ends the rename like Enter and keeps the typed name; only CancelRename drops
            // it.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                // Read before the focus moves, because EndRename resets RenameIndex.
                const int row = RenameIndex;
                QLineEdit *value = row >= 0 && row < int(Rows.size()) ? Rows[std::size_t(row)].Value : nullptr;
                if (value && value->isEnabled() && value->isVisible() && window()->isVisible()) {
                    value->setFocus(); // leaving the editor ends the rename
                    // Without a FocusOut, for instance in a window that is not active, the editor
                    // is still open and is closed here.
                    if (EditRenameTag->isVisible())
                        EndRename();
                } else {
                    EndRename();
                }
                // The key is consumed, so that Enter does not press the dialog's default button
                // and Escape does not close the dialog.
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit *>(watched)) {
        // The rename editor was dealt with above, so this is a value edit losing focus.
        CopyValues();
    } else if (event->type() == QEvent::MouseButtonPress) {
        if (auto *label = qobject_cast<QLabel *>(watched); label && label->property("row").isValid()) {
            StartRename(label->property("row").toInt());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
