#pragma once

#include "console/events/CompetitorEditRequest.h"
#include "console/events/CompetitorEntry.h"
#include "console/events/CompetitorSaver.h"
#include "console/events/CompetitorValidator.h"
#include "core/model/CompetitorsObserver.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

class CBaseCompetitor;
class CRMComm;
class IMessageBox;

// The competitor editor's rules apart from its window. Callers queue requests (new competitors
// of a group, the database or a run, edits of a competitor of a group, the database, a run or a
// merge) and then open the editor, which works through them one at a time: Next saves the one on
// screen and loads the next, OK saves it and drops the rest, Cancel drops them all. A request
// queued while the editor is open is appended and shown after the current one, never dropped.
// The editor keeps every list it reads or changes open as a competitor observer, attached before
// it reads the list. User interface thread.
class CarDriverModel {
public:
    // What the window shows for the current request.
    struct Layout {
        std::string title;
        bool newPicture = false;  // a new competitor's header picture
        bool showAddToDatabase = false;
        bool showAddToRuns = false;
        bool showUpdateDatabase = false;
        bool showUpdateGroup = false;
        bool showUpdateRuns = false;
        std::string addToDatabaseText;
        std::string addToGroupText;  // the box stays hidden: its stored state decides
        std::string addToRunsText;
        std::string updateDatabaseText;
        std::string updateGroupText;
        std::string updateRunsText;
        bool firstTranspondersEnabled = true;  // the first two transponder fields
        bool autoGenerateShown = false;        // and the registrations typed here
        bool nextShown = false;                // and the default button; else OK is
        std::string toDo;                      // empty: hidden
    };
    enum class Outcome {
        kStay,  // a refusal: the request and the fields stay as typed
        kNext,  // the next request is current
        kClosedOk,
        kClosedCancel,
    };

    // The profile section and keys of the stored boxes.
    static constexpr const char* kSection = "CarDriverDialog";

    // Neither reference is owned.
    CarDriverModel(CRMComm& comm, IMessageBox& box);

    // Appends a request; kind 0 merge row, 1 event, 2 run, 4 new in an event, 5 new in a run.
    // Other kinds are no requests. The name is a new competitor's class preset.
    void AddRequest(int kind, uint32_t ownerId, uint32_t competitorId, const std::string& name);
    size_t QueuedCount() const { return m_queue.size(); }
    bool IsOpen() const { return m_open; }

    // The editor opens: the transponder usage and the stored boxes are read and the first request
    // loaded. False when nothing is left to show (the editor closes at once).
    bool Open();
    // The editor closes by any means: the queue is emptied and the stored boxes written.
    void Close();

    const CompetitorEditRequest* Current() const { return m_current ? &m_queue.front() : nullptr; }
    const Layout& GetLayout() const { return m_layout; }
    // The fields for the current request: its competitor's, or a new one's with the preset class.
    CompetitorEntry FillEntry() const;

    Outcome Next(CompetitorEntry& entry, CompetitorEntry::Field* focus = nullptr);
    Outcome Ok(CompetitorEntry& entry, CompetitorEntry::Field* focus = nullptr);
    Outcome Cancel();

    CompetitorSaver::Options& Options() { return m_options; }
    bool& AutoCarRegistration() { return m_autoCar; }
    bool& AutoDriverRegistration() { return m_autoDriver; }
    CompetitorSaver::Usage GetUsage() const { return m_usage; }

    // The choices of the class box and of additional fields 1, 3, 5 and 7: distinct non-empty
    // texts of the visible competitors of the database and the first request's list, in byte
    // order when the editor opens; what is saved while it stays open is added (KeepChoices).
    const std::vector<std::string>& GetClasses() const { return m_classes; }
    const std::vector<std::string>& GetSuggestions(size_t pair) const {
        return m_suggestions[pair];
    }

private:
    // Makes the first queued request current; drops those whose competitor is gone, told once.
    bool LoadNextEntry();
    bool PrepareEntry(CompetitorEditRequest& request);
    void FillChoiceLists();
    void OpenLists(const CompetitorEditRequest& request);
    void Drop();
    std::string GroupName(uint32_t groupId) const;
    Outcome Save(CompetitorEntry& entry, CompetitorEntry::Field* focus, bool keepSingleNew);
    // A saved entry's new class goes first in the class choices (not from a merge row), and its
    // typed additional values 1, 3, 5 and 7 are appended to their suggestions when new.
    void KeepChoices(const CompetitorEditRequest& request, const CompetitorEntry& entry);

    CRMComm& m_comm;
    IMessageBox& m_box;
    CompetitorValidator m_validator;
    CompetitorSaver m_saver;
    CCompetitorsObserver m_observer;
    std::set<uint32_t> m_opened;
    std::deque<CompetitorEditRequest> m_queue;
    bool m_current = false;
    bool m_open = false;
    Layout m_layout;
    CompetitorSaver::Options m_options;
    CompetitorSaver::Usage m_usage;
    bool m_autoCar = true;
    bool m_autoDriver = true;
    std::vector<std::string> m_classes;
    std::vector<std::string> m_suggestions[4];
};
