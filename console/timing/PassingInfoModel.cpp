/*
 * Turns one row of the followed lap view into the texts of the details list and tracks whether its
 * camera photo can be opened. The chosen passing is held by id in m_shown and its row is looked up
 * for each value, so the texts follow the view. ShowPassing sets the id and asks the camera for
 * frames; OnFramesReceived matches the answer by that id and enables or disables the photo. The
 * listener hears of changes through Changed.
 */
#include "console/timing/PassingInfoModel.h"

#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/CMCommInterface.h"
#include "core/model/DefaultTimeDecimals.h"

#include <algorithm>
#include <array>

namespace {

constexpr int64_t kNoTime = RMLapRow::kNoTime;
// The console's decimals settings: passing times, then lap and elapsed times.
constexpr size_t kPassingDecimals = 0;
constexpr size_t kLapDecimals = 1;
constexpr uint32_t kInPits = 0x800;
constexpr uint32_t kColourRed = 4;

// Each value is both the list's row number and the index into kLabels, so the two orders must
// change together; kBackupPassingTime is 14, the last row.
enum Line : size_t {
    kNumber,
    kName,
    kLaps,
    kLead,
    kLapTime,
    kSpeed,
    kElapsed,
    kPassingTime,
    kHits,
    kStrength,
    kNoise,
    kPhotocellTime,
    kTransponder,
    kBackupTransponder,
    kBackupPassingTime,
};

// The array's size is fixed by kLineCount, so an entry left out would become a null pointer at the
// end, and LabelKey would return it.
constexpr std::array<const char*, PassingInfoModel::kLineCount> kLabels = {
    "lgHeader_No",
    "lgHeader_Name",
    "lgHeader_Laps",
    "lgHeader_Lead",
    "lgHeader_Laptime",
    "lgHeader_Spd",
    "lgHeader_ElapsedTm",
    "lgHeader_PassingTime",
    "lgHeader_Hits",
    "lgHeader_Strength",
    "lgHeader_Noise",
    "lgHeader_PhTime",
    "lgHeader_Car_Transponders",
    "lgHeader_Backup_Car_Transponders",
    "lgHeader_Backup_PassingTime",
};

// A missing time gives an empty text instead of a formatted marker value. The decimals setting is
// held to 0 to 4, so a setting of 6 gives four decimals.
std::string Time(int64_t time, size_t decimalsIndex) {
    if (time == kNoTime) {
        return {};
    }
    char buffer[40];
    const int decimals = std::clamp(GetDefaultTimeDecimals(decimalsIndex), 0, 4);
    FormatTimeSpan(buffer, sizeof buffer, time, 1, static_cast<unsigned>(decimals), false);
    return buffer;
}

std::string Code(uint32_t number) {
    if (number == CRMLapViewRow::kNoTransponder) {
        return {};
    }
    char buffer[32];
    FormatTransponderCode(buffer, sizeof buffer, number);
    return buffer;
}

// The pit bit puts a letter before the number: lap 12 gives "P 12" with 0x800 set and "12" without
// it.
std::string Laps(const RMLapRow& f) {
    return ((f.flags & kInPits) != 0 ? "P " : "") + std::to_string(f.lap);
}

// A flag row shows its name, laps and time of day.
std::string FlagValue(const CRMLapViewRow& row, size_t line) {
    const RMLapRow& f = row.GetFields();
    switch (line) {
        case kName:
            return row.GetName();
        case kLaps:
            return Laps(f);
        case kLead:
            return std::to_string(f.leadLaps);
        case kPassingTime:
            return Time(f.passingTime, kPassingDecimals);
        default:
            return {};
    }
}

}  // namespace

PassingInfoModel::PassingInfoModel() {
    // The lambda keeps this, so the model must stay at its address while the listener is set.
    m_shown.SetListener([this] { Changed(); });
}

PassingInfoModel::~PassingInfoModel() {
    // Removed before m_shown is destroyed, so that nothing it does then can call into a model that
    // is going away.
    m_shown.SetListener({});
}

void PassingInfoModel::Follow(CRMLapView* view) {
    m_shown.Follow(view);
}

bool PassingInfoModel::ShowPassing(uint32_t passingId) {
    CRMLapView* view = m_shown.GetView();
    // Without a view the passing shown before stays and no notice is sent.
    if (view == nullptr) {
        return false;
    }
    const CRMLapViewRow* row = view->FindRow(passingId);
    {
        // One notice for the exchange, after it.
        Listener listener = std::move(m_listener);
        m_shown.Clear();
        // An unknown id leaves m_shown empty; the listener is still told at the end, so the old
        // texts disappear, and the result is false.
        if (row != nullptr) {
            m_shown.Add(passingId);
        }
        // Must be back before the Changed call at the end, which would otherwise reach no one.
        m_listener = std::move(listener);
    }
    if (row != nullptr && m_camera != nullptr && m_camera->IsConnected()) {
        // The previous passing's frames say nothing about this one. Clearing comes before the
        // request, so an answer given during the call is not overwritten.
        m_photoEnabled = false;
        const RMLapRow& f = row->GetFields();
        // A universal time of 0 or kNoTime counts as missing, and the decoder's clock is used.
        // With time4 = 100 and time5 = 0 the request is for 100 on the RTC clock; with time5 = 900
        // it is for 900 in UTC.
        const bool utc = f.time5 != 0 && f.time5 != kNoTime;
        m_camera->RequestFrames(
            passingId, CCMCommInterface::CountWord(CCMCommInterface::kFinishCamera, kFrameCount),
            utc ? CCMCommInterface::kUtcTime : CCMCommInterface::kRtcTime, utc ? f.time5 : f.time4);
    }
    Changed();
    return row != nullptr;
}

void PassingInfoModel::Clear() {
    m_shown.Clear();
}

uint32_t PassingInfoModel::GetShownId() const {
    // The front may be read only when there is one, so an empty list is answered with kNoPassing.
    return m_shown.IsEmpty() ? kNoPassing : m_shown.GetFront();
}

const CRMLapViewRow* PassingInfoModel::GetShownRow() const {
    return m_shown.FindFront();
}

const char* PassingInfoModel::LabelKey(size_t line) {
    // A line past the table gives an empty key, not null.
    return line < kLabels.size() ? kLabels[line] : "";
}

std::string PassingInfoModel::ValueAt(size_t line) const {
    const CRMLapViewRow* row = GetShownRow();
    return row != nullptr ? Value(*row, line) : std::string();
}

std::string PassingInfoModel::Value(const CRMLapViewRow& row, size_t line) {
    // Flags leave here, before the passing rules below, so FlagValue alone decides which of their
    // lines have text.
    if (row.IsFlag()) {
        return FlagValue(row, line);
    }
    const RMLapRow& f = row.GetFields();
    // Hits, strength and transponders belong to a decoder's passing of a transponder: a manual,
    // photocell or camera passing has none.
    const bool decoder = row.GetKind() == CRMLapViewRow::kKindTransponder;
    switch (line) {
        case kNumber:
            return row.GetCompetitorNumber();
        case kName:
            return row.GetName();
        case kLaps:
            return Laps(f);
        case kLead:
            return std::to_string(f.leadLaps);
        case kLapTime:
            return Time(f.lapTime, kLapDecimals);
        // The colour is the three bits at kColourShift: a value of 4 there blanks the cell, while
        // 1 goes on to be formatted.
        case kElapsed:
            // A lap under the red flag has no race time.
            return ((f.flags >> CRMLapViewRow::kColourShift) & 0x7) == kColourRed
                       ? std::string()
                       : Time(f.elapsedTime, kLapDecimals);
        case kPassingTime:
            return Time(f.passingTime, kPassingDecimals);
        case kHits:
            return decoder ? std::to_string(f.hits) : std::string();
        case kStrength:
            return decoder ? std::to_string(f.strength) : std::string();
        // Unlike hits and strength, noise is given for passings of other kinds too.
        case kNoise:
            return std::to_string(f.noise);
        case kPhotocellTime:
            return Time(f.photocellTime, kPassingDecimals);
        case kTransponder:
            return decoder ? Code(row.GetTransponderNumber()) : std::string();
        case kBackupTransponder:
            return decoder ? Code(row.GetSecondTransponderNumber()) : std::string();
        case kBackupPassingTime:
            return Time(f.time3, kPassingDecimals);
        default:
            return {};
    }
}

void PassingInfoModel::OnCameraConnected() {
    // Being connected governs only whether the button is visible; whether it can be pressed
    // depends on the frames reported for the passing.
    m_photoShown = true;
    Changed();
}

void PassingInfoModel::OnCameraDisconnected() {
    m_photoShown = false;
    Changed();
}

void PassingInfoModel::OnFramesReceived(uint64_t requestId, size_t frameCount) {
    // An answer may come after another passing was loaded. One for passing 7 is dropped while 9 is
    // shown, or it would set the button for the wrong passing.
    if (m_shown.IsEmpty() || requestId != m_shown.GetFront()) {
        return;
    }
    // An answer without frames is valid too and disables the photo.
    m_photoEnabled = frameCount > 0;
    Changed();
}

void PassingInfoModel::Changed() const {
    // There may be no listener, before the owner sets one or after it removes it.
    if (m_listener) {
        m_listener();
    }
}
