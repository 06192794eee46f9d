#pragma once

#include "core/foundation/XmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseCompetitor;
class CDMCompetitorContainer;
class CDMEvent;
class CDMEventList;
class CDMRun;
class CDMRunList;
class CDataManager;
class CMessage;

// Copies the group, run and competitor set-up of an event out of the server and back into it
// as one XML document ("groups" > "group" > "competitors" and "runs" > "run" > "competitors").
// The groups of an event are the events whose parent it is. An import matches groups and runs
// by name and competitors by registration, creates what is missing, and lets the matched
// records take the document's values; a run that is running or holds data keeps its settings
// and date, and its competitors are still taken.
//
// The document comes from outside: an import checks all of it (its shape, its size, every
// date it would set) and that every competitor list it touches can be stored again before it
// changes anything, so a refused document leaves the event as it was. Every request is
// answered with a status, failures too.
//
// Used only on the data manager's thread; each request runs to its end inside one call.
class CDMRunDataExchange {
public:
    // What one document may hold; more is refused whole.
    static constexpr size_t kMaxDocumentBytes = 16 * 1024 * 1024;
    static constexpr size_t kMaxGroups = 1000;
    static constexpr size_t kMaxRuns = 10000;
    static constexpr size_t kMaxCompetitors = 200000;

    // The lists belong to the data manager and outlive the exchange.
    CDMRunDataExchange(CDataManager& manager, CDMEventList& events, CDMRunList& runs);
    ~CDMRunDataExchange();
    CDMRunDataExchange(const CDMRunDataExchange&) = delete;
    CDMRunDataExchange& operator=(const CDMRunDataExchange&) = delete;

    // DM_ImportRunData and DM_ExportRunData; the reply to the requester, null for other ids.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message);
    std::unique_ptr<CMessage> Export(CMessage& message);
    std::unique_ptr<CMessage> Import(CMessage& message);

    // The day distance of the run's date from the event's start, as the document carries it.
    static int32_t DateDifference(uint32_t runDate, uint32_t eventStart);
    // The run date moved to the day that lies `days` after the event's start, keeping its time
    // of day; false when that date is outside the 32-bit seconds of a run.
    static bool MoveDate(uint32_t runDate, int64_t days, uint32_t eventStart, uint32_t& moved);
    // The leading decimal number of the text with its optional sign (0 without digits), kept
    // within the 64-bit range.
    static int64_t LeadingNumber(const std::string& text);

private:
    // Counts and findings of one check of a document.
    struct Check;
    // A group or run whose competitors the request holds in memory.
    struct Held {
        CDMEvent* group = nullptr;
        CDMRun* run = nullptr;
    };

    std::unique_ptr<CMessage> ExportReply(CMessage& request, int32_t status);
    std::unique_ptr<CMessage> ImportReply(CMessage& request, int32_t status);
    // The exchanged event: present and not deleted.
    CDMEvent* FindExchangedEvent();

    // Export steps; the cursor is on the element they write into.
    void WriteGroups(CDMEvent& event);
    void WriteGroupCompetitors(CDMEvent& group);
    void WriteRuns(CDMEvent& event);
    void WriteRunCompetitors(CDMRun& run);
    void WriteDateDifference(CDMRun& run, CDMEvent& event);
    void WriteCompetitors(CDMCompetitorContainer& competitors);

    // The whole document walked without changing anything: its shape, limits and dates, and
    // the competitor lists it will change held and readable. The answer status: done, or
    // malformed or failed with the reason.
    int32_t CheckDocument(CDMEvent& event, std::string& reason);
    bool CheckRuns(CDMEvent& event, CDMEvent* group, Check& check);
    bool CheckCompetitors(Check& check, const std::string& owner);

    // Import steps, once the document passed its check.
    void ReadGroups(CDMEvent& event);
    void ReadGroupCompetitors(CDMEvent& group);
    void ReadRuns(CDMEvent& event);
    void ReadRunCompetitors(CDMRun& run);
    void ReadDateDifference(CDMRun& run, CDMEvent& event);
    // The competitor elements of the current "competitors" element into the list.
    void ReadCompetitors(CDMCompetitorContainer& competitors, CDMRun* run);
    // The competitor's field values follow the competitor field definitions; values the XML
    // exchange does not carry stay those of before.
    void FitFieldValues(CBaseCompetitor& competitor, const std::vector<std::string>& before) const;

    // Competitors held for the request; released (stored when changed) at its end.
    void HoldGroup(CDMEvent& group);
    void HoldRun(CDMRun& run);
    // True when every held list was stored or is kept for the next save of its list.
    bool ReleaseAll();
    // Back to the document's "groups" element, entered.
    void EnterGroups();

    CDataManager& m_manager;
    CDMEventList& m_events;
    CDMRunList& m_runs;
    CXmlDocument m_document;
    uint32_t m_eventId = 0xFFFFFFFF;
    uint32_t m_groupId = 0xFFFFFFFF;
    uint32_t m_runId = 0xFFFFFFFF;
    std::vector<Held> m_held;
};
