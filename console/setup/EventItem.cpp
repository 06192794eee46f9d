/*
 * Moves an event between the store and the plain fields that the wizard's pages edit. Load copies
 * a held event out; Commit looks the event up again by id, or makes a new one, lets Store write
 * the fields into the pending modification, and sends it. An edit counts as done once it is sent.
 * A new event stays waiting until the matcher's handler brings its id, and that handler is what
 * marks it done.
 */
#include "console/setup/EventItem.h"

#include "console/app/SportTypeMap.h"
#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/ModifyEvent.h"
#include "core/model/event.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// Without a current language the plain text comes back and the argument is not put in.
std::string TextArg(const char* key, const std::string& argument) {
    const CLanguages* languages = CLanguages::Current();
    return languages != nullptr ? languages->GetTextArg(key, argument)
                                : CLanguages::CurrentText(key);
}

// The number of a sport-type line as the record's reader takes it: leading digits with a sign;
// -1 (the reader's "no number") and text without a number read as 0.
int32_t ReadNumber(const std::string& line) {
    // strtol sets errno on failure but does not clear it on success, so a stale error would turn a
    // good number into 0.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(line.c_str(), &end, 10);
    // An empty line or "abc" leaves end at the start. The range test matters where long has 64
    // bits: "3000000000" parses there but does not fit an int32_t.
    if (end == line.c_str() || errno != 0 || value == -1 || value < INT32_MIN ||
        value > INT32_MAX) {
        return 0;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

CEventItem::CEventItem(CRMComm& comm, int32_t eventId)
    : m_comm(comm), m_new(eventId == kNewEvent), m_eventId(eventId), m_matcher(comm.GetStore()) {
    // Only the ticket of the latest Expect counts. The handler keeps a pointer to this item, which
    // therefore has to stay at its address.
    m_matcher.SetCreatedHandler([this](CreatedRecordMatcher::Ticket ticket, uint32_t id) {
        if (ticket == m_ticket) {
            m_eventId = static_cast<int32_t>(id);
            m_done = true;
        }
    });
}

bool CEventItem::Load() {
    if (m_new) {
        return false;
    }
    Cevent* event = m_comm.FindEvent(static_cast<uint32_t>(m_eventId));
    if (event == nullptr) {
        return false;
    }
    name = event->GetEventName();
    beginDate = event->GetStartDate();
    endDate = event->GetEndDate();
    description = event->GetDescription();
    chief = event->GetDetailLine(kChiefLine);
    raceDirector = event->GetDetailLine(kRaceDirectorLine);
    footer3 = event->GetDetailLine(kFooter3Line);
    footer4 = event->GetDetailLine(kFooter4Line);
    m_loadedSportLine = event->GetDetailLine(kSportLine);
    const int32_t number = ReadNumber(m_loadedSportLine);
    const CSportTypeMap sports;
    // Only the number shown falls back to the default; the line as read stays in m_loadedSportLine
    // for SportLine.
    m_sportType = sports.GetNames().count(number) != 0 ? number : kDefaultSport;
    m_loadedSportShown = m_sportType;
    m_loaded = true;
    return true;
}

// If the table lacks 99, a loaded line "99" shows as 3. Left at 3 it is written back as "99";
// changed to 5 it is written as "5".
std::string CEventItem::SportLine() const {
    // A number this console does not know (a newer sport) stays as the event has it unless the
    // operator chose another sport; an empty line is the default everywhere and is written so.
    if (m_loaded && !m_loadedSportLine.empty() && m_sportType == m_loadedSportShown) {
        return m_loadedSportLine;
    }
    return std::to_string(m_sportType);
}

int64_t CEventItem::ToSeconds(const std::tm& local) {
    std::tm copy = local;
    // -1 makes mktime work out daylight saving for that date itself. It works on a copy because
    // mktime also normalises the fields it is given.
    copy.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&copy));
}

std::tm CEventItem::ToLocal(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

bool CEventItem::IsStorable(int64_t seconds) {
    // The lower bound also turns away kNoDate and the -1 that mktime returns on failure.
    return seconds >= 0 && seconds <= INT32_MAX;
}

std::string CEventItem::DatesRefusal() const {
    if (!IsStorable(beginDate) || !IsStorable(endDate)) {
        return "lgMsgGeneral_Event_Date_Out_Of_Range";
    }
    // Equal dates pass, so an event may begin and end at the same second.
    if (endDate < beginDate) {
        return "lgMsgGeneral_Event_End_Before_Begin";
    }
    return {};
}

void CEventItem::Store(CModifyEvent& event) const {
    event.SetEventName(name);
    // Starts from the lines the event already has, so those after the fifth survive. The resize
    // only grows the list: two lines become five, the new ones empty until set below.
    std::vector<std::string> lines = event.GetDetailLines();
    if (lines.size() <= kFooter4Line) {
        lines.resize(kFooter4Line + 1);
    }
    lines[kChiefLine] = chief;
    lines[kRaceDirectorLine] = raceDirector;
    lines[kFooter3Line] = footer3;
    lines[kFooter4Line] = footer4;
    lines[kSportLine] = SportLine();
    event.SetDetailLines(lines);
    // The dates must have passed DatesRefusal before this point: the cast would turn -1 into
    // 4294967295.
    event.SetStartDate(static_cast<uint32_t>(beginDate));
    event.SetEndDate(static_cast<uint32_t>(endDate));
    event.SetDescription(description);
    // The server makes the event the active one on every console.
    event.SetFlags(static_cast<uint8_t>(event.GetFlags() | kFlagActive));
}

bool CEventItem::Commit() {
    CData& data = m_comm.GetStore();
    CModifyEvent* event = nullptr;
    if (m_new) {
        // A repeated call while the first send is waiting or confirmed reports success without
        // queueing a second event.
        if (m_done || m_matcher.IsWaiting()) {
            return true;
        }
        event = data.NewEvent();
        event->SetParentId(CBaseEvent::kNoId);
        event->SetTrackId(static_cast<uint32_t>(m_trackId));
    } else {
        Cevent* held = m_comm.FindEvent(static_cast<uint32_t>(m_eventId));
        if (held == nullptr) {
            return false;
        }
        event = data.ModifyEvent(*held);
    }
    Store(*event);
    if (m_new) {
        // Registered before the send, so that the ticket is already in m_ticket when the handler
        // compares it.
        m_ticket = m_matcher.Expect({CreatedRecordMatcher::Kind::Event, name, CBaseEvent::kNoId});
    }
    if (!data.CommitChanges(0, 0)) {
        // Drops the queued change so that a later commit does not send it along. A new event has
        // no id yet, hence kNoRecord. m_done stays false, and Commit may be called again.
        data.DiscardPendingModifications(
            CData::PendingKind::kEvent,
            m_new ? CData::kNoRecord : static_cast<uint32_t>(m_eventId));
        m_matcher.Cancel();
        return false;
    }
    if (m_new) {
        m_matcher.Committed();
    } else {
        m_done = true;
    }
    return true;
}

std::string CEventItem::CancelWait(const std::string& createdTrackName) {
    m_matcher.Cancel();
    std::string text = TextArg("lgMsgGeneral_Event_Not_Confirmed", name);
    if (!createdTrackName.empty()) {
        text += "\r\n\r\n" + TextArg("lgMsgGeneral_Event_Track_Created", createdTrackName);
    }
    return text;
}
