#pragma once
// Runs the file pane's batch searches (TThreadBatchSearch), one at a time as
// far as the pane can tell: Stop returns at once, and a search asked to stop
// finishes the folder in hand on its own while a new one may already run.
// Only the current search reports; what a stopped search still finds, and
// its end, are dropped. Main thread only.
//
//   TBatchSearchRunner runner;
//   runner.OnFound = [&](const TFileItem &hit) { results.Add()->Assign(&hit); };
//   runner.OnFinished = [&] { ... the search ended by itself ... };
//   runner.Start(folder, SearchCriteria::FileName, text);
//   ...
//   runner.Stop();   // never blocks the window
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TFileItem;
class TThreadBatchSearch;

class TBatchSearchRunner : public QObject
{
    Q_OBJECT
public:
    explicit TBatchSearchRunner(QObject *parent = nullptr);
    // Ends every search, waiting for each (their reports are dropped).
    ~TBatchSearchRunner() override;

    // Each hit of the current search, in the order found.
    std::function<void(const TFileItem &)> OnFound;
    // The current search ended by itself (after its last hit).
    std::function<void()> OnFinished;

    // Stops the running search (as Stop) and starts a new one.
    void Start(const QString &folder, std::uint16_t criteria, const QString &text);
    // Asks the running search to end; returns at once.
    void Stop();
    bool Running() const { return FCurrent != nullptr; }
    // The running search, or null.
    TThreadBatchSearch *Current() const { return FCurrent.get(); }
    // Searches asked to stop that have not finished yet.
    int Stopping() const { return static_cast<int>(FStopping.size()); }

private:
    void Ended(TThreadBatchSearch *search);
    void Forget(TThreadBatchSearch *search);

    std::unique_ptr<TThreadBatchSearch> FCurrent;
    std::vector<std::unique_ptr<TThreadBatchSearch>> FStopping;
    bool FClosing = false;
};
