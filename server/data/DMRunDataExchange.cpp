/*
 * Writes the groups of one event, with their runs and competitors, as an XML document, and merges
 * such a document back into an event. An import walks the parsed document twice from the same
 * stored position: a checking pass that only counts, compares and holds competitor lists, then a
 * reading pass that creates and changes groups, runs and competitors. The document cursor, the
 * event id and the current group id are members shared by the steps, so each helper relies on its
 * caller having set them and placed the cursor. Competitor lists are held on first use and stay
 * held until ReleaseAll, which ends the export and both outcomes of the check.
 */
#include "server/data/DMRunDataExchange.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/TextEncoding.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "server/data/DMCompetitor.h"
#include "server/data/DMCompetitorContainer.h"
#include "server/data/DMEvent.h"
#include "server/data/DMEventList.h"
#include "server/data/DMFieldList.h"
#include "server/data/DMRun.h"
#include "server/data/DMRunList.h"
#include "server/data/DataManager.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

// Signed and 64 bits wide, so that the date arithmetic with uint32_t seconds is done in int64_t
// and can go below zero without wrapping.
constexpr int64_t kDaySeconds = 86400;
// The name under which Import stores the cursor at the root element; EnterGroups recalls it at the
// start of either pass.
constexpr const char16_t* kGroupsPosition = u"groups";

// Eight digits with leading zeros, so 26 becomes "0x0000001A"; the ten characters and the
// terminator fit the buffer.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

bool IsNamed(const CXmlDocument& document, std::u16string_view name) {
    return document.GetNodeName() == name;
}

}  // namespace

// What the checking pass gathers. The counts run over the whole document and are not reset per
// group or run, so the limits apply to totals: two groups of 10 competitors count as 20.
struct CDMRunDataExchange::Check {
    size_t groups = 0;
    size_t runs = 0;
    size_t competitors = 0;
    std::string reason;
    // The document is sound, but a list it would change cannot be stored.
    bool listRefused = false;
};

CDMRunDataExchange::CDMRunDataExchange(CDataManager& manager, CDMEventList& events,
                                       CDMRunList& runs)
    : m_manager(manager), m_events(events), m_runs(runs) {}

CDMRunDataExchange::~CDMRunDataExchange() = default;

// Null for a message id that is not one of the two exchanges; a handled request gets a reply
// whether it succeeds or not.
std::unique_ptr<CMessage> CDMRunDataExchange::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_ImportRunData:
            return Import(message);
        case DM_ExportRunData:
            return Export(message);
        default:
            return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Dates

int32_t CDMRunDataExchange::DateDifference(uint32_t runDate, uint32_t eventStart) {
    // Both times are cut to whole days before subtracting, so this counts midnights, not elapsed
    // days. A run at 867600 (day 10, 01:00) and an event start at 860400 (day 9, 23:00) are two
    // hours apart and give 1.
    return static_cast<int32_t>(runDate / kDaySeconds) -
           static_cast<int32_t>(eventStart / kDaySeconds);
}

// The reverse of DateDifference: the day is the event's start day plus days, the time of day is
// that of runDate. With days 1, a runDate of 3600 and an event start of 860400 (day 9) the result
// is day 10 at 01:00, 867600. On false, moved is left as it was.
bool CDMRunDataExchange::MoveDate(uint32_t runDate, int64_t days, uint32_t eventStart,
                                  uint32_t& moved) {
    int64_t day = 0;
    int64_t seconds = 0;
    if (__builtin_add_overflow(days, int64_t{eventStart} / kDaySeconds, &day) ||
        __builtin_mul_overflow(day, kDaySeconds, &seconds)) {
        return false;
    }
    seconds += runDate % kDaySeconds;
    // A run date is an unsigned 32-bit count of seconds. Ten days before an event that starts on
    // day 9 would be day -1, which is refused here instead of wrapping to a far later date.
    if (seconds < 0 || seconds > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    moved = static_cast<uint32_t>(seconds);
    return true;
}

// Reads leading white space, one optional sign and the digits up to the first other character, so
// " -12x" gives -12. Text without digits gives 0, and a number too large for int64_t stops at the
// nearest limit.
int64_t CDMRunDataExchange::LeadingNumber(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' ||
                                text[at] == '\r' || text[at] == '\v' || text[at] == '\f')) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Summed on the negative side, whose range is the larger, and kept there when it ends.
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        // The division rounds toward zero, which makes it the smallest value that can still take
        // this digit. For -922337203685477580 a following 8 lands exactly on the minimum, while a
        // 9 goes past it and is clamped. Once at the minimum the test holds for whatever digit
        // follows, so the value stays there.
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) {
            value = std::numeric_limits<int64_t>::min();
        } else {
            value = value * 10 - digit;
        }
    }
    if (negative) {
        return value;
    }
    // The minimum has no positive counterpart in int64_t, so negating it would overflow; it
    // becomes the maximum instead.
    return value == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max()
                                                         : -value;
}

// ---------------------------------------------------------------------------------------------
// Replies

std::unique_ptr<CMessage> CDMRunDataExchange::ExportReply(CMessage& request, int32_t status) {
    auto reply = std::make_unique<CMessage>(DM_ExportRunData, request);
    DMExportRunDataAnswer answer;
    answer.eventId = m_eventId;
    // The document goes out only with success, so a refused or failed export never hands over a
    // partial copy.
    if (status == DMAnswerStatus::kDone) {
        answer.document = m_document.GetDocumentUtf8();
    }
    answer.status.status = status;
    answer.WriteTo(*reply);
    return reply;
}

std::unique_ptr<CMessage> CDMRunDataExchange::ImportReply(CMessage& request, int32_t status) {
    auto reply = std::make_unique<CMessage>(DM_ImportRunData, request);
    DMImportRunDataAnswer answer;
    answer.eventId = m_eventId;
    answer.status.status = status;
    answer.WriteTo(*reply);
    return reply;
}

// Looks up m_eventId, which the caller must have set from the request. The failure is logged here,
// so callers only have to send the refusal.
CDMEvent* CDMRunDataExchange::FindExchangedEvent() {
    CDMEvent* event = m_events.Find(m_eventId);
    // A deleted event's groups would be created only to be purged as orphans.
    if (event == nullptr || event->IsDeleted()) {
        m_manager.WriteLog("datamanager",
                           "Run data exchange: there is no event " + Hex(m_eventId) +
                               "; the request is refused.",
                           CDataManager::kLevelError, m_eventId);
        return nullptr;
    }
    return event;
}

// ---------------------------------------------------------------------------------------------
// Export

std::unique_ptr<CMessage> CDMRunDataExchange::Export(CMessage& message) {
    DMRecordId request;
    // Set before the request is read, so that the reply to an unreadable request does not carry
    // the event id of the previous one.
    m_eventId = 0xFFFFFFFF;
    if (!request.ReadFrom(message)) {
        m_manager.RefuseMessage(message, "run data export");
        return ExportReply(message, DMAnswerStatus::kRefused);
    }
    m_eventId = request.id;
    CDMEvent* event = FindExchangedEvent();
    if (event == nullptr) {
        return ExportReply(message, DMAnswerStatus::kRefused);
    }
    m_document.SetDocumentUtf8("");
    m_document.AddElement(u"groups", u"", 0);
    WriteGroups(*event);
    // WriteGroups holds each list it writes, so m_held names every group and run in the document.
    // This has to be asked before ReleaseAll empties it.
    const bool whole = std::none_of(m_held.begin(), m_held.end(), [](const Held& held) {
        return held.group != nullptr ? held.group->IsStoredRefused()
                                     : held.run->IsStoredRefused();
    });
    ReleaseAll();
    if (!whole) {
        // A copy without the competitors that could not be read would pass for a whole one.
        m_manager.WriteLog("datamanager",
                           "Run data of the event '" + event->GetEventName() + "' [" +
                               Hex(m_eventId) +
                               "] not exported: stored competitors of its groups or runs could "
                               "not be read whole.",
                           CDataManager::kLevelError, m_eventId);
        return ExportReply(message, DMAnswerStatus::kFailed);
    }
    return ExportReply(message, DMAnswerStatus::kDone);
}

// Writes the direct children of the event that are not deleted. The serializing call fills the
// element just added, and the cursor enters it only afterwards for its children. Runs attached to
// the event itself are not written, since WriteRuns takes only those of the current group.
void CDMRunDataExchange::WriteGroups(CDMEvent& event) {
    m_document.EnterElement();
    for (const auto& [id, group] : m_events.GetEvents()) {
        if (group->GetParentId() != event.GetId() || group->IsDeleted()) {
            continue;
        }
        // WriteRuns picks its runs by this member, so it must be set before that call.
        m_groupId = id;
        m_document.AddElement(u"group", u"", 0);
        // The second argument gives the direction: false writes the object to the current element,
        // true (as the import passes) reads it from there.
        group->SerializeXml(m_document, false);
        m_document.EnterElement();
        WriteGroupCompetitors(*group);
        WriteRuns(event);
        m_document.LeaveElement();
    }
    m_document.LeaveElement();
}

void CDMRunDataExchange::WriteGroupCompetitors(CDMEvent& group) {
    HoldGroup(group);
    WriteCompetitors(*group.GetCompetitorContainer());
}

// Goes through the whole run list for the current group. The "runs" element is written even when
// the group has none.
void CDMRunDataExchange::WriteRuns(CDMEvent& event) {
    m_document.AddElement(u"runs", u"", 0);
    m_document.EnterElement();
    for (const auto& [id, run] : m_runs.GetRuns()) {
        if (run->GetEventId() != m_groupId || run->HasFlag(CBaseRun::kFlagDeleted)) {
            continue;
        }
        m_document.AddElement(u"run", u"", 0);
        run->SerializeXml(m_document, false);
        WriteDateDifference(*run, event);
        m_document.EnterElement();
        WriteRunCompetitors(*run);
        m_document.LeaveElement();
    }
    m_document.LeaveElement();
}

// The hold has to come first: a closed run has no competitor container, and the next line
// dereferences it. It lasts beyond this call, because Export still asks each held run whether its
// stored competitors were read whole.
void CDMRunDataExchange::WriteRunCompetitors(CDMRun& run) {
    HoldRun(run);
    WriteCompetitors(*run.GetCompetitorContainer());
}

// Measured from the start of the exchanged event, not of the group, as the import does too. A run
// two days after its event's start thus lands two days after the start of whichever event it is
// imported into. Called while the cursor is still on the run's element.
void CDMRunDataExchange::WriteDateDifference(CDMRun& run, CDMEvent& event) {
    m_document.SetAttributeIntUtf8("eventdatediff",
                                   DateDifference(run.GetDateTime(), event.GetStartDate()));
}

// Shared by groups and runs. GetFirst and GetNext keep their place inside the map, so nothing
// called in the loop may walk the same map.
void CDMRunDataExchange::WriteCompetitors(CDMCompetitorContainer& competitors) {
    m_document.AddElement(u"competitors", u"", 0);
    m_document.EnterElement();
    CObjectMap<uint32_t, CBaseCompetitor>& held = competitors.GetCompetitors();
    for (CBaseCompetitor* competitor = held.GetFirst(); competitor != nullptr;
         competitor = held.GetNext()) {
        m_document.AddElement(u"competitor", u"", 0);
        competitor->SerializeXml(m_document, false);
    }
    m_document.LeaveElement();
}

// ---------------------------------------------------------------------------------------------
// Import

std::unique_ptr<CMessage> CDMRunDataExchange::Import(CMessage& message) {
    DMImportRunData request;
    m_eventId = 0xFFFFFFFF;
    if (!request.ReadFrom(message)) {
        m_manager.RefuseMessage(message, "run data import");
        return ImportReply(message, DMAnswerStatus::kRefused);
    }
    m_eventId = request.eventId;
    CDMEvent* event = FindExchangedEvent();
    if (event == nullptr) {
        return ImportReply(message, DMAnswerStatus::kRefused);
    }
    const std::string eventText = "the event '" + event->GetEventName() + "' [" + Hex(m_eventId) + "]";
    std::string reason;
    // The refusals decided here are faults of the document itself; CheckDocument replaces this
    // with its own status, which can also be a failure on the server's side.
    int32_t status = DMAnswerStatus::kMalformed;
    // Tested before parsing, so an oversized document costs no parse.
    if (request.document.size() > kMaxDocumentBytes) {
        reason = "the document has " + std::to_string(request.document.size()) +
                 " bytes, more than " + std::to_string(kMaxDocumentBytes);
    } else if (!m_document.SetDocumentUtf8(request.document) ||
               !m_document.IsDocumentWellFormed()) {
        const std::string parse = WStringToUtf8(m_document.GetResultText());
        reason = "the document is not well formed" + (parse.empty() ? "" : " (" + parse + ")");
    } else if (!m_document.FindElement(u"groups")) {
        reason = "the document's root element is not \"groups\"";
    } else {
        m_document.StorePosition(kGroupsPosition, 0);
        status = CheckDocument(*event, reason);
    }
    // The reason, not the status, decides the refusal, so CheckDocument must give a text whenever
    // it does not accept the document. The check may already hold lists, hence the release before
    // replying.
    if (!reason.empty()) {
        ReleaseAll();
        m_manager.WriteLog("datamanager",
                           "Run data for " + eventText + " refused: " + reason +
                               "; nothing was changed.",
                           CDataManager::kLevelError, m_eventId);
        return ImportReply(message, status);
    }

    // From here on the lists change and there is no way back, which is why the refusals all come
    // before.
    ReadGroups(*event);
    // Each call stands to the left of "&& saved", so an earlier failure does not keep the later
    // lists from being saved. Releasing comes first, as that stores the competitors.
    bool saved = ReleaseAll();
    saved = m_manager.SaveListNow(m_events, true) && saved;
    saved = m_manager.SaveListNow(m_runs, true) && saved;
    if (!saved) {
        m_manager.WriteLog("datamanager",
                           "Run data for " + eventText +
                               " imported, but not all of it could be saved; the server keeps "
                               "it and will retry.",
                           CDataManager::kLevelError, m_eventId);
        return ImportReply(message, DMAnswerStatus::kFailed);
    }
    m_manager.WriteLog("datamanager", "Run data imported into " + eventText,
                       CDataManager::kLevelInfo, m_eventId);
    return ImportReply(message, DMAnswerStatus::kDone);
}

// Puts the cursor before the first group again, wherever an earlier pass left it.
void CDMRunDataExchange::EnterGroups() {
    m_document.RecallPosition(kGroupsPosition, 0);
    m_document.EnterElement();
}

// Walks the document the way ReadGroups will, without changing a group, run or competitor.
// Existing groups and runs it meets are held, and the holds last into the reading pass, so the
// import works on the very lists that were checked.
int32_t CDMRunDataExchange::CheckDocument(CDMEvent& event, std::string& reason) {
    Check check;
    bool good = true;
    EnterGroups();
    while (good && m_document.FindElement(u"group")) {
        // Counted before comparing, so exactly kMaxGroups groups pass and the next one is refused.
        if (++check.groups > kMaxGroups) {
            check.reason = "it holds more than " + std::to_string(kMaxGroups) + " groups";
            good = false;
            break;
        }
        const std::string name = m_document.GetAttributeUtf8("name");
        // Finding no group is no error: the import will create it, and there are no stored
        // competitors that could refuse a change.
        CDMEvent* group = m_events.FindEventByName(m_eventId, name);
        if (group != nullptr) {
            HoldGroup(*group);
            if (group->IsStoredRefused()) {
                check.reason = "the stored competitors of the group '" + name +
                               "' could not be read whole, so changes to them cannot be stored";
                check.listRefused = true;
                good = false;
                break;
            }
        }
        m_document.EnterElement();
        // A null name matches any child; children other than "runs" and "competitors" are passed
        // over, here and in ReadGroups.
        while (good && m_document.FindElement(nullptr)) {
            if (IsNamed(m_document, u"runs")) {
                good = CheckRuns(event, group, check);
            } else if (IsNamed(m_document, u"competitors")) {
                good = CheckCompetitors(check, "group '" + name + "'");
            }
        }
        m_document.LeaveElement();
    }
    if (good) {
        return DMAnswerStatus::kDone;
    }
    // Falls back to a general text because Import takes an empty reason for acceptance. An
    // unreadable stored list is reported as a failure, not as a malformed document.
    reason = check.reason.empty() ? "the document could not be read" : check.reason;
    return check.listRefused ? DMAnswerStatus::kFailed : DMAnswerStatus::kMalformed;
}

bool CDMRunDataExchange::CheckRuns(CDMEvent& event, CDMEvent* group, Check& check) {
    m_document.EnterElement();
    bool good = true;
    while (good && m_document.FindElement(nullptr)) {
        // Every child element counts as a run, whatever its name, because ReadRuns takes them the
        // same way.
        if (++check.runs > kMaxRuns) {
            check.reason = "it holds more than " + std::to_string(kMaxRuns) + " runs";
            return false;
        }
        const std::string name = m_document.GetAttributeUtf8("name");
        // A group that does not exist yet has no runs to compare with, so all of its runs count as
        // new.
        CDMRun* run = group != nullptr ? m_runs.FindRunByName(group->GetId(), name) : nullptr;
        if (run != nullptr) {
            HoldRun(*run);
            if (run->IsStoredRefused()) {
                check.reason = "the stored competitors of the run '" + name +
                               "' could not be read whole, so changes to them cannot be stored";
                check.listRefused = true;
                return false;
            }
        }
        const std::string difference = m_document.GetAttributeUtf8("eventdatediff");
        if (!difference.empty()) {
            // The date the run's own reading takes from the element, moved as the import would.
            CBaseRun probe;
            probe.SerializeXml(m_document, true);
            uint32_t moved = 0;
            // Applied to started and stopped runs too, although ReadRuns leaves their dates alone,
            // so one bad date refuses the whole document.
            if (!MoveDate(probe.GetDateTime(), LeadingNumber(difference), event.GetStartDate(),
                          moved)) {
                check.reason = "the run '" + name + "' would be dated " + difference +
                               " days from the event's start, outside the dates a run can hold";
                return false;
            }
        }
        m_document.EnterElement();
        while (good && m_document.FindElement(u"competitors")) {
            good = CheckCompetitors(check, "run '" + name + "'");
        }
        m_document.LeaveElement();
    }
    m_document.LeaveElement();
    return good;
}

// The owner only serves the message; the count is that of the whole document. Entries without a
// registration are counted too, although ReadCompetitors skips them.
bool CDMRunDataExchange::CheckCompetitors(Check& check, const std::string& owner) {
    m_document.EnterElement();
    while (m_document.FindElement(u"competitor")) {
        if (++check.competitors > kMaxCompetitors) {
            check.reason = "it holds more than " + std::to_string(kMaxCompetitors) +
                           " competitors (at the " + owner + ")";
            return false;
        }
    }
    m_document.LeaveElement();
    return true;
}

// Merges by name: a group found takes the document's settings, a missing one is created under the
// event. Groups the document does not mention are left alone.
void CDMRunDataExchange::ReadGroups(CDMEvent& event) {
    EnterGroups();
    while (m_document.FindElement(u"group")) {
        const std::string name = m_document.GetAttributeUtf8("name");
        CDMEvent* group = m_events.FindEventByName(m_eventId, name);
        if (group == nullptr) {
            group = m_events.CreateEvent(m_eventId, name);
            group->SetParentId(m_eventId);
        }
        group->SerializeXml(m_document, true);
        group->SendModified();
        // ReadRuns finds and creates its runs under this id, so it must be set before the children
        // are read.
        m_groupId = group->GetId();
        m_document.EnterElement();
        while (m_document.FindElement(nullptr)) {
            if (IsNamed(m_document, u"runs")) {
                ReadRuns(event);
            } else if (IsNamed(m_document, u"competitors")) {
                ReadGroupCompetitors(*group);
            }
        }
        m_document.LeaveElement();
    }
    m_document.LeaveElement();
    m_events.SetModified(true);
}

void CDMRunDataExchange::ReadGroupCompetitors(CDMEvent& group) {
    HoldGroup(group);
    ReadCompetitors(*group.GetCompetitorContainer(), nullptr);
}

// Matches runs by name within the current group and creates the missing ones; runs not in the
// document stay.
void CDMRunDataExchange::ReadRuns(CDMEvent& event) {
    m_document.EnterElement();
    while (m_document.FindElement(nullptr)) {
        const std::string name = m_document.GetAttributeUtf8("name");
        CDMRun* run = m_runs.FindRunByName(m_groupId, name);
        if (run == nullptr) {
            run = m_runs.CreateRun(m_groupId, name);
        }
        run->SetEventId(m_groupId);
        if (!run->HasFlag(CBaseRun::kFlagStarted) && !run->HasFlag(CBaseRun::kFlagStopped)) {
            // The run's own settings may not change under its passings.
            run->SerializeXml(m_document, true);
            // Needs the date just read, whose time of day it keeps, and must come before
            // SendModified so that clients are told the moved date.
            ReadDateDifference(*run, event);
            run->SendModified();
        }
        m_runId = run->GetId();
        m_document.EnterElement();
        // Outside the condition above: a started or stopped run keeps its settings but still takes
        // the document's competitors.
        while (m_document.FindElement(u"competitors")) {
            ReadRunCompetitors(*run);
        }
        m_document.LeaveElement();
    }
    m_document.LeaveElement();
    m_runs.SetModified(true);
}

// The run is passed along so that changes go through its own methods, which tell the clients that
// have it open. A run created by this import is held here for the first time.
void CDMRunDataExchange::ReadRunCompetitors(CDMRun& run) {
    HoldRun(run);
    ReadCompetitors(*run.GetCompetitorContainer(), &run);
}

// Reads the attribute from the run's element, so the cursor must not have entered it yet. Without
// the attribute the run keeps the date it has.
void CDMRunDataExchange::ReadDateDifference(CDMRun& run, CDMEvent& event) {
    const std::string difference = m_document.GetAttributeUtf8("eventdatediff");
    uint32_t moved = 0;
    // The check refused every document whose dates would not fit.
    if (!difference.empty() &&
        MoveDate(run.GetDateTime(), LeadingNumber(difference), event.GetStartDate(), moved)) {
        run.SetDateTime(moved);
    }
}

// Merges by registration: a competitor already held is changed, another is added, and none is
// removed. With a null run the changes go straight to the container, as for a group.
void CDMRunDataExchange::ReadCompetitors(CDMCompetitorContainer& competitors, CDMRun* run) {
    m_document.EnterElement();
    while (m_document.FindElement(u"competitor")) {
        const std::string registration = m_document.GetAttributeUtf8("registration");
        // Without a registration there is nothing to match the competitor by, so it is skipped.
        if (registration.empty()) {
            continue;
        }
        if (CBaseCompetitor* found = competitors.FindByRegistration(registration)) {
            // The document is read over a copy, so the held competitor stays untouched until
            // ModifyCompetitor gets the new values, and its old texts are still there for
            // FitFieldValues.
            CDMCompetitor changed;
            static_cast<CBaseCompetitor&>(changed) = *found;
            changed.SerializeXml(m_document, true);
            FitFieldValues(changed, found->GetTexts());
            if (run != nullptr) {
                run->ModifyCompetitor(changed);
            } else {
                competitors.ModifyCompetitor(changed);
            }
            continue;
        }
        auto competitor = std::make_unique<CDMCompetitor>();
        competitor->SerializeXml(m_document, true);
        FitFieldValues(*competitor, {});
        if (run != nullptr) {
            run->AddCompetitor(std::move(competitor));
        } else {
            competitors.AddCompetitor(std::move(competitor));
        }
    }
    m_document.LeaveElement();
}

// Brings the texts to one per defined competitor field: surplus ones are cut, missing ones come
// from before or stay empty. With four fields, texts "a", "b" and earlier "p", "q", "r", "s" the
// result is "a", "b", "r", "s".
void CDMRunDataExchange::FitFieldValues(CBaseCompetitor& competitor,
                                        const std::vector<std::string>& before) const {
    const CDMFieldList* fields = m_manager.GetCompetitorFields();
    if (fields == nullptr) {
        return;
    }
    std::vector<std::string> texts = competitor.GetTexts();
    const size_t carried = texts.size();
    texts.resize(fields->GetCount());
    for (size_t i = carried; i < texts.size() && i < before.size(); ++i) {
        texts[i] = before[i];
    }
    competitor.SetTexts(texts);
}

// ---------------------------------------------------------------------------------------------
// Held competitor lists

void CDMRunDataExchange::HoldGroup(CDMEvent& group) {
    for (const Held& held : m_held) {
        if (held.group == &group) {
            return;
        }
    }
    group.HoldCompetitors();
    m_held.push_back({&group, nullptr});
}

// The same for a run, whose own hold is a plain flag and does not count nested holds.
void CDMRunDataExchange::HoldRun(CDMRun& run) {
    for (const Held& held : m_held) {
        if (held.run == &run) {
            return;
        }
    }
    run.HoldCompetitors();
    m_held.push_back({nullptr, &run});
}

// Releases in reverse order of holding. The release stands before "&& stored", so one list that
// could not be stored does not leave the others held; the result is false if at least one failed.
// The list is emptied either way, ready for the next request.
bool CDMRunDataExchange::ReleaseAll() {
    bool stored = true;
    for (auto held = m_held.rbegin(); held != m_held.rend(); ++held) {
        stored = (held->group != nullptr ? held->group->ReleaseCompetitors()
                                         : held->run->ReleaseCompetitors()) &&
                 stored;
    }
    m_held.clear();
    return stored;
}
