#pragma once
// One exception base for the whole program: every failure carries a message
// that the user interface shows as it stands.
#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A text that does not read as a number or a date.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// Picture bytes that do not hold a picture of their kind (the picture holder
// of batches and reports, and the bitmap loader of the controls).
class EInvalidGraphic : public Exception
{
public:
    using Exception::Exception;
};
