#pragma once
// One message with file attachments handed to the desktop's mail composer
// ("xdg-email", started with an argument list, never through a shell), open
// for the user to address and send.
//
//   auto mail = std::make_unique<TMAPIMail>();
//   mail->Subject = ...; mail->Attachments << folder->Path() + "Tessaly Report.pdf";
//   mail->TakeAttachmentFolder(std::move(folder));
//   mail->OnDone = [](TMAPIMail &m) { ... m.LastResult ... };
//   mail->Send();                       // returns at once
//
// The composer may read the attachments only when the user sends, so a
// private attachment folder given to the mail is removed at once when the
// hand-over failed and otherwise at program exit.
#include "platform/UnitResString.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;

inline constexpr TResStringRec SMapiUserCancelled{14000, "SMapiUserCancelled", "User cancelled request"};
inline constexpr TResStringRec SMapiFailure{14001, "SMapiFailure", "General MAPI failure"};
inline constexpr TResStringRec SMapiLogonFailure{14002, "SMapiLogonFailure", "Logon failure"};
inline constexpr TResStringRec SMapiDiskFull{14003, "SMapiDiskFull", "Disk full"};
inline constexpr TResStringRec SMapiInsufficientMemory{14004, "SMapiInsufficientMemory", "Insufficient memory"};
inline constexpr TResStringRec SMapiAccessDenied{14005, "SMapiAccessDenied", "Access denied"};
inline constexpr TResStringRec SMapiTooManySessions{14006, "SMapiTooManySessions", "Too many sessions"};
inline constexpr TResStringRec SMapiTooManyFiles{14007, "SMapiTooManyFiles", "Too many files open"};
inline constexpr TResStringRec SMapiTooManyRecipients{14008, "SMapiTooManyRecipients", "Too many recipients"};
inline constexpr TResStringRec SMapiAttachmentNotFound{14009, "SMapiAttachmentNotFound", "Attachment not found"};
inline constexpr TResStringRec SMapiAttachmentOpenFailure{14010, "SMapiAttachmentOpenFailure",
                                                          "Failed to open attachment"};
inline constexpr TResStringRec SMapiAttachmentWriteFailure{14011, "SMapiAttachmentWriteFailure",
                                                           "Failed to write attachment"};
inline constexpr TResStringRec SMapiUnknownRecipient{14012, "SMapiUnknownRecipient", "Unknown recipient"};
inline constexpr TResStringRec SMapiBadRecipType{14013, "SMapiBadRecipType", "Invalid recipient type"};
inline constexpr TResStringRec SMapiNoMessages{14014, "SMapiNoMessages", "No messages"};
inline constexpr TResStringRec SMapiInvalidMessage{14015, "SMapiInvalidMessage", "Invalid message"};
inline constexpr TResStringRec SMapiTextTooLarge{14016, "SMapiTextTooLarge", "Text too large."};
inline constexpr TResStringRec SMapiInvalidSession{14017, "SMapiInvalidSession", "Invalid session"};
inline constexpr TResStringRec SMapiTypeNotSupported{14018, "SMapiTypeNotSupported", "Type not supported"};
inline constexpr TResStringRec SMapiAmbiguousRecipient{14019, "SMapiAmbiguousRecipient", "Ambiguous recipient"};
inline constexpr TResStringRec SMapiMessageInUse{14020, "SMapiMessageInUse", "Message in use"};
inline constexpr TResStringRec SMapiNetworkFailure{14021, "SMapiNetworkFailure", "Network failure"};
inline constexpr TResStringRec SMapiInvalidEditFields{14022, "SMapiInvalidEditFields", "Invalid edit fields"};
inline constexpr TResStringRec SMapiInvalidRecips{14023, "SMapiInvalidRecips", "Invalid recipients"};
inline constexpr TResStringRec SMapiNotSupported{14024, "SMapiNotSupported", "Not supported"};
inline constexpr TResStringRec SMapiUnknownError{14025, "SMapiUnknownError", "Unknown Error Code: "};

// Result codes a send ends with (the messaging interface's numbers).
namespace MapiResults {
inline constexpr int Success = 0;
inline constexpr int Failure = 2;
inline constexpr int AccessDenied = 6;
inline constexpr int AttachmentNotFound = 11;
inline constexpr int AttachmentOpenFailure = 12;
inline constexpr int InvalidMessage = 17;
} // namespace MapiResults

// The text of a result code 1..26 (none for 7); "Unknown Error Code: n"
// for any other.
QString MapiErrorText(int result);

// A private folder (owner only) in the temporary folder for the files of
// one mail. Removed with everything in it when destroyed, unless it was
// kept until the program ends.
class TMailAttachmentFolder
{
public:
    TMailAttachmentFolder();
    ~TMailAttachmentFolder();
    TMailAttachmentFolder(const TMailAttachmentFolder &) = delete;
    TMailAttachmentFolder &operator=(const TMailAttachmentFolder &) = delete;

    bool IsValid() const { return !FPath.isEmpty(); }
    // With a trailing '/'; empty when the folder could not be made.
    QString Path() const { return FPath; }
    // Leaves the folder for the program's exit to remove.
    void KeepUntilExit();

private:
    QString FPath;
    bool FKept = false;
};

// Removes the folders kept until exit (also run when the program ends).
void RemoveKeptMailAttachments();

class TMAPIMail
{
public:
    TMAPIMail();
    ~TMAPIMail();
    TMAPIMail(const TMAPIMail &) = delete;
    TMAPIMail &operator=(const TMAPIMail &) = delete;

    QString Subject;
    QString Body;
    // One recipient a line: "CC:" and "BCC:" (any case) begin copy and
    // blind copy recipients, any other line is a main recipient.
    QStringList Recipients;
    QStringList Attachments;     // full paths
    QStringList AttachmentNames; // shown names, by index; missing: the file's own name
    // The desktop's composer always opens the message for editing; these
    // have no counterpart there and are kept for callers only.
    bool EditDialog = true;
    bool ResolveNames = false;
    bool RequestReceipt = false;
    QString SenderName;
    QString SenderAddress;

    // Result of the last send, 0 for success (set when the hand-over ended).
    int LastResult = MapiResults::Success;
    // Runs on the main thread when the hand-over has ended.
    std::function<void(TMAPIMail &mail)> OnDone;

    // The mail owns the folder its attachments are in.
    void TakeAttachmentFolder(std::unique_ptr<TMailAttachmentFolder> folder);
    TMailAttachmentFolder *AttachmentFolder() const { return FFolder.get(); }

    // Starts the composer and returns at once: false (LastResult set, the
    // attachment folder removed, OnDone run) when it cannot start.
    bool Send();
    bool Running() const;
    // The composer's argument list. An attachment whose shown name differs
    // from its file name is linked into the attachment folder under that
    // name first; a recipient beginning with '-' is left out, since the
    // composer would take it for an option.
    QStringList MailArguments();

private:
    void Finished(int result);

    std::unique_ptr<TMailAttachmentFolder> FFolder;
    std::unique_ptr<QProcess> FProcess;
};
