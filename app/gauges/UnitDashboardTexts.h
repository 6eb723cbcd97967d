/*
 * Holds the wording of the gauges dashboard as compile-time records, grouped into commands, gauge
 * details with connection and logging states, and statistics captions. A record pairs a number
 * with its own name as text and the English wording. The numbers rise by one inside a group, with
 * free numbers left between the groups. Since the constants are inline, many source files can
 * include them and still share one definition.
 */
#pragma once
// Texts of the gauges dashboard.
#include "platform/UnitResString.h"

// Captions of the commands, numbered 45500 to 45513. Opposite actions such as connect and
// disconnect have separate records, so one control that switches between them has to change its
// text.
inline constexpr TResStringRec SDashConnectAll{45500, "SDashConnectAll", "Connect All"};
inline constexpr TResStringRec SDashDisconnectAll{45501, "SDashDisconnectAll", "Disconnect All"};
inline constexpr TResStringRec SDashConnect{45502, "SDashConnect", "Connect"};
inline constexpr TResStringRec SDashDisconnect{45503, "SDashDisconnect", "Disconnect"};
inline constexpr TResStringRec SDashLinkBatch{45504, "SDashLinkBatch", "Link Gauge To Batch"};
inline constexpr TResStringRec SDashViewBatch{45505, "SDashViewBatch", "View Linked Batch"};
inline constexpr TResStringRec SDashRemoveBatch{45506, "SDashRemoveBatch", "Remove Link to Batch"};
inline constexpr TResStringRec SDashStartLogging{45507, "SDashStartLogging", "Start Logging"};
inline constexpr TResStringRec SDashStopLogging{45508, "SDashStopLogging", "Stop Logging"};
inline constexpr TResStringRec SDashFitToWidth{45509, "SDashFitToWidth", "Fit To Width"};
inline constexpr TResStringRec SDashShowAll{45510, "SDashShowAll", "Show All"};
inline constexpr TResStringRec SDashClearWarning{45511, "SDashClearWarning", "Clear Warning"};
inline constexpr TResStringRec SDashRemoveGauge{45512, "SDashRemoveGauge", "Remove Gauge"};
// A full question for a confirmation, unlike the short command caption before it.
inline constexpr TResStringRec SDashRemoveGaugeQuestion{45513, "SDashRemoveGaugeQuestion",
                                                        "Are you sure you wish to remove the gauge?"};

// The colon is part of the wording here, but Linked Batch and Interval Logging in this group have
// none, so code that adds its own colon would double it on some labels.
inline constexpr TResStringRec SDashGauge{45520, "SDashGauge", "Gauge:"};
inline constexpr TResStringRec SDashConnection{45521, "SDashConnection", "Connection:"};
inline constexpr TResStringRec SDashStatus{45522, "SDashStatus", "Status:"};
inline constexpr TResStringRec SDashType{45523, "SDashType", "Type:"};
inline constexpr TResStringRec SDashLinkedBatch{45524, "SDashLinkedBatch", "Linked Batch"};
inline constexpr TResStringRec SDashLocation{45525, "SDashLocation", "Location:"};
inline constexpr TResStringRec SDashIntervalLogging{45526, "SDashIntervalLogging", "Interval Logging"};
// The registered sign is written as an escape, which keeps the source text itself plain ASCII.
inline constexpr TResStringRec SDashBluetooth{45527, "SDashBluetooth", "Bluetooth\u00AE"};
inline constexpr TResStringRec SDashActiveSync{45528, "SDashActiveSync", "ActiveSync"};
// A format text that needs one integer, the port number: 3 gives "RS232 COM3". A reworded text
// must keep the %d.
inline constexpr TResStringRec SDashRS232{45529, "SDashRS232", "RS232 COM%d"};
inline constexpr TResStringRec SDashUSB{45530, "SDashUSB", "USB"};
// The connection states; the first as the program has always spelt it.
inline constexpr TResStringRec SDashConnecting{45531, "SDashConnecting", "Connnecting"};
inline constexpr TResStringRec SDashConnected{45532, "SDashConnected", "Connected"};
inline constexpr TResStringRec SDashDisconnecting{45533, "SDashDisconnecting", "Disconnecting"};
inline constexpr TResStringRec SDashDisconnected{45534, "SDashDisconnected", "Disconnected"};
// Takes an integer and then a text, in that order: 5 and "minutes" give "Currently logging every 5
// minutes".
inline constexpr TResStringRec SDashLoggingEvery{45535, "SDashLoggingEvery", "Currently logging every %d %s"};
// Has no placeholders, so it can be shown without formatting.
inline constexpr TResStringRec SDashLoggingOff{45536, "SDashLoggingOff", "Logging is currently disabled"};

// Captions of the statistics grid, by row (row 0 and the gaps have none).
inline constexpr TResStringRec SDashStatLast{45540, "SDashStatLast", "Last Reading"};
inline constexpr TResStringRec SDashStatReadings{45541, "SDashStatReadings", "Readings"};
inline constexpr TResStringRec SDashStatMean{45542, "SDashStatMean", "Mean"};
inline constexpr TResStringRec SDashStatCV{45543, "SDashStatCV", "Coefficient of Variation"};
inline constexpr TResStringRec SDashStatStdDev{45544, "SDashStatStdDev", "Standard Deviation"};
inline constexpr TResStringRec SDashStatMax{45545, "SDashStatMax", "Max"};
inline constexpr TResStringRec SDashStatMin{45546, "SDashStatMin", "Min"};
inline constexpr TResStringRec SDashStatRange{45547, "SDashStatRange", "Range"};
inline constexpr TResStringRec SDashStatOffset{45548, "SDashStatOffset", "Offset"};
inline constexpr TResStringRec SDashStatHigh{45549, "SDashStatHigh", "High Limit"};
inline constexpr TResStringRec SDashStatNominal{45550, "SDashStatNominal", "Nominal"};
inline constexpr TResStringRec SDashStatLow{45551, "SDashStatLow", "Low Limit"};
// The limit counts come first and the matching percentages follow in the same above, below order.
inline constexpr TResStringRec SDashStatAbove{45552, "SDashStatAbove", "No. above Limit"};
inline constexpr TResStringRec SDashStatBelow{45553, "SDashStatBelow", "No. Below Limit"};
inline constexpr TResStringRec SDashStatPctAbove{45554, "SDashStatPctAbove", "Percent above Limit"};
inline constexpr TResStringRec SDashStatPctBelow{45555, "SDashStatPctBelow", "Percent below Limit"};
