/*
 * Holds the rows of the decoder list as decoder ids and answers what a grid needs: columns, texts,
 * pictures, colours, order and menus. Records are fetched through the lookup at each use, so a row
 * can outlive its record and the methods must cope with a null decoder. UpdateDecoder adds, keeps
 * or removes a row and reports what to redraw, while Sort fixes the order that later insertions
 * follow. The list kind selects the columns, the filter and the menus; the timebase decoder is
 * what the difference columns compare against, and the track supplies the timelines.
 */
#include "console/decoders/DecoderListModel.h"

#include "console/decoders/DecoderFilter.h"
#include "core/comm/CommMessages.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/ConversionHelper.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMStatus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace {

// The places of the time-synchronisation values in the decoder record.
constexpr size_t kLastSync = 0;
constexpr size_t kSyncOffset = 1;
constexpr size_t kNetworkLag = 2;
constexpr size_t kClockCorrection = 3;
constexpr size_t kHardwareRtc = 4;
constexpr size_t kHardwareUtc = 5;

constexpr uint8_t kGpsLocked = 0x02;
constexpr uint8_t kAcPowerBit = 0x01;
constexpr uint8_t kChargingBit = 0x02;
// Two temperature bytes that mean no value. StatusNumber must test them before its signed cast,
// which would turn 200 into -56 and 255 into -1.
constexpr uint8_t kNoTemperature = 200;
constexpr uint8_t kNoTemperatureAlt = 255;
constexpr uint8_t kLowestVoltage = 81;
constexpr uint8_t kHighestVoltage = 254;
constexpr int32_t kPowerOffType = 6;
constexpr uint8_t kLoopDecoderClass = 0;

const char* const kNetwork = "lgHeader_Network_Settings";
const char* const kTiming = "lgHeader_Timing_Settings";
const char* const kTimeline = "lgHeader_Timeline";
const char* const kGps = "lgHeader_GPS";
const char* const kStatus = "lgHeader_Status";
const char* const kSync = "lgHeader_Synchronization_Status";

bool HasValue(int64_t time) {
    // Zero is not the marker for a missing time, so it passes here. The difference methods reject
    // zero themselves.
    return time != CDMDecoder::kNoTime;
}

bool Connected(const CDMDecoder& decoder) {
    return decoder.GetConnectionState() != 0;
}

bool OnPort(const CDMDecoder& decoder) {
    return decoder.GetPort() != -1;
}

// Addresses are kept as they travel: the first byte in memory is the first number.
uint32_t HostOrder(uint32_t address) {
    uint8_t bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           bytes[3];
}

std::string Number(int64_t value) {
    return std::to_string(value);
}

std::string Time(int64_t time) {
    char text[48] = "";
    FormatTimeSpan(text, sizeof text, time, 1, 4, false);
    return text;
}

std::string SignedTime(int64_t difference) {
    // The negation is done on the unsigned type, where it wraps instead of overflowing. A
    // difference of -1500 is formatted as 1500 with "-" in front; zero gets a "+".
    const uint64_t magnitude = difference < 0 ? 0 - static_cast<uint64_t>(difference)
                                              : static_cast<uint64_t>(difference);
    char text[48] = "";
    FormatTimeSpan(text, sizeof text, static_cast<int64_t>(magnitude), 1, 4, false);
    return std::string(difference < 0 ? "-" : "+") + text;
}

std::string Formatted(const char* key, const std::string& argument) {
    const CLanguages* languages = CLanguages::Current();
    // When no language table is current, the key itself is returned without the argument.
    return languages != nullptr ? languages->GetTextArg(key, argument) : std::string(key);
}

// Serves both Less and CellText, so they agree on when a status value is missing: no status at
// all, a reading outside its valid range, or a column that does not come from the status. Less
// sorts a missing value apart from the real ones, while CellText picks a blank, "0" or "No"
// depending on the column.
std::optional<int64_t> StatusNumber(const CDMDecoder& decoder, int column) {
    const CDMStatus* status = decoder.GetLatestStatus();
    if (status == nullptr) {
        return std::nullopt;
    }
    switch (column) {
        case DecoderListModel::kSatellitesColumn:
            return status->GetSatellites();
        case DecoderListModel::kNoiseColumn:
            return status->GetNoise();
        case DecoderListModel::kTemperatureColumn:
            if (status->GetTemperature() == kNoTemperature ||
                status->GetTemperature() == kNoTemperatureAlt) {
                return std::nullopt;
            }
            // The byte holds a signed number, so 246 reads as -10.
            return static_cast<int8_t>(status->GetTemperature());
        case DecoderListModel::kAcPowerColumn:
            return (status->GetPowerFlags() & kAcPowerBit) != 0 ? 1 : 0;
        case DecoderListModel::kChargingColumn:
            return (status->GetPowerFlags() & kChargingBit) != 0 ? 1 : 0;
        case DecoderListModel::kVoltageColumn:
            if (status->GetVoltage() < kLowestVoltage || status->GetVoltage() > kHighestVoltage) {
                return std::nullopt;
            }
            return status->GetVoltage();
        default:
            return std::nullopt;
    }
}

bool GpsOk(const CDMDecoder& decoder) {
    const CDMStatus* status = decoder.GetLatestStatus();
    // A decoder without a status passes as having GPS. The synchronisation method plays no part
    // here; CellColors looks at it before it turns the text red.
    return status == nullptr || (status->GetGpsState() & kGpsLocked) != 0;
}

// A value to sort on: a text, a number, or nothing (sorts after every value when ascending).
struct SortValue {
    bool present = false;
    // A column fills either the text or the number and leaves the other at its default. Less can
    // therefore compare both as one pair whatever the column is.
    std::string text;
    int64_t number = 0;
};

SortValue NumberValue(std::optional<int64_t> number) {
    SortValue value;
    value.present = number.has_value();
    value.number = number.value_or(0);
    return value;
}

SortValue TextValue(std::string text) {
    SortValue value;
    value.present = true;
    value.text = std::move(text);
    return value;
}

std::optional<int64_t> TimeValue(const CDMDecoder& decoder, size_t index) {
    const int64_t time = decoder.GetTimeValue(index);
    // Takes the kNoTime marker out of circulation, so callers cannot sort or print it as if it
    // were a time.
    return HasValue(time) ? std::optional<int64_t>(time) : std::nullopt;
}

}  // namespace

// Widths fit the console's font: the serial number, the timeline names and the synchronisation
// captions are wider than the rest, and the row picture and "- ?? -" share the first column.
std::vector<DecoderListModel::ColumnDef> DecoderListModel::Columns(int listKind) {
    std::vector<ColumnDef> columns = {
        {kImageColumn, "", "", 70, false, true},
        {kNameColumn, "lgLabel_Decoder", "", 130, false, true},
        {kSerialColumn, "lgLabel_Serial_Number", "", 130, true, true},
        {kVersionColumn, "lgLabel_Version", "", 60, false, true},
        {kFirmwareDateColumn, "lgLabel_FirmwareDate", "", 110, true, false},
        {kFirmwareTimeColumn, "lgLabel_FirmwareTime", "", 110, true, false},
        {kIpColumn, "lgLabel_IPAddress", kNetwork, 90, true, true},
        {kSubnetColumn, "lgLabel_SubnetMask", kNetwork, 90, true, false},
        {kGatewayColumn, "lgLabel_Gateway", kNetwork, 90, true, false},
        {kDnsColumn, "lgLabel_DNSServer", kNetwork, 90, true, false},
    };
    // Lists of other kinds end with the ten columns above. The timing, timeline, GPS, status and
    // synchronisation columns are added for decoders on a port only.
    if (listKind != DecoderFilter::kOnPort) {
        return columns;
    }
    const std::vector<ColumnDef> connected = {
        {kSquelchColumn, "lgLabel_Squelch", kTiming, 90, true, false},
        {kGateColumn, "lgLabel_Gate", kTiming, 90, true, false},
        {kInput1Column, "lgLabel_Input1HoldOff", kTiming, 90, true, false},
        {kInput2Column, "lgLabel_Input2HoldOff", kTiming, 90, true, false},
        {kInput3Column, "lgLabel_Input3HoldOff", kTiming, 90, true, false},
        {kTimelineColumn, "lgLabel_Timeline", kTimeline, 130, false, true},
        {kGpsColumn, "lgHeader_GPS", kGps, 80, false, true},
        {kSatellitesColumn, "lgLabel_Satellites", kGps, 80, false, false},
        {kNoiseColumn, "lgLabel_NoiseLevel", kStatus, 80, false, false},
        {kTemperatureColumn, "lgLabel_Temperature", kStatus, 80, false, false},
        {kAcPowerColumn, "lgLabel_ACPower", kStatus, 80, false, false},
        {kChargingColumn, "lgLabel_Charging", kStatus, 80, false, false},
        {kVoltageColumn, "lgLabel_Voltage", kStatus, 80, false, false},
        {kRtcColumn, "lgLabel_HW_RTC_Sync", kSync, 110, true, false},
        {kRtcDiffColumn, "lgLabel_HW_RTC_Timebase_Diff", kSync, 120, true, false},
        {kUtcColumn, "lgLabel_HW_UTC_Sync", kSync, 110, true, false},
        {kUtcDiffColumn, "lgLabel_HW_UTC_Timebase_Diff", kSync, 120, true, false},
        {kLastSyncColumn, "lgLabel_Last_Sync", kSync, 90, true, false},
        {kLagColumn, "lgLabel_Network_Lag", kSync, 100, true, false},
        {kSoftwareDiffColumn, "lgLabel_SW_Timebase_Diff", kSync, 120, true, false},
    };
    columns.insert(columns.end(), connected.begin(), connected.end());
    return columns;
}

// The two names follow the split made in Columns: the long column set for kOnPort, the short one
// for the other kinds. A new column set needs its own name here.
const char* DecoderListModel::ColumnSetName(int listKind) {
    return listKind == DecoderFilter::kOnPort ? "decoder_connected_columns"
                                              : "decoder_connect_columns";
}

int DecoderListModel::DefaultSortColumn(int listKind) {
    // The timeline column exists only in the kOnPort set, so the other lists start on the address,
    // which is part of both sets.
    return listKind == DecoderFilter::kOnPort ? kTimelineColumn : kIpColumn;
}

// Gives reference minus decoder in microseconds, after adding each clock's own correction. A
// reference at 1000 with correction 50 against a decoder at 900 with correction 20 gives 1050 -
// 920 = 130. A positive result means the reference is ahead.
std::optional<int64_t> DecoderListModel::RtcDifference(const CDMDecoder* reference,
                                                       const CDMDecoder& decoder) {
    if (reference == nullptr) {
        return std::nullopt;
    }
    // The objects are compared by address, so the lookup has to return the same object for the
    // same id. This test comes before the values are read: the reference differs by 0 from itself
    // even when its clock has no value.
    if (reference == &decoder) {
        return 0;
    }
    const int64_t r = reference->GetTimeValue(kHardwareRtc);
    const int64_t d = decoder.GetTimeValue(kHardwareRtc);
    // A clock value of zero counts as missing, just like kNoTime, and gives no difference rather
    // than a huge one.
    if (!HasValue(r) || !HasValue(d) || r == 0 || d == 0) {
        return std::nullopt;
    }
    return (r + reference->GetTimeValue(kClockCorrection)) -
           (d + decoder.GetTimeValue(kClockCorrection));
}

std::optional<int64_t> DecoderListModel::UtcDifference(const CDMDecoder* reference,
                                                       const CDMDecoder& decoder) {
    if (reference == nullptr) {
        return std::nullopt;
    }
    if (reference == &decoder) {
        return 0;
    }
    const int64_t r = reference->GetTimeValue(kHardwareUtc);
    const int64_t d = decoder.GetTimeValue(kHardwareUtc);
    if (!HasValue(r) || !HasValue(d) || r == 0 || d == 0) {
        return std::nullopt;
    }
    // Unlike RtcDifference, the values are subtracted as they are, without the clock correction.
    return r - d;
}

std::optional<int64_t> DecoderListModel::SoftwareDifference(const CDMDecoder* reference,
                                                            const CDMDecoder& decoder) {
    const auto value = [](const CDMDecoder& of) -> std::optional<int64_t> {
        const int64_t correction = of.GetTimeValue(kClockCorrection);
        const int64_t offset = of.GetTimeValue(kSyncOffset);
        const int64_t last = of.GetTimeValue(kLastSync);
        if (!HasValue(correction) || !HasValue(offset) || !HasValue(last)) {
            return std::nullopt;
        }
        // One decoder's software time is its correction plus its offset minus its last
        // synchronisation: 500 + 40 - 300 gives 240. One missing part makes the whole sum missing,
        // and so does a sum of exactly zero.
        const int64_t sum = correction + offset - last;
        return sum != 0 ? std::optional<int64_t>(sum) : std::nullopt;
    };
    if (reference == nullptr) {
        return std::nullopt;
    }
    // There is no shortcut for the reference itself: it yields 0 when its values are there and
    // nothing when they are not. DifferenceText handles that row before it calls this method.
    const std::optional<int64_t> r = value(*reference);
    const std::optional<int64_t> d = value(decoder);
    if (!r || !d) {
        return std::nullopt;
    }
    return *r - *d;
}

COLORREF DecoderListModel::DifferenceColor(std::optional<int64_t> difference) {
    // No difference is coloured like the largest one. Otherwise the sign is dropped and the limits
    // are exclusive: a magnitude of exactly kGreenBelow is no longer green, and one of exactly
    // kAmberBelow no longer amber.
    if (!difference) {
        return kRed;
    }
    const int64_t magnitude = *difference < 0 ? -*difference : *difference;
    if (magnitude < kGreenBelow) {
        return kGreen;
    }
    return magnitude < kAmberBelow ? kAmber : kRed;
}

DecoderListModel::DecoderListModel(Lookup lookup, int listKind)
    : m_lookup(std::move(lookup)), m_listKind(listKind), m_sortColumn(DefaultSortColumn(listKind)) {}

// Keeps only the id of the reference, which is looked up at each use and may therefore be gone
// later. kNone switches the comparison off. The call changes what the UTC and difference cells
// show but reports no redraw, so that is left to the caller.
void DecoderListModel::SetTimebase(uint32_t decoderId, int32_t zoneOffsetSeconds) {
    m_hasReference = decoderId != CDMDecoder::kNone;
    m_referenceId = decoderId;
    m_zoneOffsetSeconds = zoneOffsetSeconds;
}

int64_t DecoderListModel::RowId(int row) const {
    // The 32-bit id is widened to 64 bits, so -1 for a row outside the list cannot be mistaken for
    // an id.
    return row >= 0 && row < RowCount() ? static_cast<int64_t>(m_rows[static_cast<size_t>(row)])
                                        : -1;
}

int DecoderListModel::FindRow(uint32_t decoderId) const {
    // Searched from the top, because the rows are ordered by the sort column and not by id.
    const auto it = std::find(m_rows.begin(), m_rows.end(), decoderId);
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

const CDMDecoder* DecoderListModel::DecoderAt(int row) const {
    const int64_t id = RowId(row);
    // Null has two causes: a row outside the list, or an id the lookup no longer knows. The cell
    // methods treat both alike and return an empty text, -1 or default colours.
    return id < 0 ? nullptr : m_lookup(static_cast<uint32_t>(id));
}

const CDMDecoder* DecoderListModel::Reference() const {
    return m_hasReference ? m_lookup(m_referenceId) : nullptr;
}

bool DecoderListModel::Passes(const CDMDecoder& decoder) const {
    // The filter is asked for class 0 only, so devices of other classes enter the list only if the
    // filter matches them for that class.
    return MatchDecoderFilter(decoder, kLoopDecoderClass, m_listKind, "");
}

bool DecoderListModel::KeepsGreyed(const CDMDecoder& decoder) const {
    // Asked only for a decoder that already has a row and no longer passes the filter. In the two
    // connect lists such a row stays until the decoder is connected or hidden; in the other lists
    // it goes at once.
    return (m_listKind == DecoderFilter::kPresentWithoutPort ||
            m_listKind == DecoderFilter::kAvailableToConnect) &&
           !Connected(decoder) && decoder.GetHidden() == 0;
}

// Brings the row of one decoder in line with its record and tells the caller what to redraw. A
// decoder that passes the filter is inserted or repainted; one that fails is kept greyed or
// removed. An id with neither a passing record nor a row returns the default Change. An existing
// row keeps its place even when its sort value has changed, until the next Sort.
DecoderListModel::Change DecoderListModel::UpdateDecoder(uint32_t decoderId) {
    Change change;
    const CDMDecoder* decoder = m_lookup(decoderId);
    const int row = FindRow(decoderId);
    const bool reference = m_hasReference && decoderId == m_referenceId;
    if (decoder != nullptr && Passes(*decoder)) {
        if (row < 0) {
            InsertSorted(decoderId);
            change.redraw = Redraw::kAll;
            change.countChanged = true;
        } else if (reference) {
            // The difference cells of the other rows are computed from the reference, so its
            // change affects more than its own row.
            change.redraw = Redraw::kAll;
        } else {
            change.redraw = Redraw::kRow;
            change.row = row;
        }
        return change;
    }
    if (row < 0) {
        return change;
    }
    if (decoder != nullptr && KeepsGreyed(*decoder)) {
        // The same holds for a row kept greyed: if it is the reference, the cells of the other
        // rows depend on it too.
        change.redraw = reference ? Redraw::kAll : Redraw::kRow;
        change.row = row;
        return change;
    }
    // Reached when the record has vanished, or when it fails the filter and may not stay greyed.
    // The rows below move up by one, hence the full redraw and the changed count.
    m_rows.erase(m_rows.begin() + row);
    change.redraw = Redraw::kAll;
    change.countChanged = true;
    return change;
}

bool DecoderListModel::DropMissing() {
    const size_t before = m_rows.size();
    // The remaining rows keep their order, so no new sort is needed. The result tells whether at
    // least one row went.
    std::erase_if(m_rows, [this](uint32_t id) { return m_lookup(id) == nullptr; });
    return m_rows.size() != before;
}

void DecoderListModel::Clear() {
    m_rows.clear();
}

void DecoderListModel::InsertSorted(uint32_t decoderId) {
    m_rows.push_back(decoderId);
    // Sorts the whole list by the column and direction last used, so the new id at the end finds
    // its place. Rows whose values changed since the last sort move as well.
    Sort(m_sortColumn, m_sortAscending);
}

void DecoderListModel::Sort(int column, bool ascending) {
    // Remembered for InsertSorted, which repeats this order for decoders that arrive later.
    m_sortColumn = column;
    m_sortAscending = ascending;
    // Each record is looked up once, before sorting. The comparison then works on fixed pointers
    // and does not call the lookup for each pair.
    std::vector<std::pair<uint32_t, const CDMDecoder*>> rows;
    rows.reserve(m_rows.size());
    for (uint32_t id : m_rows) {
        rows.emplace_back(id, m_lookup(id));
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        if (a.second == nullptr || b.second == nullptr) {
            // This holds in both directions. Two vanished rows compare as equal, and the stable
            // sort leaves them in the order they had.
            return a.second != nullptr;  // rows of vanished records go last
        }
        return Less(*a.second, *b.second, column, ascending);
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        m_rows[i] = rows[i].first;
    }
}

// Null means either that no track is set or that the track has no timeline with the decoder's id.
// Callers that need to tell these apart test m_track themselves.
const CBaseTimeline* DecoderListModel::FindTimeline(const CDMDecoder& decoder) const {
    if (m_track == nullptr) {
        return nullptr;
    }
    CObjectVector<CBaseTimeline>& timelines = m_track->GetTimelines();
    for (size_t i = 0; i < timelines.GetCount(); ++i) {
        const CBaseTimeline* timeline = timelines.GetAt(i);
        if (timeline != nullptr && timeline->GetId() == decoder.GetTimelineId()) {
            return timeline;
        }
    }
    return nullptr;
}

bool DecoderListModel::Less(const CDMDecoder& a, const CDMDecoder& b, int column,
                            bool ascending) const {
    // Connected decoders first when ascending.
    if (Connected(a) != Connected(b)) {
        return ascending ? Connected(a) : Connected(b);
    }
    const auto valueOf = [&](const CDMDecoder& d) -> SortValue {
        switch (column) {
            case kNameColumn:
                return TextValue(d.GetName());
            case kSerialColumn:
                return TextValue(d.GetMacText());
            case kVersionColumn:
                return TextValue(d.GetVersion());
            case kFirmwareDateColumn:
                return TextValue(d.GetText2());
            case kFirmwareTimeColumn:
                return TextValue(d.GetText3());
            case kIpColumn:
                return TextValue(FormatIpAddress(d.GetIpAddress()));
            case kSubnetColumn:
                return NumberValue(HostOrder(d.GetSubnetMask()));
            case kGatewayColumn:
                return NumberValue(HostOrder(d.GetAddressC()));
            case kDnsColumn:
                return NumberValue(HostOrder(d.GetAddressD()));
            case kSquelchColumn:
                return NumberValue(d.GetSquelch());
            case kGateColumn:
                return NumberValue(d.GetGate());
            case kInput1Column:
                return NumberValue(d.GetPhotocell1HoldOff());
            case kInput2Column:
                return NumberValue(d.GetPhotocell2HoldOff());
            case kInput3Column:
                return NumberValue(d.GetSyncHoldOff());
            case kTimelineColumn: {
                if (m_track == nullptr) {
                    // Without a track all rows get the same number and the address decides the
                    // order. With a track, a decoder whose timeline is not found has no value and
                    // sorts behind the others when ascending.
                    return NumberValue(0);
                }
                const CBaseTimeline* timeline = FindTimeline(d);
                return timeline != nullptr ? NumberValue(timeline->GetOrder()) : SortValue{};
            }
            case kGpsColumn:
                // Decoders with GPS get the lower number, so they come first when ascending.
                return NumberValue(GpsOk(d) ? 0 : 1);
            case kSatellitesColumn:
            case kNoiseColumn:
            case kTemperatureColumn:
            case kAcPowerColumn:
            case kChargingColumn:
            case kVoltageColumn:
                return NumberValue(StatusNumber(d, column));
            case kRtcColumn:
                return NumberValue(TimeValue(d, kHardwareRtc));
            case kUtcColumn:
                return NumberValue(TimeValue(d, kHardwareUtc));
            case kLagColumn:
                return NumberValue(TimeValue(d, kNetworkLag));
            default:
                // Columns without a case of their own, such as the picture, the last
                // synchronisation and the differences, give equal values. Their rows are ordered
                // by connection, then address, then id.
                return NumberValue(0);
        }
    };
    const SortValue va = valueOf(a);
    const SortValue vb = valueOf(b);
    if (va.present != vb.present) {
        return ascending ? va.present : vb.present;  // no value goes last when ascending
    }
    // Equal values must not reach the return below: with descending order, !less would be true for
    // both a before b and b before a, which breaks the strict ordering std::stable_sort requires.
    // They go on to the address instead.
    if (va.present && (va.text != vb.text || va.number != vb.number)) {
        const bool less = std::tie(va.text, va.number) < std::tie(vb.text, vb.number);
        return ascending ? less : !less;
    }
    const uint32_t addressA = HostOrder(a.GetIpAddress());
    const uint32_t addressB = HostOrder(b.GetIpAddress());
    if (addressA != addressB) {
        return ascending ? addressA < addressB : addressB < addressA;
    }
    return ascending ? a.GetId() < b.GetId() : b.GetId() < a.GetId();
}

std::string DecoderListModel::DifferenceText(const CDMDecoder& decoder, int column) const {
    const CDMDecoder* reference = Reference();
    if (reference == nullptr) {
        return "";
    }
    // The reference row is labelled as the timebase. Testing it here also keeps it from reading as
    // not available when its own values are missing.
    if (reference == &decoder) {
        return LanguageText("lgLabel_Timebase");
    }
    const std::optional<int64_t> difference =
        column == kRtcDiffColumn   ? RtcDifference(reference, decoder)
        : column == kUtcDiffColumn ? UtcDifference(reference, decoder)
                                   : SoftwareDifference(reference, decoder);
    if (!difference) {
        return LanguageText("lgLabel_Not_Available");
    }
    // The two hardware columns print a plain zero. In the software column a zero goes on to
    // SignedTime and is printed as a time with "+".
    if (*difference == 0 && column != kSoftwareDiffColumn) {
        return "0";
    }
    return SignedTime(*difference);
}

std::string DecoderListModel::CellText(int row, int column) const {
    const CDMDecoder* decoder = DecoderAt(row);
    if (decoder == nullptr) {
        return "";
    }
    const CDMDecoder& d = *decoder;
    switch (column) {
        case kImageColumn: {
            if (m_track == nullptr) {
                return "- ?? -";
            }
            const CBaseTimeline* timeline = FindTimeline(d);
            return timeline != nullptr ? timeline->GetShortName() : "??";
        }
        case kNameColumn:
            return d.GetName();
        case kSerialColumn:
            return d.GetMacText();
        case kVersionColumn:
            return d.GetVersion();
        case kFirmwareDateColumn:
            return d.GetText2();
        case kFirmwareTimeColumn:
            return d.GetText3();
        case kIpColumn:
            return FormatIpAddress(d.GetIpAddress());
        case kSubnetColumn:
            return FormatIpAddress(d.GetSubnetMask());
        case kGatewayColumn:
            return FormatIpAddress(d.GetAddressC());
        case kDnsColumn:
            return FormatIpAddress(d.GetAddressD());
        case kSquelchColumn:
            return Number(d.GetSquelch());
        case kGateColumn:
            return Number(d.GetGate());
        case kInput1Column:
            return Number(d.GetPhotocell1HoldOff());
        case kInput2Column:
            return Number(d.GetPhotocell2HoldOff());
        case kInput3Column:
            return Number(d.GetSyncHoldOff());
        case kTimelineColumn: {
            const CBaseTimeline* timeline = FindTimeline(d);
            return timeline != nullptr ? timeline->GetName() : "- ?? -";
        }
        case kGpsColumn:
            return LanguageText(GpsOk(d) ? "lgLabel_Ok" : "lgLabel_Not_Available");
        case kSatellitesColumn: {
            const std::optional<int64_t> count = StatusNumber(d, column);
            // Zero satellites and a missing status both leave the cell blank, though Less keeps
            // them apart: zero is a value there.
            return count && *count != 0 ? Number(*count) : "";
        }
        case kNoiseColumn:
            // A missing status prints as 0 here, yet sorts as no value and not among the real
            // zeros.
            return Number(StatusNumber(d, column).value_or(0));
        case kTemperatureColumn: {
            const std::optional<int64_t> degrees = StatusNumber(d, column);
            if (!degrees) {
                return "";
            }
            char text[32] = "";
            CConversionHelper::Instance()->FormatTemperature(text, sizeof text,
                                                             static_cast<double>(*degrees), true);
            return text;
        }
        case kAcPowerColumn:
        case kChargingColumn:
            // Without a status the cell reads "No", while Less still treats the value as missing
            // and sorts it after both answers when ascending.
            return LanguageText(StatusNumber(d, column).value_or(0) != 0 ? "lgLabel_Yes"
                                                                         : "lgLabel_No");
        case kVoltageColumn: {
            const std::optional<int64_t> tenths = StatusNumber(d, column);
            if (!tenths) {
                return "";
            }
            char text[16];
            // The value is kept in tenths: 124 prints as 12.4.
            std::snprintf(text, sizeof text, "%0.1f", static_cast<double>(*tenths) / 10.0);
            return text;
        }
        case kRtcColumn: {
            const std::optional<int64_t> rtc = TimeValue(d, kHardwareRtc);
            // The correction is added just as in RtcDifference, so the times shown and the
            // differences between them agree.
            return rtc ? Time(*rtc + d.GetTimeValue(kClockCorrection))
                       : LanguageText("lgLabel_Not_Available");
        }
        case kUtcColumn: {
            const std::optional<int64_t> utc = TimeValue(d, kHardwareUtc);
            // The offset is in seconds and the time in microseconds. It is widened before the
            // multiplication because two hours, 7200 seconds, already make 7200000000, more than
            // 32 bits hold.
            return utc ? Time(*utc + int64_t{m_zoneOffsetSeconds} * 1000000)
                       : LanguageText("lgLabel_Not_Available");
        }
        case kLastSyncColumn:
            return Time(d.GetTimeValue(kLastSync));
        case kLagColumn: {
            const std::optional<int64_t> lag = TimeValue(d, kNetworkLag);
            if (!lag) {
                return LanguageText("lgLabel_Not_Available");
            }
            char text[48];
            // The lag is kept in microseconds, so 1234 prints as "1.234 ms".
            std::snprintf(text, sizeof text, "%0.3f ms", static_cast<double>(*lag) / 1000.0);
            return text;
        }
        case kRtcDiffColumn:
        case kUtcDiffColumn:
        case kSoftwareDiffColumn:
            return DifferenceText(d, column);
        default:
            return "";
    }
}

int DecoderListModel::CellImage(int row, int column) const {
    const CDMDecoder* decoder = DecoderAt(row);
    if (decoder == nullptr) {
        return -1;
    }
    if (column == kImageColumn) {
        // In the two connect lists the picture is lit for connected and unconnected decoders
        // alike. There the difference shows only in the text colour that CellColors picks.
        const bool lit = Connected(*decoder) || m_listKind == DecoderFilter::kPresentWithoutPort ||
                         m_listKind == DecoderFilter::kAvailableToConnect;
        return lit ? kConnectedImage : kNotConnectedImage;
    }
    if (column == kGpsColumn) {
        return GpsOk(*decoder) ? kGpsOkImage : kGpsMissingImage;
    }
    return -1;
}

// Works in two layers: the state of the decoder greys the text first, then the column may replace
// that colour. The order matters, since a red timeline cell has to win over the grey of its row.
DecoderListModel::Colors DecoderListModel::CellColors(int row, int column) const {
    Colors colors;
    const CDMDecoder* decoder = DecoderAt(row);
    if (decoder == nullptr) {
        return colors;
    }
    const CDMDecoder& d = *decoder;
    const bool greyList = m_listKind == DecoderFilter::kPresentWithoutPort ||
                          m_listKind == DecoderFilter::kAvailableToConnect;
    // Not being online takes precedence over not being connected, but only in the two connect
    // lists. In the other lists an unconnected decoder gets kNotConnectedGrey whether it is online
    // or not.
    if (greyList && d.GetOnline() == 0) {
        colors.text = kNotPresentGrey;
    } else if (!Connected(d)) {
        colors.text = kNotConnectedGrey;
    }
    switch (column) {
        case kImageColumn:
        case kTimelineColumn:
            // This also covers the case without a track, where FindTimeline returns null for each
            // decoder, so both cells turn red together with their placeholder text.
            if (FindTimeline(d) == nullptr) {
                colors.text = kRed;
            }
            break;
        case kGpsColumn: {
            const CDMStatus* status = d.GetLatestStatus();
            // Red needs a status without lock and a decoder that takes its time from GPS, method
            // 1. A decoder on another source may read as not available but keeps the colour of its
            // row.
            if (status != nullptr && (status->GetGpsState() & kGpsLocked) == 0 &&
                d.GetSyncMethod() == 1) {
                colors.text = kRed;
            }
            break;
        }
        case kRtcDiffColumn:
        case kUtcDiffColumn: {
            const CDMDecoder* reference = Reference();
            // Without a reference these cells are blank, so they keep the colours of the row and
            // get no background.
            if (reference == nullptr) {
                break;
            }
            colors.text = kWhite;
            // The reference is green by definition. For the others a difference that cannot be
            // computed gives red, the answer of DifferenceColor to an empty value. The software
            // difference column has no case here and stays uncoloured.
            colors.background =
                reference == &d ? kGreen
                                : DifferenceColor(column == kRtcDiffColumn
                                                      ? RtcDifference(reference, d)
                                                      : UtcDifference(reference, d));
            break;
        }
        default:
            break;
    }
    return colors;
}

std::string DecoderListModel::InfoTip(int row) const {
    const CDMDecoder* decoder = DecoderAt(row);
    if (decoder == nullptr) {
        return "";
    }
    std::string text = decoder->GetName() + " (" + decoder->GetTimelineName() + ")\r\n" +
                       decoder->GetMacText() + "\r\n" + decoder->GetVersion() + "\r\n" +
                       FormatIpAddress(decoder->GetIpAddress());
    // A text that is too long loses its end, so the address goes first and the name at the top
    // last.
    if (text.size() > 511) {
        text.resize(511);
    }
    return text;
}

// ContextMenu disables the commands named here instead of leaving them out. A command that is not
// named counts as served, so a new one is enabled unless it is added to this list.
bool DecoderListModel::IsCommandServed(uint32_t command) {
    switch (command) {
        case kReconnect:
        case kDisplay:
        case kSwitchFirmware:
        case kClearMemory:
        case kReset:
        case kPowerOff:
        case kPowerOffAll:
            return false;
        default:
            return true;
    }
}

std::vector<ZMenuItem> DecoderListModel::ContextMenu(const std::vector<uint32_t>& selected) const {
    std::vector<ZMenuItem> items;
    // Commands are added through this helper so that their enabled state comes from
    // IsCommandServed. Separators need no such test and are pushed directly.
    const auto add = [&items](uint32_t command, std::string text) {
        ZMenuItem item = ZMenuItem::Command(command, std::move(text));
        item.enabled = IsCommandServed(command);
        items.push_back(std::move(item));
    };
    const bool onPortList = m_listKind == DecoderFilter::kOnPort;
    // With several rows selected only connecting or disconnecting is offered, and the records are
    // not looked up. In list kinds other than these two the menu stays empty.
    if (selected.size() >= 2) {
        if (m_listKind == DecoderFilter::kAvailableToConnect) {
            add(kConnect, LanguageText("lgMenu_Connect_Decoders"));
        } else if (onPortList) {
            add(kDisconnect, LanguageText("lgMenu_Disconnect_Decoders"));
        }
        return items;
    }
    // An empty selection and a vanished record end the same way, with an empty menu.
    const CDMDecoder* decoder = selected.empty() ? nullptr : m_lookup(selected.front());
    if (decoder == nullptr) {
        return items;
    }
    // A loop decoder is called by the general word for a decoder; a device of another class
    // appears in the menu texts under its own name.
    const std::string label = decoder->GetKind() != kLoopDecoderClass
                                  ? decoder->GetName()
                                  : LanguageText("lgLabel_Decoder_Small");
    if (Connected(*decoder)) {
        add(kSettings, Formatted("lgMenu_Change_Device_Settings", label));
        items.push_back(ZMenuItem::Separator());
        add(kReset, Formatted("lgMenu_Reset_Device", label));
        add(kClearMemory, LanguageText("lgHeader_Clear_Passings"));
        add(kSwitchFirmware, Formatted("lgMenu_Device_Switch_Firmware", label));
        if (decoder->GetDeviceType() == kPowerOffType) {
            items.push_back(ZMenuItem::Separator());
            add(kPowerOff, LanguageText("lgMenu_Power_Off"));
            add(kPowerOffAll, LanguageText("lgMenu_Power_Off_All"));
        }
        items.push_back(ZMenuItem::Separator());
    } else if (!OnPort(*decoder)) {
        add(kConnect, LanguageText("lgMenu_Connect_Decoders"));
    } else {
        // The decoder has a port but no connection. The entry is visible but disabled, because
        // IsCommandServed answers false for kReconnect.
        add(kReconnect, Formatted("lgMenu_Reconnect_Device", label));
    }
    // These entries depend on the list and not on the connection, so a decoder waiting on its port
    // can be disconnected too.
    if (onPortList) {
        add(kDisconnect, Formatted("lgMenu_Disconnect_Device", label));
        items.push_back(ZMenuItem::Separator());
        add(kSaveToFile, LanguageText("lgLabel_Save_To_File"));
    }
    return items;
}

uint32_t DecoderListModel::DoubleClickCommand() const {
    // Zero stands for no command: lists other than these two do nothing on a double click. The
    // method knows only the list kind, so the caller has to check the row itself.
    if (m_listKind == DecoderFilter::kAvailableToConnect) {
        return kConnect;
    }
    return m_listKind == DecoderFilter::kOnPort ? uint32_t{kSettings} : 0U;
}
