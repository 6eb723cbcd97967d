#include "app/panes/UnitBatchSearchRunner.h"

#include "core/folders/UnitThreadBatchSearch.h"

#include <QTimer>

#include <algorithm>

TBatchSearchRunner::TBatchSearchRunner(QObject *parent) : QObject(parent) {}

TBatchSearchRunner::~TBatchSearchRunner()
{
    FClosing = true;
    if (FCurrent)
        FStopping.push_back(std::move(FCurrent));
    for (auto &search : FStopping)
        search->Terminate();
    // Each waits for its thread, serving its pending calls (dropped above).
    FStopping.clear();
}

void TBatchSearchRunner::Start(const QString &folder, std::uint16_t criteria, const QString &text)
{
    Stop();
    auto search = std::make_unique<TThreadBatchSearch>(folder, criteria, text);
    TThreadBatchSearch *raw = search.get();
    search->OnFound = [this, raw] {
        if (!FClosing && raw == FCurrent.get() && OnFound)
            OnFound(*raw->FileItem);
    };
    // Runs on the main thread while the search thread waits for it, so the
    // object is freed a moment later, never here.
    search->OnTerminate = [this, raw](TVostThread *) { Ended(raw); };
    FCurrent = std::move(search);
    FCurrent->Start();
}

void TBatchSearchRunner::Stop()
{
    if (!FCurrent)
        return;
    FCurrent->Terminate();
    FStopping.push_back(std::move(FCurrent));
}

void TBatchSearchRunner::Ended(TThreadBatchSearch *search)
{
    if (FClosing)
        return;
    const bool current = search == FCurrent.get();
    if (current)
        FStopping.push_back(std::move(FCurrent));
    QTimer::singleShot(0, this, [this, search] { Forget(search); });
    if (current && OnFinished)
        OnFinished();
}

void TBatchSearchRunner::Forget(TThreadBatchSearch *search)
{
    const auto it = std::find_if(FStopping.begin(), FStopping.end(),
                                 [search](const auto &s) { return s.get() == search; });
    if (it != FStopping.end())
        FStopping.erase(it); // its Execute is over: the join is immediate
}
