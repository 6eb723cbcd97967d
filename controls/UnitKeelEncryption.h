#pragma once
// Holder of the sortable grid's encryption settings. It keeps values only:
// nothing is read, written or transformed with them.
#include <QObject>
#include <QString>

enum class TActionType { atEncryption, atDecryption };

class TKeelEncryption : public QObject
{

public:
    // Key of a component that was given none.
    static QString DefaultKey() { return QStringLiteral("KEELGRID"); }

    explicit TKeelEncryption(QObject *owner = nullptr) : QObject(owner) {}

    QString Input() const { return FInput; }
    void SetInput(const QString &v)
    {
        if (v != FInput)
            FInput = v;
    }
    QString Output() const { return FOutput; }
    void SetOutput(const QString &v)
    {
        if (v != FOutput)
            FOutput = v;
    }
    QString Key() const { return FKey; }
    void SetKey(const QString &v)
    {
        if (v != FKey)
            FKey = v;
    }
    TActionType Action() const { return FAction; }
    void SetAction(TActionType v) { FAction = v; }

private:
    QString FInput;
    QString FOutput;
    QString FKey;
    TActionType FAction = TActionType::atEncryption;
};
