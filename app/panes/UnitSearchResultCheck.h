#pragma once
// Checks the file pane's search results against the disk once a search has
// ended, off the GUI thread: files gone since they were found, and files
// changed since (their entry read again as a row shows it). Tens of
// thousands of results take too long to look at between two paints.
//
//   auto check = std::make_unique<TSearchResultCheck>(std::move(entries));
//   check->OnChecked = [&](std::vector<TSearchResultCheck::TChange> &changes) { ... };
//   check->Start();
//   ...
//   check.reset();   // waits; OnChecked cleared first drops the answer
#include "platform/UnitVostThread.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TFileItem;

class TSearchResultCheck : public TVostThread
{
public:
    struct TChange
    {
        QString FileName;
        std::unique_ptr<TFileItem> Fresh; // null: the file is gone
    };

    // The entries as they were shown (name, type, time and size are looked at).
    explicit TSearchResultCheck(std::vector<std::unique_ptr<TFileItem>> entries);
    ~TSearchResultCheck() override;

    // Runs on the main thread with what differs from the disk (possibly
    // nothing); set before Start.
    std::function<void(std::vector<TChange> &)> OnChecked;

protected:
    void Execute() override;

private:
    std::vector<std::unique_ptr<TFileItem>> FEntries;
};
