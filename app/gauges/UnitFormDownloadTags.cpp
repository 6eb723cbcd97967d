#include "app/gauges/UnitFormDownloadTags.h"

#include "app/shell/UnitAppTexts.h"
#include "app/shell/UnitPrompts.h"
#include "app/dialogs/UnitFormDownloadBatches.h"
#include "app/gauges/UnitGaugeTexts.h"
#include "controls/UnitUIHelpers.h"
#include "controls/buttons/UnitVostXpButton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace FormDownloadTagsImpl {

// Posted by a delete button: the rows are rebuilt once its click is over.
constexpr QEvent::Type RebuildRowsEvent = static_cast<QEvent::Type>(0x83E9);

QImage DeleteGlyph()
{
    QImage glyph(16, 16, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xC0392B), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    return glyph;
}

} // namespace FormDownloadTagsImpl

using namespace FormDownloadTagsImpl;

namespace FormDownloadTagsRegistry {
TFormDownloadTags *Instance = nullptr;
}

TFormDownloadTags *FormDownloadTags()
{
    return FormDownloadTagsRegistry::Instance;
}

TFormDownloadTags::TFormDownloadTags(QWidget *parent) : QDialog(parent)
{
    if (!FormDownloadTagsRegistry::Instance)
        FormDownloadTagsRegistry::Instance = this;
    setObjectName(QStringLiteral("FormDownloadTags"));
    setWindowTitle(LoadResString(SInitialTagsTitle));
    LabelTagName = new QLabel(LoadResString(STagName), this);
    LabelTagName->setObjectName(QStringLiteral("LabelTagName"));
    LabelValue = new QLabel(LoadResString(STagValue), this);
    LabelValue->setObjectName(QStringLiteral("LabelValue"));
    QFont bold = LabelTagName->font();
    bold.setBold(true);
    LabelTagName->setFont(bold);
    LabelValue->setFont(bold);
    auto *headings = new QWidget(this);
    headings->setFixedHeight(20);
    LabelTagName->setParent(headings);
    LabelValue->setParent(headings);

    ScrollBoxDefaultTags = new QScrollArea(this);
    ScrollBoxDefaultTags->setObjectName(QStringLiteral("ScrollBoxDefaultTags"));
    ScrollBoxDefaultTags->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBoxDefaultTags->setWidgetResizable(false);
    PanelDefaultTags = new QWidget;
    PanelDefaultTags->setObjectName(QStringLiteral("PanelDefaultTags"));
    ScrollBoxDefaultTags->setWidget(PanelDefaultTags);
    ScrollBoxDefaultTags->viewport()->installEventFilter(this);
    SpeedButtonAddCustomTag = new TVostXpButton(PanelDefaultTags);
    SpeedButtonAddCustomTag->setObjectName(QStringLiteral("SpeedButtonAddCustomTag"));
    SpeedButtonAddCustomTag->SetCaption(LoadResString(SAddCustomTag));
    SpeedButtonAddCustomTag->setFixedHeight(24);
    SpeedButtonAddCustomTag->OnClick = [this](QObject *) { AddCustomTag(); };
    EditRenameTag = new QLineEdit(PanelDefaultTags);
    EditRenameTag->setObjectName(QStringLiteral("EditRenameTag"));
    EditRenameTag->setFrame(false);
    EditRenameTag->hide();
    EditRenameTag->installEventFilter(this);

    ButtonOK = new QPushButton(LoadResString(SOK), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(LoadResString(SCancel), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(headings);
    layout->addWidget(ScrollBoxDefaultTags, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    resize(420, 320);
    ApplyUIFont(this);
}

TFormDownloadTags::~TFormDownloadTags()
{
    if (FormDownloadTagsRegistry::Instance == this)
        FormDownloadTagsRegistry::Instance = nullptr;
}

int TFormDownloadTags::NameWidth() const
{
    return std::max(121, QFontMetrics(LabelTagName->font()).horizontalAdvance(LabelTagName->text()));
}

void TFormDownloadTags::FormShow()
{
    LabelTagName->setGeometry(17, 2, NameWidth(), 18);
    const int valueLeft = std::max(132, LabelTagName->geometry().right() + 1 + 5);
    LabelValue->setGeometry(valueLeft, 2, 200, 18);
    EditRenameTag->setFixedWidth(NameWidth());
    RenameIndex = -1;
    EditRenameTag->hide();
    BuildTagRows();
    if (!Rows.empty())
        Rows.front().Value->setFocus();
}

void TFormDownloadTags::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFormDownloadTags::BuildTagRows()
{
    const int count = Tags.Count();
    while (int(Rows.size()) > count) {
        TTagRow &row = Rows.back();
        if (row.Value && row.Value->hasFocus())
            setFocus();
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
            row.Name->setProperty("row", j);
            row.Name->setCursor(Qt::IBeamCursor);
            row.Name->installEventFilter(this);
            row.Name->show();
        }
        if (!row.Value) {
            row.Value = new QLineEdit(PanelDefaultTags);
            row.Value->setObjectName(QStringLiteral("EditTagValue%1").arg(j));
            connect(row.Value, &QLineEdit::editingFinished, this, [this] { CopyValues(); });
            row.Value->show();
        }
        if (!row.Delete) {
            row.Delete = new TVostXpButton(PanelDefaultTags);
            row.Delete->setProperty("row", j);
            row.Delete->SetFlat(true);
            row.Delete->SetGlyph(DeleteGlyph());
            row.Delete->resize(20, 20);
            row.Delete->OnClick = [this, button = row.Delete](QObject *) { DeleteTag(button->property("row").toInt()); };
            row.Delete->show();
        }
        row.Name->setText(Tags.GetItem(j)->Tag);
        row.Value->setText(Tags.GetItem(j)->Value);
    }
    PlaceRows();
    // Tab order: down the rows, the name editor before its row's value.
    QWidget *previous = nullptr;
    for (const TTagRow &row : Rows) {
        if (previous)
            setTabOrder(previous, row.Value);
        previous = row.Value;
    }
    if (previous)
        setTabOrder(previous, ButtonOK);
}

void TFormDownloadTags::PlaceRows()
{
    const int width = ScrollBoxDefaultTags->viewport()->width();
    const int count = int(Rows.size());
    PanelDefaultTags->resize(width, count * 32 + 34);
    SpeedButtonAddCustomTag->setGeometry(6, count * 32 + 2, width - 12, 24);
    const int nameWidth = NameWidth();
    for (int j = 0; j < count; ++j) {
        TTagRow &row = Rows[std::size_t(j)];
        row.Name->setGeometry(8, j * 32 + 5, nameWidth, 18);
        const int left = 8 + nameWidth + 5;
        row.Value->setGeometry(left, j * 32 + 2, std::max(20, width - left - 34), 22);
        row.Delete->move(width - 28, j * 32 + 3);
    }
    if (RenameIndex >= 0 && RenameIndex < count)
        EditRenameTag->move(Rows[std::size_t(RenameIndex)].Name->pos());
}

void TFormDownloadTags::CopyValues()
{
    for (int j = 0; j < int(Rows.size()) && j < Tags.Count(); ++j)
        Tags.GetItem(j)->Value = Rows[std::size_t(j)].Value->text();
}

void TFormDownloadTags::StartRename(int row)
{
    if (RenameIndex >= 0)
        CommitRename();
    if (row < 0 || row >= int(Rows.size()))
        return;
    RenameIndex = row;
    const TTagRow &r = Rows[std::size_t(row)];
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

void TFormDownloadTags::CommitRename()
{
    if (FCommitting || RenameIndex < 0)
        return;
    FCommitting = true;
    if (RenameIndex < Tags.Count())
        Tags.GetItem(RenameIndex)->Tag = EditRenameTag->text();
    RenameIndex = -1;
    EditRenameTag->hide();
    CopyValues();
    BuildTagRows();
    FCommitting = false;
}

void TFormDownloadTags::DeleteTag(int row)
{
    if (Prompts().Message(this, LoadResString(SDeleteTagQuestion), QString(), QMessageBox::Yes | QMessageBox::No,
                          TPromptKind::Question) != QMessageBox::Yes)
        return;
    CommitRename();
    CopyValues();
    if (row < 0 || row >= Tags.Count())
        return;
    Tags.Delete(row);
    // The rows show the remaining tags at once (so no later copy of the
    // values shifts them); the surplus row, whose button is being clicked,
    // is freed once the click is over.
    for (int j = 0; j < int(Rows.size()); ++j) {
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
    QCoreApplication::postEvent(this, new QEvent(RebuildRowsEvent));
}

void TFormDownloadTags::AddCustomTag()
{
    CommitRename();
    CopyValues();
    Tags.Add();
    BuildTagRows();
    StartRename(Tags.Count() - 1);
}

void TFormDownloadTags::accept()
{
    CommitRename();
    CopyValues();
    QDialog::accept();
}

bool TFormDownloadTags::event(QEvent *event)
{
    if (event->type() == RebuildRowsEvent) {
        BuildTagRows();
        return true;
    }
    return QDialog::event(event);
}

bool TFormDownloadTags::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ScrollBoxDefaultTags->viewport() && event->type() == QEvent::Resize) {
        PlaceRows();
    } else if (watched == EditRenameTag) {
        if (event->type() == QEvent::FocusOut && EditRenameTag->isVisible()) {
            CommitRename();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                const int row = RenameIndex;
                QLineEdit *value = row >= 0 && row < int(Rows.size()) ? Rows[std::size_t(row)].Value : nullptr;
                if (value && value->isEnabled() && value->isVisible()) {
                    value->setFocus(); // leaving the editor commits
                    if (EditRenameTag->isVisible())
                        CommitRename();
                } else {
                    CommitRename();
                }
                return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        if (auto *label = qobject_cast<QLabel *>(watched); label && label->parent() == PanelDefaultTags) {
            StartRename(label->property("row").toInt());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
