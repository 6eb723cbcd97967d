#pragma once
// Deleting, copying and moving files and whole folder trees of the data
// storage. The user is asked before anything existing is replaced; the
// registered gauges' links follow moved files and are dropped with deleted
// or replaced ones; queued background saves of a deleted or replaced file
// are dropped, and those of a moved file follow it, so the saver never
// brings a file back.
//
// Walks never enter a symbolic link to a folder: DeleteTree removes the
// link itself, CopyTree and MoveTree leave it where it is. A link to a file
// (or a dangling one) is copied and moved as a link with the same target,
// never as the content it leads to. A copy never
// writes through a link at the destination: files are written beside their
// destination and renamed into place, which replaces a link rather than its
// target, and a destination folder that is a link is refused.
//
// Every failure raises Exception with one of the messages below; what was
// done before it stays done. A Cancel raises ETreeCancelled.
#include "platform/UnitException.h"
#include "platform/UnitResString.h"

#include <QString>

#include <functional>

inline constexpr TResStringRec SUnableToDeleteDirectory{3600, "SUnableToDeleteDirectory",
                                                        "Unable to delete directory %s"};
inline constexpr TResStringRec SUnableToDeleteFile{3601, "SUnableToDeleteFile", "Unable to delete file %s"};
inline constexpr TResStringRec SDestinationSameAsSource{3602, "SDestinationSameAsSource",
                                                        "Destination same as source folder"};
inline constexpr TResStringRec SCopyCancelled{3603, "SCopyCancelled", "Copy of file and folders cancelled"};
inline constexpr TResStringRec SUnableToCreateDirectories{3604, "SUnableToCreateDirectories",
                                                          "Unable to create directories"};
inline constexpr TResStringRec SCannotReadSource{3605, "SCannotReadSource",
                                                 "Cannot read from the source file or disk"};
inline constexpr TResStringRec SUnableToMoveFile{3606, "SUnableToMoveFile", "Unable to move file %s"};
inline constexpr TResStringRec SFolderAlreadyExists{
    3607, "SFolderAlreadyExists",
    "The folder already contains a folder named '%s'\r\n"
    "\r\n"
    "If the files in the existing folder have the same name as the files in the\r\n"
    "folder you are moving or copying, they will be replaced.  Do you still\r\n"
    "want to move or copy the folder?"};
inline constexpr TResStringRec SFileAlreadyExists{3608, "SFileAlreadyExists",
                                                  "The folder already contains a file named '%s'\r\n"
                                                  "\r\n"
                                                  "Would you like to replace the existing file?"};
inline constexpr TResStringRec SUnableToCopyFile{3609, "SUnableToCopyFile", "Unable to copy file %s"};

// The user's Cancel.
class ETreeCancelled : public Exception
{
public:
    using Exception::Exception;
};

// Answers to the replace questions (buttons Yes, No, Cancel and Yes to All).
enum class TTreeAnswer { Yes, No, Cancel, YesToAll };

struct TTreeQuestion
{
    bool IsFolder = false;
    QString Name;    // the existing destination's name, without its folder
    QString Message; // the question as shown, Name filled in
};

using TTreeConfirm = std::function<TTreeAnswer(const TTreeQuestion &)>;

// Told of each file (or link) before it is copied, moved or deleted, with
// its path; raising (ETreeCancelled for the user's Cancel) ends the
// operation there, what was done before it staying done.
using TTreeProgress = std::function<void(const QString &path)>;

// The question the application shows when a call passes none. Without one
// every question is answered Cancel, so nothing is replaced unasked.
void SetTreeConfirmation(TTreeConfirm confirm);
// Asks the question set above (Cancel when there is none).
TTreeAnswer AskTreeConfirmation(const TTreeQuestion &question);

// Deletes a file, or a folder's matching sub-folders and files and then the
// folder (which must then be empty; with the mask "*.*" a folder left
// behind raises). Every gauge linked to a deleted file is unlinked (the
// gauge list saved once per file when one was) and its queued saves dropped.
void DeleteTree(const QString &path, const QString &mask = QStringLiteral("*.*"), const TTreeProgress &progress = {});

// Copies a file or a folder tree. yesToAll is shared by the whole operation:
// once set (by the caller or a Yes to All) nothing more is asked and
// existing files are replaced. Copying changes no gauge link, except that a
// replaced destination file loses its links and queued saves as if deleted.
void CopyTree(const QString &source, const QString &destination, bool &yesToAll,
              const QString &mask = QStringLiteral("*.*"), const TTreeConfirm &confirm = {},
              const TTreeProgress &progress = {});

// Moves a file or a folder tree; the same questions as CopyTree. Gauges
// linked to a moved file are linked to its new path once the move has
// succeeded; what the user left out, or what failed, stays at the source
// with the folders that hold it.
void MoveTree(const QString &source, const QString &destination, bool &yesToAll,
              const QString &mask = QStringLiteral("*.*"), const TTreeConfirm &confirm = {},
              const TTreeProgress &progress = {});
