#pragma once
// The scrolling host of a page editor: sizes the editor to the zoom and keeps
// the rulers in step with scrolling.
#include <QScrollArea>

class TPageEditor;
class TPageRuler;

enum class TZoomType { ztPageWidth, ztFullPage, ztPercentage };

class TPageDesigner : public QScrollArea
{
public:
    explicit TPageDesigner(QWidget *parent = nullptr);
    // The editor, a child, outlives this part of the designer: it must not
    // call back into it while QWidget destroys it.
    ~TPageDesigner() override;

    TZoomType ZoomType() const { return FZoomType; }
    void SetZoomType(TZoomType value);
    // 1.0: the editor is as wide as the visible area. Keeps the same share of
    // the scrollable distance scrolled.
    double ZoomValue() const { return FZoomValue; }
    void SetZoomValue(double value);

    TPageEditor *PageEditor() const { return FPageEditor; }
    // Hosts the editor (not owned by the designer's user; Qt parents it).
    void SetPageEditor(TPageEditor *editor);
    TPageRuler *TopRuler() const { return FTopRuler; }
    TPageRuler *LeftRuler() const { return FLeftRuler; }
    void SetTopRuler(TPageRuler *ruler);
    void SetLeftRuler(TPageRuler *ruler);

    void LayoutEditor();
    void RepaintAll();
    void InvalidateAll();
    // The editor forgets its designer.
    void EditorGone() { FPageEditor = nullptr; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TZoomType FZoomType = TZoomType::ztFullPage;
    double FZoomValue = 1.0;
    TPageEditor *FPageEditor = nullptr;
    TPageRuler *FTopRuler = nullptr;
    TPageRuler *FLeftRuler = nullptr;
};
