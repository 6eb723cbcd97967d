#pragma once
// A ruler along the top or the left of a page designer, in the report unit,
// following the page and the scroll position.
#include <QWidget>

class TPageDesigner;

enum class TRulerType { rtHorizontal, rtVertical };

// Sub-division and label spacing of a ruler: with `step` pixels per grid
// step, ticks every step / Subdivision, labels every LabelEvery ticks.
struct TRulerDivisions
{
    int Subdivision = 10;
    int LabelEvery = 10;
};
TRulerDivisions RulerDivisions(int step, int labelWidth);

class TPageRuler : public QWidget
{
public:
    explicit TPageRuler(QWidget *parent = nullptr);

    TRulerType RulerType() const { return FRulerType; }
    void SetRulerType(TRulerType value);
    TPageDesigner *Designer() const { return FDesigner; }
    void SetDesigner(TPageDesigner *designer) { FDesigner = designer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Paint(QPainter &painter, bool horizontal);

    TRulerType FRulerType = TRulerType::rtHorizontal;
    TPageDesigner *FDesigner = nullptr;
};
