/*
 * Declares the user's texts as constants, each a lookup key paired with its English wording.
 * LoadResString takes such a constant, searches the loaded language for the key and uses the
 * wording given here when it finds none or an empty one. A key must match the name in the language
 * files letter for letter, so renaming one silently brings its text back to English.
 */
#pragma once
// Panelwright's texts. A language file translates each by its name (the
// German ones stand in the main program's shared language file).
#include "panelwright/UnitLanguage.h"

namespace Panelwright {

inline constexpr TResString SPwCaption{"SPwCaption", "Panelwright"};
// The & marks the letter that opens the menu with Alt; a translation places its own.
inline constexpr TResString SPwMenuFile{"SPwMenuFile", "&File"};
inline constexpr TResString SPwMenuEdit{"SPwMenuEdit", "&Edit"};
inline constexpr TResString SPwMenuHelp{"SPwMenuHelp", "&Help"};
inline constexpr TResString SPwImportGraphic{"SPwImportGraphic", "Import Graphic"};
inline constexpr TResString SPwImportGraphicHint{"SPwImportGraphicHint", "Import a bitmap or windows meta file"};
inline constexpr TResString SPwSave{"SPwSave", "Save"};
inline constexpr TResString SPwSaveHint{"SPwSaveHint", "Save design to a bitmap"};
inline constexpr TResString SPwClear{"SPwClear", "Clear"};
inline constexpr TResString SPwClearHint{"SPwClearHint", "Clear design area"};
// Serves as the window title of TFormText.
inline constexpr TResString SPwText{"SPwText", "Text"};
inline constexpr TResString SPwExit{"SPwExit", "Exit"};
inline constexpr TResString SPwUndo{"SPwUndo", "Undo"};
inline constexpr TResString SPwRedo{"SPwRedo", "Redo"};
inline constexpr TResString SPwAbout{"SPwAbout", "About"};
inline constexpr TResString SPwEscape{"SPwEscape", "Escape"};
inline constexpr TResString SPwModified{"SPwModified", "Modified"};
inline constexpr TResString SPwPlaceText{"SPwPlaceText", "Press ESCAPE to abandon, or left click to place"};
inline constexpr TResString SPwAbandonDesign{"SPwAbandonDesign",
                                             "Are you sure you wish to abandon the changes to the page design?"};
inline constexpr TResString SPwSaveChanges{"SPwSaveChanges", "Save changes to this page?"};
// In Qt's filter syntax ";;" parts the choices and the brackets hold the patterns to match, so a
// translation may change the words but not these.
inline constexpr TResString SPwImportFilter{
    "SPwImportFilter", "All Valid Graphics (*.bmp *.jpg *.jpeg *.png *.gif);;Bitmaps (*.bmp *.jpg *.jpeg);;"
                       "All Files (*)"};
inline constexpr TResString SPwSaveFilter{"SPwSaveFilter", "Bitmaps (*.bmp);;All Files (*)"};
// %1 and %2 are places for QString::arg and must both survive translation; the sentence brings its
// own full stop after %2.
inline constexpr TResString SPwCannotImport{"SPwCannotImport", "The picture \"%1\" cannot be imported: %2."};
inline constexpr TResString SPwCannotSave{"SPwCannotSave", "The design could not be saved to \"%1\": %2."};
// The five reasons from here to SPwNotAPicture start in lower case and carry no full stop, because
// they finish a sentence like the one in SPwCannotImport: cannot be imported: the file is cut
// short.
inline constexpr TResString SPwFileMissing{"SPwFileMissing", "the file does not exist"};
inline constexpr TResString SPwFileTooLarge{"SPwFileTooLarge", "the file is too large for a picture"};
inline constexpr TResString SPwFileCut{"SPwFileCut", "the file is cut short"};
inline constexpr TResString SPwFileDamaged{"SPwFileDamaged", "the file is damaged"};
inline constexpr TResString SPwNotAPicture{"SPwNotAPicture", "it is not a picture Panelwright can read"};
inline constexpr TResString SPwScalingCaption{"SPwScalingCaption", "Select Image Scaling Method"};
inline constexpr TResString SPwOriginalAspect{"SPwOriginalAspect", "Maintain aspect ratio of original graphic"};
inline constexpr TResString SPwScaleGraphic{"SPwScaleGraphic", "Stretch graphic to fit screen size"};
inline constexpr TResString SPwOK{"SPwOK", "OK"};
inline constexpr TResString SPwCancel{"SPwCancel", "Cancel"};
inline constexpr TResString SPwFont{"SPwFont", "Font"};
inline constexpr TResString SPwFontSize{"SPwFontSize", "Size"};
inline constexpr TResString SPwAboutTitle{"SPwAboutTitle", "Panelwright start-up screen editor"};
inline constexpr TResString SPwLegalNotice{"SPwLegalNotice", "Copyright Vostrel. All rights reserved."};

} // namespace Panelwright
