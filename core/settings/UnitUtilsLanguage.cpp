// Language and locale of the user interface; other programs (workbooks, mail).
#include "core/text/UnitUtilsNames.h"
#include "core/pictures/UnitUtilsGraphics.h"
#include "core/settings/UnitUtilsLanguage.h"

#include "platform/UnitCodePage.h"
#include "platform/UnitException.h"
#include "platform/UnitFormat.h"
#include "platform/UnitLocalizer.h"
#include "core/text/UnitNumberText.h"
#include "core/text/UnitPerformance.h"
#include "platform/UnitRegistry.h"
#include "platform/UnitShellExecute.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPicture>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

// The id must be above zero and fit an unsigned 32-bit LCID. A missing key or value, 0 or a
// negative number falls back to the user's default locale.
LCID GetInstalledLocale()
{
    TRegistry reg(TRegistry::LocalMachine);
    qint64 id = 0;
    if (reg.OpenKeyReadOnly(QStringLiteral("Software\\Vostrel\\Tessaly\\Language"))
        && reg.TryReadInteger(QStringLiteral("LocaleID"), id) && id > 0 && id <= 0xFFFFFFFFll)
        return static_cast<LCID>(id);
    return UserDefaultLCID();
}

// Tries its sources in turn and then tests the result once, whichever source it came from.
// Installed languages drive the outer loop, so their order decides, not that of the switches: with
// DE listed ahead of FR, "-FR -DE" gives DE.
LCID GetLanguageLocale(const QStringList &arguments)
{
    LCID locale = 0;
    const QList<TLanguageInfo> languages = Localizer().Languages();
    for (const TLanguageInfo &lang : languages) {
        const QString code = LanguageCodeOfLCID(lang.LocaleID);
        if (code.isEmpty())
            continue;
        // The length test comes first and keeps arg[0] within bounds for an empty argument. For
        // the code "DE", "-de" has 3 = 2 + 1 characters and matches; "-deu" has 4 and does not.
        for (const QString &arg : arguments)
            if (arg.size() == code.size() + 1 && (arg[0] == QLatin1Char('-') || arg[0] == QLatin1Char('/'))
                && QStringView(arg).mid(1).compare(code, Qt::CaseInsensitive) == 0) {
                locale = lang.LocaleID;
                break;
            }
        if (locale)
            break;
    }
    if (!locale) {
        TRegistry reg(TRegistry::CurrentUser);
        qint64 id = 0;
        if (reg.OpenKeyReadOnly(QStringLiteral("Software\\Vostrel\\Tessaly\\Settings"))
            && reg.TryReadInteger(QStringLiteral("LocaleID"), id) && id > 0 && id <= 0xFFFFFFFFll)
            locale = static_cast<LCID>(id);
        else
            locale = GetInstalledLocale();
    }
    // A switch gets no exemption: even a language named on the command line gives way when its
    // ANSI code page differs from the system's.
    if (AnsiCodePageOfLCID(locale) != SystemAnsiCodePage())
        locale = Localizer().DefaultLocale();
    return locale;
}

LCID GetLanguageLocale()
{
    // Without an application object the list stays empty and the registry decides. The first
    // argument is the program's own name, hence mid(1).
    QStringList args;
    if (QCoreApplication::instance())
        args = QCoreApplication::arguments().mid(1);
    return GetLanguageLocale(args);
}

QString GetInstalledLanguageCode()
{
    return LanguageCodeOfLCID(GetInstalledLocale());
}

QString GetLanguageCode(const QStringList &arguments)
{
    return LanguageCodeOfLCID(GetLanguageLocale(arguments));
}

QString GetLanguageCode()
{
    return LanguageCodeOfLCID(GetLanguageLocale());
}

QString GetExcelPath()
{
    return FindDefaultApplication(QStringLiteral("application/vnd.ms-excel")).Program;
}

bool OpenInExcel(const QString &fileName)
{
    const TDefaultApplication app = FindDefaultApplication(QStringLiteral("application/vnd.ms-excel"));
    // Tested before the start, so a default that is registered but not executable gives False
    // here.
    if (app.Program.isEmpty() || !QFileInfo(app.Program).isExecutable() || fileName.isEmpty())
        return false;
    // An absolute path can never be taken for an option of the program.
    return ShellStartProgram(app.Program, app.Arguments + QStringList{QFileInfo(fileName).absoluteFilePath()});
}

bool IsMapiAvailable()
{
    return !FindProgram(QStringLiteral("xdg-email")).isEmpty();
}
