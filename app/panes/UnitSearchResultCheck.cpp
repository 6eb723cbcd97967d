/*
 * Compares each entry with its file and delivers the differences in one call on the main thread;
 * ending early delivers nothing.
 */
#include "app/panes/UnitSearchResultCheck.h"

#include "core/files/UnitFileItem.h"

TSearchResultCheck::TSearchResultCheck(std::vector<std::unique_ptr<TFileItem>> entries)
    : FEntries(std::move(entries))
{
}

TSearchResultCheck::~TSearchResultCheck()
{
    TerminateAndWait();
}

void TSearchResultCheck::Execute()
{
    std::vector<TChange> changes;
    for (auto &entry : FEntries) {
        if (Terminated())
            return;
        // Taken before UpdateFromDisk, which refreshes the entry itself; afterwards there would be
        // nothing old to compare with.
        const auto time = entry->ModifiedTime;
        const auto size = entry->FileSize;
        if (!entry->UpdateFromDisk()) {
            changes.push_back({entry->FileName, nullptr});
            continue;
        }
        if (entry->ModifiedTime == time && entry->FileSize == size)
            continue;
        if (entry->IsBatchFile())
            entry->LoadHeader();
        QString name = entry->FileName;
        // The entry moves into the change, leaving a null slot in FEntries.
        changes.push_back({std::move(name), std::move(entry)});
    }
    Synchronize([this, &changes] {
        if (OnChecked)
            OnChecked(changes);
    });
}
