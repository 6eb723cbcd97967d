#pragma once
// The Windows shell folders the program asks for, by their CSIDL numbers,
// backed by the XDG folders:
//   CSIDL_PERSONAL        documents folder
//   CSIDL_APPDATA         user config folder (~/.config)
//   CSIDL_LOCAL_APPDATA   user data folder (~/.local/share)
//   CSIDL_COMMON_APPDATA  system data folder (/usr/local/share or /usr/share:
//                         the first of the system data folders that holds
//                         "Tessaly", else the last one)
//   CSIDL_TEMP            temporary folder (no CSIDL on Windows; ours)
// Paths use '/' and have no trailing '/'.
//
// Tests redirect every folder to <dir>/<name> ("Personal", "AppData",
// "LocalAppData", "CommonAppData", "Temp") with the environment variable
// TESSALY_SHELL_FOLDERS_DIR, or one folder with SetShellFolderOverride.
#include <QString>

inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_TEMP = 0x7F01;

// The folder's path; empty for an unknown id or when the system has none.
// With `create` a missing folder is made (empty when that fails).
QString GetShellFolderPath(int csidl, bool create);

// Replaces one folder (an empty path removes the override).
void SetShellFolderOverride(int csidl, const QString &path);
