#pragma once
// Shell folders and the folder enumeration of the Windows program: entries
// with DOS times and attributes, found by wildcard.
//
// Paths use '/', and folder paths returned here end with '/'.
#include "platform/UnitShellFolders.h"

#include <QString>
#include <cstdint>
#include <memory>

// The shell folder (CSIDL_PERSONAL, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA,
// CSIDL_COMMON_APPDATA, CSIDL_TEMP) without a trailing '/'; empty when there
// is none. The Create form makes a missing folder.
QString GetShellFolder(int csidl);
QString GetShellFolderCreate(int csidl);
// The local application data folder (made when missing), else the roaming
// one; with a trailing '/'.
QString GetAppDataFolder();
// The temporary folder with a trailing '/'.
QString GetTempFolder();

// File attributes as the Windows program knows them.
inline constexpr std::uint32_t faReadOnly = 0x01;
inline constexpr std::uint32_t faHidden = 0x02;
inline constexpr std::uint32_t faSysFile = 0x04;
inline constexpr std::uint32_t faDirectory = 0x10;
inline constexpr std::uint32_t faArchive = 0x20;
// A symbolic link (with faDirectory when it points at a folder). Recursive
// walks must not descend into such entries.
inline constexpr std::uint32_t faSymLink = 0x400;

// Result codes of the folder enumeration (the Windows error numbers).
namespace FindResult {
inline constexpr int Success = 0;
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int InvalidHandle = 6;
inline constexpr int NoMoreFiles = 18;
} // namespace FindResult

struct TSearchState;

struct TSearchRec
{
    std::int32_t Time = 0; // last write, local DOS date-time
    std::uint32_t Size = 0; // low 32 bits
    std::uint32_t Attr = 0;
    QString Name;
    int FindHandle = -1; // -1 when closed
    qint64 FullSize = 0;
    std::shared_ptr<TSearchState> State;
};

// Enumerates the entries of a folder that match a pattern ("folder/*",
// "folder/*.tsb"; '*' and '?' in the last part, case ignored, "*.*" matches
// every name). Hidden and system entries are found too, and "*" also finds
// "." and "..". Returns 0 with the first entry in `rec`, or an error code
// (FindResult::FileNotFound when nothing matches, FindResult::PathNotFound
// when the folder is missing). Close with FindCloseEntry; closing twice is harmless.
int FindFirstEntry(const QString &pattern, TSearchRec &rec);
int FindNextEntry(TSearchRec &rec); // FindResult::NoMoreFiles at the end
void FindCloseEntry(TSearchRec &rec);

// True when the folder holds a sub-folder (other than "." and "..").
bool HasSubfolders(const QString &folder);
// A file or a folder of that path exists.
bool PathExists(const QString &path);
// By the lower-cased extension: ".jpg", ".bmp", ".wmf", ".emf"; ".pdf".
bool IsImageFile(const QString &path);
bool IsPdfFile(const QString &path);
