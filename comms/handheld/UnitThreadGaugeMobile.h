#pragma once
// The download thread of the handheld ("VOSTREL_MOBILE"): lists the batch
// files in the handheld's "My Coatings" folder and imports the picked ones
// with their pictures, through the remote API (platform/UnitRapi.h).
#include "comms/threadbase/UnitThreadGaugeComms.h"

#include <QByteArray>

inline constexpr TResStringRec SMobileCommsError{12660, "SMobileCommsError", "Communications Error"};
inline constexpr TResStringRec SMobileFileTooLarge{12661, "SMobileFileTooLarge",
                                                   "Communications Error: (Handheld file too large)"};

class TThreadGaugeMobile : public TThreadGaugeComms
{
public:
    TThreadGaugeMobile(std::int32_t AGaugeKey, std::uint8_t ACategory, std::uint8_t AMode,
                       const TCommsTimings &timings = {});
    ~TThreadGaugeMobile() override;

protected:
    void Execute() override;
    void ListBatches();
    void ImportBatches();

    // A remote connection for this thread: True when usable. Each started
    // connection is ended by EndConnection.
    bool StartConnection();
    static std::int32_t HeaderCount(const QString &path);
    QByteArray ReadWholeFile(const QString &path);
    static void FileTimes(const QString &path, TDateTime &creation, TDateTime &lastWrite);
};
