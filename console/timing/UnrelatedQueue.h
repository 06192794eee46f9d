#pragma once

#include "core/comm/VxViewObserver.h"
#include "core/model/CompetitorsObserver.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

class CModifyCompetitor;
class CRMComm;
class CRun;
class IMessageBox;
class QWidget;

// The rules of the unrelated-transponder dialog without its window: the queue of transponders the
// open run saw that belong to none of its competitors (the server's "lgView_UnrelatedTx"), and
// the operator's four decisions for them: link to a competitor of the run, its group or the
// database; quickly create a competitor; keep unrelated but shown in the results; keep unrelated
// and hidden. Each OK is one commit. While a run is open the run's, its group's and the
// database's competitor lists are kept mirrored, since the decisions look competitors up there.
// User interface thread.
class UnrelatedQueue : public CVxViewObserver {
public:
    // The action keys, as the dialog's action list holds them.
    static constexpr int32_t kCreate = 0;
    static constexpr int32_t kLink = 1;
    static constexpr int32_t kKeepOnResults = 2;
    static constexpr int32_t kKeepUnrelated = 3;

    static constexpr uint32_t kDatabase = 0x80000000;
    // The number edit holds this many characters.
    static constexpr size_t kMaxNumber = 5;
    static constexpr const char* kUnrelatedView = "lgView_UnrelatedTx";
    static constexpr const char* kResultsView = "lgView_Results";
    // The number and first name of a competitor kept unrelated but shown in the results.
    static constexpr const char* kPlaceholderNumber = "-?\?-";

    // No competitor chosen: the server numbers competitors from 0, so 0 names one.
    static constexpr uint32_t kNoCompetitor = 0xFFFFFFFF;

    // What the operator chose when pressing OK.
    struct Choice {
        int32_t action = kCreate;
        std::string number;    // quick creation
        uint32_t ownerId = 0;  // link: the run, group or database of the competitor
        uint32_t competitorId = kNoCompetitor;  // link: the chosen competitor
        bool fromDatabase = false;              // link: chosen on the database tab
        bool applyToAll = false;                // the keep actions
    };
    struct Result {
        bool failed = false;       // the front transponder stays queued and the dialog open
        bool clearNumber = false;  // the number edit is emptied
    };

    // Neither is owned; both outlive the queue.
    UnrelatedQueue(CRMComm& comm, IMessageBox& messageBox);
    ~UnrelatedQueue() override;
    UnrelatedQueue(const UnrelatedQueue&) = delete;
    UnrelatedQueue& operator=(const UnrelatedQueue&) = delete;

    // The window the operator's message boxes belong to (not owned; may be null).
    void SetOwner(QWidget* owner) { m_owner = owner; }
    // Told after the server's view changed the queue (and after the view changed at all), so that
    // the dialog shows the next transponder.
    void SetListener(std::function<void()> listener) { m_listener = std::move(listener); }

    // Opens the run's unrelated transponders and results and keeps its lists mirrored.
    void SetRun(CRun* run);
    // Lets the run, its views and lists go; the queue empties.
    void ClearRun();
    CRun* GetRun() const { return m_run; }
    uint32_t GetRunId() const { return m_runId; }
    uint32_t GetGroupId() const { return m_groupId; }
    CVxView* GetUnrelatedView() const { return m_unrelatedView; }
    CVxView* GetResultsView() const { return m_resultsView; }

    // The queue. A code is queued once, whatever the number of times it arrives.
    bool Queue(uint32_t code);
    // At the front (the timing manager's request); at the end of an empty queue.
    bool QueueFront(uint32_t code);
    bool Remove(uint32_t code);
    void Clear();
    bool IsQueued(uint32_t code) const { return m_queued.count(code) != 0; }
    bool IsEmpty() const { return m_order.empty(); }
    size_t GetCount() const { return m_order.size(); }
    // 0 when empty.
    uint32_t GetFront() const { return m_order.empty() ? 0 : m_order.front(); }
    std::vector<uint32_t> GetCodes() const { return {m_order.begin(), m_order.end()}; }

    // The transponder as shown: its text, or "translation (text)".
    std::string TransponderText(uint32_t code) const;
    // The timeline on which the server saw it; empty when its row is gone.
    std::string TimelineText(uint32_t code) const;
    // "In buffer: n" with the transponders waiting behind the front one; empty below two.
    std::string BufferText() const;
    // The database tab's filter on the front transponder: its translation when the database holds
    // a competitor with it and it has one, else its text.
    std::string DatabaseFilter(bool* isTransponderText = nullptr) const;
    // A competitor of the list that already has passings in the run (shown grey): by its id in
    // the run, or for a group or database competitor by its registration among the run's.
    bool HasPassingsInRun(uint32_t ownerId, uint32_t competitorId,
                          const std::string& registration) const;

    // OK: the choice for the front transponder, and for the following ones with the keep actions
    // and "Apply to all". One commit.
    Result Apply(const Choice& choice);

    // The single decisions, queued and not sent; false when refused.
    bool CreateCompetitor(uint32_t code, const std::string& number, bool& clearNumber);
    bool LinkToCompetitor(uint32_t code, uint32_t ownerId, uint32_t competitorId,
                          bool fromDatabase);
    void KeepOnResults(uint32_t code);
    void KeepUnrelated(uint32_t code);
    // The first competitor of the run with the number (in id order) makes the operator confirm
    // it; true when free or confirmed.
    bool ConfirmNumber(const std::string& number);
    // "Q%04X%08X" of the number's CRC-16 and the process clock's millisecond tick, with the next
    // tick while the run, its group or the database has it; empty when none was free.
    std::string QuickRegistration(const std::string& number) const;

    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

private:
    // Keeps competitor lists mirrored while attached, and lets all go at once.
    class ListKeeper : public CCompetitorsObserver {
    public:
        void Release() { DetachFromAll(); }
    };

    // The run's other competitors holding the code, for one that is to hold it: false, told to
    // the operator, when one of them is registered (two competitors of a run would share it);
    // else the placeholders, which are to be deleted.
    bool FindHolders(uint32_t code, uint32_t keepId, std::vector<uint32_t>& placeholders);
    void DeleteInRun(const std::vector<uint32_t>& ids);
    bool IsTaken(const std::string& registration) const;
    void Tell(const std::string& text);
    void Notify();

    CRMComm& m_comm;
    IMessageBox& m_messageBox;
    QWidget* m_owner = nullptr;
    std::function<void()> m_listener;
    CRun* m_run = nullptr;
    uint32_t m_runId = 0;
    uint32_t m_groupId = 0;
    CVxView* m_unrelatedView = nullptr;
    CVxView* m_resultsView = nullptr;
    // Keeps the run's, the group's and the database's competitor lists mirrored.
    ListKeeper m_lists;
    std::deque<uint32_t> m_order;
    std::unordered_set<uint32_t> m_queued;
};
