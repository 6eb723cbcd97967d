#pragma once
// A read-only box with a drop-down check list: the user ticks any number of
// items and the box shows a summary ("None", the one ticked item, "Multiple"
// or "All"). The list opens in a window of its own that never takes the
// keyboard focus from the box, so keys keep working while it is open.
#include "controls/UnitGridTypes.h"
#include "platform/UnitResString.h"

#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QWidget>

inline constexpr TResStringRec SCheckedNone{20110, "SCheckedNone", "None"};
inline constexpr TResStringRec SCheckedAll{20111, "SCheckedAll", "All"};
inline constexpr TResStringRec SCheckedMultiple{20112, "SCheckedMultiple", "Multiple"};

class TAEGCheckedCombo;

// The records a combo may be bound to: the single-tick summary moves the
// cursor to the first record whose field text equals the ticked caption.
class TComboDataSet
{
public:
    virtual ~TComboDataSet() = default;
    virtual bool Active() const = 0;
    virtual int RecordCount() const = 0;
    virtual QString FieldText(int record, const QString &field) const = 0;
    virtual void SetRecNo(int record) = 0;
    virtual void DisableControls() = 0;
    virtual void EnableControls() = 0;
};

// The drop-down button: the theme's combo drop-down part, or a speed-button
// face with an arrow.
class TAEGComboButton : public QWidget
{
    Q_OBJECT
public:
    explicit TAEGComboButton(TAEGCheckedCombo *combo, QWidget *parent);
    bool Pressed() const { return FPressed; }
    bool Hot() const { return FHot; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    TAEGCheckedCombo *FCombo;
    bool FPressed = false;
    bool FHot = false;
};

// The popup check list; remembers the anchor of Shift-click ranges.
class TAEGPopupGrid : public QListWidget
{
    Q_OBJECT
public:
    explicit TAEGPopupGrid(TAEGCheckedCombo *combo);
    int RangeAnchor() const { return FAnchor; }
    void SetRangeAnchor(int value) { FAnchor = value; }
    bool Checked(int index) const;
    // Width from an item's left edge that counts as its check box.
    int CheckBoxWidth() const;
    // A left click at a point of the list, with Shift or not.
    void ClickAt(const QPoint &viewportPos, bool shift);
    void SetBottomMargin(int value) { setViewportMargins(0, 0, 0, value); }

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    TAEGCheckedCombo *FCombo;
    int FAnchor = -1;
};

class TAEGCheckedCombo : public QWidget
{
    Q_OBJECT
    friend class TAEGPopupGrid;
    friend class TAEGComboButton;

public:
    explicit TAEGCheckedCombo(QWidget *parent = nullptr);
    ~TAEGCheckedCombo() override;

    const QStringList &Items() const { return FItems; }
    // Copies the items; every change of the items clears all ticks.
    void SetItems(const QStringList &value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    QString Text() const { return FText; }

    bool GetChecked(int index) const;
    void SetChecked(int index, bool value);
    int CheckedCount() const { return FCheckedCount; }

    void DropDown();
    void CloseUp();
    bool DroppedDown() const;

    int Columns() const { return FColumns; }
    int Rows() const { return FRows; }
    int ItemsPerColumn() const { return FItemsPerColumn; }
    int TextMargin() const { return FTextMargin; }
    int MinHeight() const;

    TAEGPopupGrid *Popup() const { return FPopup; }
    TAEGComboButton *Button() const { return FButton; }
    QWidget *ButtonHolder() const { return FHolder; }

    // Data binding; the data set is not owned.
    void SetDataSource(TComboDataSet *value);
    TComboDataSet *DataSource() const { return FDataSource; }
    QString DataField() const { return FDataField; }
    void SetDataField(const QString &value) { FDataField = value; }

    TNotifyEvent OnChange;
    std::function<void(QObject *Sender, QString &Text)> OnSelectedText;
    TKeyEvent OnKeyDown;
    TNotifyEvent OnClick;
    std::function<void(QObject *, Qt::MouseButton, TShiftState, int X, int Y)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void ReloadPopup();
    void UpdateSummary();
    void LocateRecord(const QString &caption);
    // One more or one less tick after a popup click or Space.
    void ClickCheck(int index);
    void ToggleSelected();
    void ButtonClicked();
    void HidePopup(bool focus);
    void LayoutButton();
    void UpdateTextMargin();
    bool IsOwnWidget(QObject *o) const;

    QStringList FItems;
    bool FSorted = false;
    QString FText;
    int FCheckedCount = 0;
    int FColumns = 0;
    int FRows = 0;
    int FItemsPerColumn = 0;
    int FTextMargin = 0;
    bool FLocating = false;
    QWidget *FHolder;
    TAEGComboButton *FButton;
    TAEGPopupGrid *FPopup;
    TComboDataSet *FDataSource = nullptr;
    QString FDataField;
};
