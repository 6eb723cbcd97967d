// Laying a template out into output pages: each template page is repeated
// until all its items report themselves complete. Only checkpoint pages keep
// a full copy; the rest are filled on demand by replaying from the nearest
// checkpoint before them.
#include "reports/UnitReportLayout.h"

#include "reports/pages/UnitReport.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace ReportLayoutImpl {

std::unique_ptr<TPage> CopyOfPage(const TPage &source)
{
    auto page = std::make_unique<TPage>();
    page->Assign(source);
    return page;
}

void ResetTemplate(TReport &Template)
{
    for (int i = 0; i < Template.Count(); ++i)
        Template.GetPage(i)->ResetPages();
}

} // namespace ReportLayoutImpl

TLayoutReplay::TLayoutReplay(TReport &Template) : FTemplate(Template)
{
    // The reset comes before the copy, so the work page starts without progress from an earlier
    // run. An empty template gets an empty page, which keeps FWork from being null.
    ReportLayoutImpl::ResetTemplate(Template);
    if (Template.Count() > 0)
        FWork = ReportLayoutImpl::CopyOfPage(*Template.GetPage(0));
    else
        FWork = std::make_unique<TPage>();
}

TLayoutReplay::~TLayoutReplay() = default;

void TLayoutReplay::StartAt(const TPage &checkpoint, int templateIndex)
{
    // The checkpoint carries its items' progress, so the pages before it need no replay.
    FWork->Assign(checkpoint);
    FTemplateIndex = templateIndex;
}

void TLayoutReplay::Advance()
{
    FWork->CompletePage();
    // A template page whose items need three output pages gives template index 0 for outputs 0 to
    // 2 and 1 for output 3. After the last template page the index equals the template's count,
    // which is what Done() tests.
    if (FWork->AllComplete()) {
        ++FTemplateIndex;
        if (FTemplateIndex < FTemplate.Count())
            FWork->Assign(*FTemplate.GetPage(FTemplateIndex));
    }
}

void TLayoutReplay::Step(int index, TPage &out)
{
    out.Assign(*FWork);
    out.Materialised = true;
    out.TemplateIndex = FTemplateIndex;
    out.PageNumber = index + 1;
    Advance();
}

std::unique_ptr<TPage> TLayoutReplay::TakeLast(int index)
{
    std::unique_ptr<TPage> page = std::exchange(FWork, std::make_unique<TPage>());
    page->Materialised = true;
    page->TemplateIndex = FTemplateIndex;
    page->PageNumber = index + 1;
    return page;
}

TReportExpansion::TReportExpansion(TReport &output, TReport &Template)
    : FOutput(output), FTemplate(Template), FReplay(Template)
{
    output.Clear();
}

TReportExpansion::~TReportExpansion() = default;

bool TReportExpansion::Done() const
{
    return FReplay.TemplateIndex() >= FTemplate.Count();
}

bool TReportExpansion::Step(int pages)
{
    for (int k = 0; k < pages && !Done(); ++k) {
        const int n = FOutput.Count();
        TPage *out = FOutput.AddPage();
        const TPage &work = FReplay.Work();
        // Page 0 is a checkpoint too, since 0 leaves no remainder, so a replay can start at the
        // front. Pages in between take only their properties, batch range and folder, and stay
        // marked as not materialised.
        if (n % TReport::CheckpointInterval != 0) {
            out->Properties().CopyValues(work.Properties());
            out->BatchList = work.BatchList;
            out->FirstBatchIndex = work.FirstBatchIndex;
            out->LastBatchIndex = work.LastBatchIndex;
            out->BaseFolder = work.BaseFolder;
            out->Materialised = false;
        } else {
            out->Assign(work);
            out->Materialised = true;
        }
        // The index is noted before Advance, which may already move on to the next template page.
        out->TemplateIndex = FReplay.TemplateIndex();
        FReplay.Advance();
    }
    return Done();
}

void TReport::Expand(TReport &Template)
{
    TReportExpansion expansion(*this, Template);
    while (!expansion.Step(CheckpointInterval)) {
    }
}

void TReport::MaterialisePages(TReport &Template, int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, Count() - 1);
    // When the whole range is filled already, the return below spares the template's reset and the
    // replay.
    bool missing = false;
    for (int i = first; i <= last && !missing; ++i)
        missing = !GetPage(i)->Materialised;
    if (!missing)
        return;
    TLayoutReplay replay(Template);
    int j = first;
    // Suppose pages 0 and 20 are full copies and 23 to 24 are wanted. The search goes back from 23
    // to 20, the replay starts there, pages 20 to 22 are only advanced over, and 23 and 24 are
    // filled.
    for (; j >= 1; --j) {
        const TPage *page = GetPage(j);
        if (page->Materialised) {
            replay.StartAt(*page, page->TemplateIndex);
            break;
        }
    }
    if (j < 1)
        j = 0; // the replay already starts at template page 0
    for (; j < Count() && j <= last; ++j) {
        TPage *page = GetPage(j);
        if (j >= first && !page->Materialised) {
            page->Assign(replay.Work());
            page->Materialised = true;
            page->TemplateIndex = replay.TemplateIndex();
            page->PageNumber = j + 1;
        }
        // Skipped pages advance the replay as well, because a page's content depends on the
        // progress made before it.
        replay.Advance();
    }
}
