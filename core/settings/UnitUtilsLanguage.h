#pragma once
// The user-interface language from the command line and the registry, and
// the desktop programs the shell hands files to (spreadsheets, mail).
#include "platform/UnitLocale.h"

#include <QString>
#include <QStringList>

// The machine-wide language: local machine "Software\Vostrel\Tessaly\Language",
// value "LocaleID" (text or number), else the user's default locale.
LCID GetInstalledLocale();
// The user-interface language: the first installed language whose code is a
// switch of the command line ("-DE", "/de"), else the current user's
// "Software\Vostrel\Tessaly" section "Settings" value "LocaleID", else
// GetInstalledLocale. A language whose ANSI code page is not the program's
// gives the localizer's default language.
LCID GetLanguageLocale(const QStringList &arguments);
LCID GetLanguageLocale(); // with the application's arguments
QString GetInstalledLanguageCode();
QString GetLanguageCode(const QStringList &arguments);
QString GetLanguageCode();

// The desktop's default program for ".xls" files (full path); empty when none.
QString GetExcelPath();
// Opens the file in that program, without waiting; False when there is none
// or it cannot start.
bool OpenInExcel(const QString &fileName);
// Mail can be handed over: "xdg-email" is installed.
bool IsMapiAvailable();
