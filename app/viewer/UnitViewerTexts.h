/*
 * Holds the viewer's texts as constants, each a number, a string key and the English wording. The
 * numbers rise within groups that start at 43000, 43100, 43150, 43200 and 43300, and the gaps
 * between them leave room to add a text without renumbering. Texts with %s or %d are patterns that
 * the using code has to fill before showing them, so a reworded text must keep the same
 * placeholders in the same order. Being inline constexpr, each constant is one object shared by
 * all files that include the header.
 */
#pragma once
// Texts of the batch viewer, its tabs, the measurements grid and the file
// previews (identifier block 43000-43999).
#include "platform/UnitResString.h"

namespace ViewerTexts {

// Measurements grid and its dialogs.
inline constexpr TResStringRec SValue{43000, "SGridValue", "Value"};
// The key is not the constant's name for the first four texts: SType is keyed "SGridType". From
// SApplyOffsetQuestion on, key and name are the same, so look a text up by its key and not by the
// constant.
inline constexpr TResStringRec SType{43001, "SGridType", "Type"};
inline constexpr TResStringRec SStatus{43002, "SGridStatus", "Status"};
inline constexpr TResStringRec STag{43003, "SGridTag", "Tag"};
// Takes two texts with a space between them: "0.5" and "mm" give "Apply offset of 0.5 mm to this
// reading?".
inline constexpr TResStringRec SApplyOffsetQuestion{43004, "SApplyOffsetQuestion", "Apply offset of %s %s to this reading?"};
inline constexpr TResStringRec SApplyOffsetCaption{43005, "SApplyOffsetCaption", "Apply Offset?"};
inline constexpr TResStringRec SDoNotAskAgain{43006, "SDoNotAskAgain", "Do not ask again for this session."};
// The ampersand marks the access key on a Qt button: this one shows as Yes and answers to Alt+Y.
// SNo does the same with N.
inline constexpr TResStringRec SYes{43007, "SYes", "&Yes"};
inline constexpr TResStringRec SNo{43008, "SNo", "&No"};
inline constexpr TResStringRec SCancelReading{43009, "SCancelReading", "Cancel Reading"};
inline constexpr TResStringRec SUnCancelReading{43010, "SUnCancelReading", "Uncancel Reading"};
// The limit of 50 is part of the wording, so a change of the limit has to be made here too.
// STooManyBatches is the variant that names no number.
inline constexpr TResStringRec STooManyBatchesGrid{43011, "STooManyBatchesGrid",
                                                   "To many batches to analyse at once (maximum 50)."};
inline constexpr TResStringRec SManualEntry{43012, "SManualEntry", "M"};
inline constexpr TResStringRec STagEntry{43013, "STagEntry", "Tag Entry"};
inline constexpr TResStringRec SSequence{43014, "SSequence", "Sequence:"};
inline constexpr TResStringRec STagLabel{43015, "STagLabel", "Tag:"};
inline constexpr TResStringRec SCalibrate{43016, "SCalibrate", "Calibrate"};
inline constexpr TResStringRec SSetSeqTag{43017, "SSetSeqTag", "Set Seq/Tag"};
// Short form of SSequence, kept under a number of its own so that each can be worded to its space.
inline constexpr TResStringRec SSeqLabel{43018, "SSeqLabel", "Seq:"};
inline constexpr TResStringRec SOK{43019, "SOK", "OK"};
inline constexpr TResStringRec SCancelButton{43020, "SCancelButton", "Cancel"};

// Viewer.
inline constexpr TResStringRec SHeaderTab{43100, "SHeaderTab", "Header"};
inline constexpr TResStringRec SImageTab{43101, "SImageTab", "Image"};
inline constexpr TResStringRec SAnalysisTab{43102, "SAnalysisTab", "Analysis"};
inline constexpr TResStringRec SReportsTab{43103, "SReportsTab", "Reports"};
inline constexpr TResStringRec STooManyBatches{43104, "STooManyBatches", "To many batches to analyse at once."};
inline constexpr TResStringRec SAdvanced{43105, "SAdvanced", "Advanced"};
// Quotes the button by its caption, so rewording SAdvanced means rewording this text as well.
inline constexpr TResStringRec SModeDisable{43106, "SModeDisable",
                                            "Click the \"Advanced\" button to change analysis mode"};
inline constexpr TResStringRec SModeCombined{43107, "SModeCombined",
                                             "Multiple batches are being combined into a single batch."};
inline constexpr TResStringRec SModeAveraged{
    43108, "SModeAveraged", "Displayed measurements are the result of the original measurements being averaged."};
// The compiler joins neighbouring literals with nothing between them, so the space at the end of
// the first piece is needed to keep "applied" and "to" apart.
inline constexpr TResStringRec SModeSSPC{43109, "SModeSSPC",
                                         "Displayed measurements are the result of two averaging steps being applied "
                                         "to the original measurements."};
// The line break is part of the text and sets the caption in two lines.
inline constexpr TResStringRec SSelectRowanGauge{43110, "SSelectRowanGauge",
                                                 "Click here to select an\r\nVostrel Rowan/3 gauge"};
inline constexpr TResStringRec SSelectLiveGauge{
    43111, "SSelectLiveGauge", "Click here to select which gauge should send individual readings to this batch"};
inline constexpr TResStringRec SConnect{43112, "SConnect", "Connect"};
inline constexpr TResStringRec SDisconnect{43113, "SDisconnect", "Disconnect"};
inline constexpr TResStringRec SStartLogging{43114, "SStartLogging", "Start Logging"};
inline constexpr TResStringRec SStopLogging{43115, "SStopLogging", "Stop Logging"};
// Takes two integers, the position first: 2 and 5 give "Column 2 of 5".
inline constexpr TResStringRec SColumnOf{43116, "SColumnOf", "Column %d of %d"};
inline constexpr TResStringRec SSpotMeans{43117, "SSpotMeans", "Spot Means"};
inline constexpr TResStringRec SGroupMeans{43118, "SGroupMeans", "Group Means"};
// Carries no words, just the way two texts are joined: "A" and "B" give "A (B)".
inline constexpr TResStringRec SDescriptionOf{43119, "SDescriptionOf", "%s (%s)"};
inline constexpr TResStringRec SOverRangeReading{43120, "SOverRangeReading", "---"};
// The file name comes first, inside the quotes, then the reason after the colon; SSaveFailed takes
// its two values in the same order.
inline constexpr TResStringRec SBatchFileDamaged{43121, "SBatchFileDamaged",
                                                 "The batch file \"%s\" could not be read: %s"};
inline constexpr TResStringRec SReorder{43122, "SReorder", "Reorder"};
inline constexpr TResStringRec SToggleView{43123, "SToggleView", "Show or hide the folders and the file list"};
inline constexpr TResStringRec SBatchBack{43124, "SBatchBack", "Previous batch"};
inline constexpr TResStringRec SBatchForward{43125, "SBatchForward", "Next batch"};

// Saving edits.
inline constexpr TResStringRec SChangedElsewhere{
    43150, "SChangedElsewhere",
    "The batch file \"%s\" was changed by another program or a gauge while you edited it, and the same "
    "values were changed on both sides (%s).\r\n\r\nYes keeps your changes there, No keeps the other changes "
    "there. Either way every change that does not clash is kept. Cancel leaves the file as it is now and "
    "shows it."};
// Takes the file name, then the reason the file cannot be read. The text spells out what No does
// and asks the question that Yes answers, so it belongs in a box with those two buttons; the blank
// line sets the question apart from the finding.
inline constexpr TResStringRec SUnreadableOnDisk{
    43151, "SUnreadableOnDisk",
    "The batch file \"%s\" on disk can no longer be read (%s).\r\n\r\nReplace it with the batch as you see it "
    "here? No leaves the file as it is."};
// Takes the file name alone. No gives up the edits here, whereas in SUnreadableOnDisk it is
// described as leaving the file alone, so the two answers are not to be treated alike.
inline constexpr TResStringRec SFileGone{43152, "SFileGone",
                                         "The batch file \"%s\" no longer exists.\r\n\r\nWrite it again with your "
                                         "changes? No forgets them."};
inline constexpr TResStringRec SSaveFailed{43153, "SSaveFailed", "The batch file \"%s\" could not be saved: %s"};
// This and the next two are fragments and not sentences: they start in lower case and have no full
// stop, so that they read on inside the parentheses of SChangedElsewhere.
inline constexpr TResStringRec SClashHeader{43154, "SClashHeader", "the batch details"};
// Takes the batch as text: "7" gives "readings of batch 7".
inline constexpr TResStringRec SClashReadings{43155, "SClashReadings", "readings of batch %s"};
inline constexpr TResStringRec SClashBatches{43156, "SClashBatches", "the batches of the file"};

// Header tab.
inline constexpr TResStringRec SFileLocation{43200, "SFileLocation", "File Location:"};
inline constexpr TResStringRec SBatchID{43201, "SBatchID", "Batch ID:"};
inline constexpr TResStringRec SReadings{43202, "SReadings", "Readings:"};
inline constexpr TResStringRec SDateCreated{43203, "SDateCreated", "Date Created:"};
inline constexpr TResStringRec SBatchType{43204, "SBatchType", "Batch Type:"};
inline constexpr TResStringRec SDateUpdated{43205, "SDateUpdated", "Date Updated:"};
inline constexpr TResStringRec SProbeSerial{43206, "SProbeSerial", "Probe Serial:"};
inline constexpr TResStringRec SProbeType{43207, "SProbeType", "Probe Type:"};
inline constexpr TResStringRec SProbeSubTypes{43208, "SProbeSubTypes", "Probe Sub Types:"};
inline constexpr TResStringRec SGaugeType{43209, "SGaugeType", "Gauge Type:"};
inline constexpr TResStringRec SGaugeMeasureType{43210, "SGaugeMeasureType", "Gauge Measure Type:"};
inline constexpr TResStringRec SCalibrationMethod{43211, "SCalibrationMethod", "Calibration Method:"};
inline constexpr TResStringRec SUnits{43212, "SUnits", "Units:"};
inline constexpr TResStringRec SResolution{43213, "SResolution", "Resolution:"};
inline constexpr TResStringRec SNote{43214, "SNote", "Note:"};
// The parentheses take a text: "mm" gives "Offset (mm):". The high limit, nominal and low limit
// captions follow the same pattern, while the matching "Applied" captions are fixed and need no
// formatting.
inline constexpr TResStringRec SOffsetCaption{43215, "SOffsetCaption", "Offset (%s):"};
inline constexpr TResStringRec SHighLimitApplied{43216, "SHighLimitApplied", "High Limit Applied:"};
inline constexpr TResStringRec SHighLimitCaption{43217, "SHighLimitCaption", "High Limit (%s):"};
inline constexpr TResStringRec SNominalApplied{43218, "SNominalApplied", "Nominal Applied:"};
inline constexpr TResStringRec SNominalCaption{43219, "SNominalCaption", "Nominal (%s):"};
inline constexpr TResStringRec SLowLimitApplied{43220, "SLowLimitApplied", "Low Limit Applied:"};
inline constexpr TResStringRec SLowLimitCaption{43221, "SLowLimitCaption", "Low Limit (%s):"};
inline constexpr TResStringRec SAddCustomTag{43222, "SAddCustomTag", "Add Custom Tag"};
// In a Qt caption a single ampersand would mark an access key and vanish; doubled, it shows as
// one: "Current Date & Time".
inline constexpr TResStringRec SCurrentDateTime{43223, "SCurrentDateTime", "Current Date && Time"};
inline constexpr TResStringRec SDeleteTagQuestion{43224, "SDeleteTagQuestion",
                                                  "Are you sure you want to delete this tag?"};
inline constexpr TResStringRec SGaugeTypeNone{43225, "SGaugeTypeNone", "None"};
// Here the placeholder is the value itself, already turned into text, and not a part of the
// caption as in SOffsetCaption. The two gauge limit texts below work the same way.
inline constexpr TResStringRec SGaugeOffset{43226, "SGaugeOffset", "Gauge Offset: %s"};
inline constexpr TResStringRec SGaugeHighLimit{43227, "SGaugeHighLimit", "Gauge High Limit: %s"};
inline constexpr TResStringRec SGaugeLowLimit{43228, "SGaugeLowLimit", "Gauge Low Limit: %s"};
inline constexpr TResStringRec SDeleteTagHint{43229, "SDeleteTagHint", "Delete this tag"};

// Picture tab and previews.
inline constexpr TResStringRec SImportHint{43300, "SImportHint", "Right click to import an image into the batch"};
inline constexpr TResStringRec SImportImage{43301, "SImportImage", "Import Image..."};
inline constexpr TResStringRec SReplaceImage{43302, "SReplaceImage", "Replace Image..."};
inline constexpr TResStringRec SRemoveImage{43303, "SRemoveImage", "Remove Image"};
inline constexpr TResStringRec SSelectPicture{43304, "SSelectPicture", "Select Picture"};
// In the form of Qt's file dialogs: entries are separated by two semicolons, and the patterns
// stand in parentheses with spaces between them. The dialog starts with the first entry unless
// told otherwise, so their order matters. A new picture type has to be added to "All Graphics" and
// to the group it belongs to.
inline constexpr TResStringRec SPictureFilter{
    43305, "SPictureFilter",
    "All Graphics (*.jpg *.bmp *.emf *.wmf);;Bitmaps (*.bmp *.jpg);;Metafiles (*.emf *.wmf);;All Files (*)"};
inline constexpr TResStringRec SOpenWithDesktop{43306, "SOpenWithDesktop", "Open with the desktop's program"};
inline constexpr TResStringRec SNoInWindowPreview{43307, "SNoInWindowPreview",
                                                  "This kind of document cannot be shown here."};
inline constexpr TResStringRec SPdfNotShown{43308, "SPdfNotShown", "The PDF document could not be shown."};

} // namespace ViewerTexts
