#pragma once
// Sets an environment variable for one scope and restores it (or its
// absence) afterwards.
#include <QByteArray>
#include <QtGlobal>

class TEnvGuard
{
public:
    TEnvGuard(const char *name, const QByteArray &value)
        : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~TEnvGuard()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    TEnvGuard(const TEnvGuard &) = delete;
    TEnvGuard &operator=(const TEnvGuard &) = delete;

private:
    const char *FName;
    bool FHad;
    QByteArray FOld;
};
