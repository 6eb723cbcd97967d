#pragma once
// The "Reports" node's pane: it holds the report manager (TFormReports of
// reports/) and tells it what the main window tells the pane. The manager
// reaches the window through the report host (TAppReportHost).
//
//   auto pane = std::make_unique<TPaneReports>();
//   pane->Form().SetPageDesign(pageDesign);        // the program's design window
//   main->SetNodePane(TPaneNode::Reports, pane.get());
#include "app/shell/UnitDockedPane.h"

class TFormReports;

class TPaneReports : public TDockedPane
{
    Q_OBJECT
public:
    explicit TPaneReports(QWidget *parent = nullptr);
    ~TPaneReports() override;

    TFormReports &Form() const { return *FForm; }

    // The user's reports read again from their folder (the reports folder
    // may have changed); on show, both lists and the pages follow.
    void Reload() override;
    // Thumbnail quality or units may have changed: the pages drawn again.
    void SettingsChanged() override;
    // The toolbar's report buttons are the manager's own actions.
    QAction *PaneAction(TPaneAction role) const override;

private:
    TFormReports *FForm;
};
