#pragma once
// A layout that sets its items left to right at their preferred widths and
// starts a new row where the next one would not fit, so nothing it holds is
// pushed out of sight by a narrow window or long captions. An item wider
// than the whole row is narrowed to the row (down to its minimum).
#include <QLayout>
#include <QList>

class TFlowLayout : public QLayout
{
public:
    explicit TFlowLayout(QWidget *parent = nullptr, int hSpacing = 4, int vSpacing = 2);
    ~TFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    // Insert a widget before the item at index (at the end when out of range).
    void InsertWidget(int index, QWidget *widget);

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    // The layout's last item takes the rest of its row (so a bar's trailing
    // group can keep itself right-aligned).
    void SetStretchLast(bool value) { FStretchLast = value; }

private:
    // Lays the items out in rect (or only measures when apply is false);
    // gives the height used.
    int DoLayout(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> FItems;
    int FHSpacing;
    int FVSpacing;
    bool FStretchLast = false;
};
