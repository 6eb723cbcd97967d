#pragma once
// Failures of gauge communication. Every gauge family raises its own
// subclass; the download threads show the message as it stands.
#include "platform/UnitException.h"

class VostGaugeCommsException : public Exception
{
public:
    using Exception::Exception;
};
