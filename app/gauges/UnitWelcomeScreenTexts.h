/*
 * Holds the wording of the welcome-screen wizards as inline compile-time records of number, own
 * name and English text. The records follow the course of the wizard: welcome, choice of screen,
 * import, scaling, agreement, transfer and end, followed by messages. Besides plain wording there
 * are a file filter with a syntax of its own, patterns with one %s, and three words that have to
 * be found inside the agreement.
 */
#pragma once
// Texts of the welcome-screen wizards.
#include "platform/UnitResString.h"

inline constexpr TResStringRec SWelcomeScreenWizard{47000, "SWelcomeScreenWizard", "Welcome Screen Wizard"};
inline constexpr TResStringRec SWelcomeTitle{47001, "SWelcomeTitle", "Welcome"};
inline constexpr TResStringRec SWelcomeToWizard{47002, "SWelcomeToWizard", "Welcome to the Welcome Screen Wizard"};
inline constexpr TResStringRec SWelcomeWizardText{47003, "SWelcomeWizardText",
                                                  "This wizard will allow you to add a welcome screen to your gauge."};
// This heading and the ones for import, scaling and transfer are each followed by an explanation
// whose name adds "Text".
inline constexpr TResStringRec SSelectWelcomeScreen{47004, "SSelectWelcomeScreen", "Select Welcome screen"};
inline constexpr TResStringRec SSelectWelcomeScreenText{47005, "SSelectWelcomeScreenText",
                                                        "Import a graphic or disable the welcome screen?"};
inline constexpr TResStringRec SSelectCustomDisplay{47006, "SSelectCustomDisplay",
                                                    "Select custom welcome screen display option"};
inline constexpr TResStringRec SImportAGraphic{47007, "SImportAGraphic", "Import a graphic"};
inline constexpr TResStringRec SNoWelcomeScreen{47008, "SNoWelcomeScreen", "No welcome screen"};
inline constexpr TResStringRec SDesign{47009, "SDesign", "Design"};
// Refers to the button by the caption in SDesign, so both must change together. It also tells the
// user to save in the editor first, because the picture comes back by way of the import.
inline constexpr TResStringRec SDesignText{
    47010, "SDesignText",
    "To design a custom graphic in the start-up image editor, click the Design button. Save your picture there and "
    "import it here."};
inline constexpr TResStringRec SImportGraphic{47011, "SImportGraphic", "Import Graphic"};
inline constexpr TResStringRec SImportGraphicText{47012, "SImportGraphicText",
                                                  "Select the filename of the graphic file to import"};
inline constexpr TResStringRec SSelectGraphic{47013, "SSelectGraphic", "Select the graphic to import"};
inline constexpr TResStringRec SBrowse{47014, "SBrowse", "Browse"};
// 2:1 is the ratio of a 128 x 64 screen, as 128 / 64 = 2. A 128 x 128 screen is 1:1, so this
// wording does not apply to it.
inline constexpr TResStringRec SRatioHint{
    47015, "SRatioHint",
    "To make use of the whole of the gauge display without distortion, the imported graphic should be of a ratio of "
    "2:1"};
inline constexpr TResStringRec SScalingMethod{47016, "SScalingMethod", "Scaling Method"};
inline constexpr TResStringRec SScalingMethodText{47017, "SScalingMethodText",
                                                  "Select the method in which to scale the imported graphic"};
inline constexpr TResStringRec SSelectScaling{47018, "SSelectScaling", "Select Image Scaling Method"};
// Keeping the ratio can leave part of the screen unused: a square picture on a 128 x 64 screen
// covers at most 64 x 64. The next option fills the screen but distorts such a picture.
inline constexpr TResStringRec SMaintainAspect{47019, "SMaintainAspect", "Maintain aspect ratio of original graphic"};
inline constexpr TResStringRec SStretchGraphic{47020, "SStretchGraphic", "Stretch graphic to fit screen size"};
inline constexpr TResStringRec STransferSetup{47021, "STransferSetup", "Transfer Setup"};
inline constexpr TResStringRec STransferSetupText{47022, "STransferSetupText", "Do you wish to transfer?"};
inline constexpr TResStringRec SReadBeforeTransfer{47023, "SReadBeforeTransfer",
                                                   "Please read the following before transfering to your gauge"};
// The bracketed words state the effect of each answer; keep them matched to what the choice does.
inline constexpr TResStringRec SNotAccept{47024, "SNotAccept", "Not Accept (Do not transfer to the gauge)"};
inline constexpr TResStringRec SAccept{47025, "SAccept", "Accept (Transfer to the gauge)"};
inline constexpr TResStringRec SWelcomePleaseWait{47026, "SWelcomePleaseWait", "Please Wait"};
inline constexpr TResStringRec STransferingData{47027, "STransferingData", "Transfering Data to instrument"};
// Same wording as SPleaseWaitDots of the gauge windows, but under another name, since a source
// including both headers could not have one name defined twice.
inline constexpr TResStringRec SPleaseWaitDotsWelcome{47028, "SPleaseWaitDotsWelcome", "Please wait...."};
inline constexpr TResStringRec SWizardIsComplete{47029, "SWizardIsComplete",
                                                 "The wizard is complete.\r\n\r\nClick Finish to exit the software."};
inline constexpr TResStringRec SExitWizard{47030, "SExitWizard", "Exit Wizard?"};
inline constexpr TResStringRec SUnableToLocateFile{47031, "SUnableToLocateFile", "Unable to locate file"};
inline constexpr TResStringRec SWelcomeScreen{47032, "SWelcomeScreen", "Welcome Screen"};
// Qt's filter syntax: ";;" separates the entries, and spaces separate the patterns in the
// brackets. Translate only the words before the brackets. The first entry is the sum of the next
// two, so a new extension goes into two places; a file ending in .jpeg shows only under All Files.
inline constexpr TResStringRec SImportGraphicFilter{
    47033, "SImportGraphicFilter",
    "All Valid Graphics (*.bmp *.jpg *.wmf *.emf);;Bitmaps (*.bmp *.jpg);;Meta Files (*.wmf *.emf);;All Files (*)"};
// The agreement and its three link words; a translation names the words of
// its own text (a word not found there is simply not a link).
inline constexpr TResStringRec SWelcomeAgreement{
    47034, "SWelcomeAgreement",
    "Vostrel offers the welcome screen in addition to the standard functions of your gauge. By transferring a "
    "picture you confirm that you hold the right to use it and to show it on the gauge's display. The picture "
    "replaces the Vostrel start-up screen; Vostrel's licensing conditions apply to the gauge with a welcome screen "
    "as they do to the software, and Vostrel accepts no responsibility for what a welcome screen shows. The full "
    "terms are in the software licence."};
// This word and the two below each occur once in the agreement, in lower case, so a search cannot
// hit the wrong place. Check that again after rewording the agreement.
inline constexpr TResStringRec SLinkStandard{47035, "SLinkStandard", "standard"};
inline constexpr TResStringRec SLinkLicensing{47036, "SLinkLicensing", "licensing"};
inline constexpr TResStringRec SLinkTerms{47037, "SLinkTerms", "terms"};
// The %s stands on a line of its own, which leaves room for a long string such as a path.
inline constexpr TResStringRec SPanelwrightMissing{
    47038, "SPanelwrightMissing", "The start-up image editor was not found:\r\n%s"};
inline constexpr TResStringRec SPictureNotDrawable{
    47039, "SPictureNotDrawable", "This metafile uses drawing commands that cannot be shown:\r\n%s"};
// Numbered 45900, outside the run 47000 to 47039 of the records above.
inline constexpr TResStringRec SWelcomeConnectionEnded{
    45900, "SWelcomeConnectionEnded", "The connection to the gauge ended before the welcome screen was transferred."};
