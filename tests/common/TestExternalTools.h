#pragma once
// Readers this project did not write, run on the files it writes: Python
// scripts (csv, zipfile, xml, xlrd), Info-ZIP, LibreOffice, librsvg, ImageMagick.
// scripts/setup.sh installs them all; LibreOffice tests still skip where
// soffice is missing, as on a machine set up by hand.
#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace TestExternalTools {

struct TToolResult
{
    bool Started = false;
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
    QString Describe() const
    {
        return QStringLiteral("exit %1\n--- stdout\n%2\n--- stderr\n%3")
            .arg(ExitCode)
            .arg(QString::fromUtf8(Out), QString::fromUtf8(Err));
    }
};

// Runs a program with arguments, input on stdin; bounded by timeoutMs.
inline TToolResult RunTool(const QString &program, const QStringList &args, const QByteArray &input = {},
                           int timeoutMs = 60000)
{
    TToolResult r;
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return r;
    r.Started = true;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.Err = "timed out";
        return r;
    }
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAllStandardOutput();
    r.Err = p.readAllStandardError();
    return r;
}

// A Python 3 that can import every module named (the system one first: the
// Debian packages install there); empty when none can.
inline QString PythonWith(const QStringList &modules)
{
    QStringList candidates{QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates << onPath;
    for (const QString &python : candidates) {
        TToolResult r = RunTool(python, {QStringLiteral("-c"), QStringLiteral("import ") + modules.join(u',')});
        if (r.Started && r.ExitCode == 0)
            return python;
    }
    return {};
}

// Runs a Python script (text) with arguments using a Python that has the
// modules; fails the test when there is none.
inline TToolResult RunPython(const QStringList &modules, const QString &script, const QStringList &args = {})
{
    const QString python = PythonWith(modules);
    if (python.isEmpty()) {
        ADD_FAILURE() << "no python3 with " << modules.join(u',').toStdString()
                      << " (scripts/setup.sh installs it)";
        return {};
    }
    return RunTool(python, QStringList{QStringLiteral("-c"), script} + args);
}

// The full path of a program, empty when it is not installed.
inline QString FindTool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

} // namespace TestExternalTools
