#pragma once
// One replay of a template's layout: the work page (a copy of the current
// template page carrying its items' progress) and the template page it came
// from. The outputs step it page by page; MaterialisePages starts it at a
// checkpoint.
//
//   TLayoutReplay replay(Template);      // resets every template page
//   for (int i = 0; i < out.Count(); ++i) {
//       replay.Step(i, scratch);         // scratch := page i, then advance
//       ...draw scratch...
//   }
#include "reports/pages/UnitPage.h"

#include <memory>

class TReport;

class TLayoutReplay
{
public:
    // Resets every template page; the work page is a copy of page 0.
    explicit TLayoutReplay(TReport &Template);
    ~TLayoutReplay();
    TLayoutReplay(const TLayoutReplay &) = delete;
    TLayoutReplay &operator=(const TLayoutReplay &) = delete;

    const TPage &Work() const { return *FWork; }
    int TemplateIndex() const { return FTemplateIndex; }
    // Continues from a materialised output page made from template page t.
    void StartAt(const TPage &checkpoint, int templateIndex);
    // One output page done: its items advance; a finished template page
    // gives way to the next.
    void Advance();
    // out := a full copy of the work page numbered index + 1, then Advance.
    void Step(int index, TPage &out);
    // The work page itself numbered index + 1, for an output's last page:
    // nothing follows it, so it is handed over instead of copied and
    // advanced. The replay then starts again from an empty work page.
    std::unique_ptr<TPage> TakeLast(int index);

private:
    TReport &FTemplate;
    std::unique_ptr<TPage> FWork;
    int FTemplateIndex = 0;
};

// Lays a template out into an output report a few pages at a time, so that a
// window can show the first pages while the rest follow (TReport::Expand
// runs it to the end at once). The template's items keep no layout state of
// their own, so pages may be materialised between steps.
class TReportExpansion
{
public:
    // Resets the template and clears the output.
    TReportExpansion(TReport &output, TReport &Template);
    ~TReportExpansion();
    TReportExpansion(const TReportExpansion &) = delete;
    TReportExpansion &operator=(const TReportExpansion &) = delete;

    bool Done() const;
    // Adds at most `pages` output pages; true when the layout is complete.
    bool Step(int pages);

private:
    TReport &FOutput;
    TReport &FTemplate;
    TLayoutReplay FReplay;
};
