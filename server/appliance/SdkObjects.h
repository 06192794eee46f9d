#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "server/appliance/SdkRecords.h"

// The appliance's object lists and event kinds, and one type each for "a record of some list" and
// "a record of some event kind". The list and kind numbers are the variants' indices.

enum class SdkList : uint8_t {
    kDevice,
    kLoop,
    kRfBaseStation,
    kRfBaseStationGroup,
    kIoTerminal,
    kTransponder,
    kCompetitor,
    kSystemSetup,
    kTrackSolution,
};
inline constexpr size_t kSdkListCount = 9;

using SdkObject =
    std::variant<SdkDevice, SdkLoop, SdkRfBaseStation, SdkRfBaseStationGroup, SdkIoTerminal,
                 SdkTransponder, SdkCompetitor, SdkSystemSetup, SdkTrackSolution>;
static_assert(std::variant_size_v<SdkObject> == kSdkListCount);

enum class SdkEventKind : uint8_t {
    kPassing,
    kPassingTrigger,
    kLoopTrigger,
    kLoopStatus,
    kDeviceStatus,
    kIoEvent,
    kCanMessage,
    kRfTransponderGpsInfo,
    kDriverInfo,
};
inline constexpr size_t kSdkEventKindCount = 9;

using SdkEvent =
    std::variant<SdkPassing, SdkPassingTrigger, SdkLoopTrigger, SdkLoopStatus, SdkDeviceStatus,
                 SdkIoEvent, SdkCanMessage, SdkRfTransponderGpsInfo, SdkDriverInfo>;
static_assert(std::variant_size_v<SdkEvent> == kSdkEventKindCount);

// Kinds of change passed with every object and event notification.
namespace sdk {
inline constexpr int kChangeAll = 0;  // the whole list; for event data: resent events
inline constexpr int kChangeResent = 0;
inline constexpr int kChangeAdded = 1;  // for event data: live events
inline constexpr int kChangeLive = 1;
inline constexpr int kChangeChanged = 2;
inline constexpr int kChangeRemoved = 3;
inline constexpr int kChangeCleared = 4;

// Connection states.
inline constexpr int kStateDisconnected = 0;
inline constexpr int kStateConnecting = 1;
inline constexpr int kStateConnectFailed = 2;
inline constexpr int kStateAuthenticationFailed = 4;
inline constexpr int kStateStreaming = 5;
inline constexpr int kStateLost = 7;
inline constexpr int kStateLostTimeout = 8;

// Clock synchronisation sources.
inline constexpr int kSyncRtc = 0;
inline constexpr int kSyncGps = 1;
inline constexpr int kSyncNtp = 2;
inline constexpr int kSyncDsma = 3;
}  // namespace sdk

inline SdkList GetSdkList(const SdkObject& object) {
    return static_cast<SdkList>(object.index());
}
inline SdkEventKind GetSdkEventKind(const SdkEvent& event) {
    return static_cast<SdkEventKind>(event.index());
}
// A default record of the list or kind.
SdkObject MakeSdkObject(SdkList list);
SdkEvent MakeSdkEvent(SdkEventKind kind);

// The key a list finds its records by: the device id, the transponder code, else the record's id.
int64_t GetSdkObjectId(const SdkObject& object);
void SetSdkObjectId(SdkObject& object, int64_t id);

// The UTC time an event happened (a driver assignment: its start).
int64_t GetSdkEventTime(const SdkEvent& event);
// The event's flag word bit 10 for the kinds that have one; the status reports have none.
void MarkSdkEventResent(SdkEvent& event);
// The key of the "current" status: the loop id, device id or transponder; -1 for other kinds.
int64_t GetSdkEventKey(const SdkEvent& event);

// Overloaded lambdas for std::visit over records.
template <typename... F>
struct SdkVisitor : F... {
    using F::operator()...;
};
template <typename... F>
SdkVisitor(F...) -> SdkVisitor<F...>;

// The record of a list or kind, or null when the object is of another one.
template <typename Record>
Record* SdkAs(SdkObject* object) {
    return object ? std::get_if<Record>(object) : nullptr;
}
template <typename Record>
const Record* SdkAs(const SdkObject* object) {
    return object ? std::get_if<Record>(object) : nullptr;
}
template <typename Record>
const Record* SdkAs(const SdkEvent* event) {
    return event ? std::get_if<Record>(event) : nullptr;
}
