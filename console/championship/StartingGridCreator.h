#pragma once

#include "core/comm/VxViewObserver.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/MergeRowsObserver.h"

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

class CBaseCompetitor;
class CModifyCompetitor;
class CRMComm;
class CRun;
class CVxView;

// Sets the start positions of the competitors of one run, the target, from a source the
// operator chose: the result of a run or merge, two results laid on the odd and even places, a
// random draw (over everybody or class by class), the grid of another run or group, the inverted
// grid of another run, or the second-best lap times of a run. It reads competitor lists and
// result views through the comm, queues the competitors' changes, commits them and marks the
// target run as having a created grid.
//
// A build runs once the lists and views it reads have arrived, which may be at once or inside a
// later notification; completion shows only in IsDone(). Without a target run nothing is built:
// the build is done at once, without a grid (HasGrid() false).
//
// Source ids carry their kind: a run (0x40000000), a merge (0x20000000) or a group (an event id,
// top bit set; random and manual only). User-interface thread.
class CStartingGridCreator : public CVxViewObserver,
                             public CCompetitorsObserver,
                             public CMergeRowsObserver {
public:
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;

    enum Method : uint8_t {
        kResult = 0,
        kEvenOdd = 1,
        kRandom = 2,
        kManual = 3,
        kInverse = 4,
        kSecondBest = 5,
    };

    CStartingGridCreator();
    // Leaves every view, competitor list and merge it watched.
    ~CStartingGridCreator() override;
    CStartingGridCreator(const CStartingGridCreator&) = delete;
    CStartingGridCreator& operator=(const CStartingGridCreator&) = delete;

    // The comm (not owned) and the sandbagging settings of the server.
    void Init(CRMComm* comm);
    CRMComm* GetComm() const { return m_comm; }

    // kNoId changes nothing; a merge becomes the source, any other id the target run.
    void SetRun(uint32_t id);
    uint32_t GetRunId() const { return m_runId; }
    void SetSource(uint32_t id) { m_sourceId = id; }
    uint32_t GetSource() const { return m_sourceId; }
    void SetSecondSource(uint32_t id) { m_secondSourceId = id; }
    uint32_t GetSecondSource() const { return m_secondSourceId; }

    void SetMethod(uint8_t method) { m_method = method; }
    uint8_t GetMethod() const { return m_method; }
    void SetByClass(bool byClass) { m_byClass = byClass; }
    bool GetByClass() const { return m_byClass; }
    void SetQualifiedOnly(bool qualifiedOnly) { m_qualifiedOnly = qualifiedOnly; }
    bool GetQualifiedOnly() const { return m_qualifiedOnly; }
    void SetOnlyInRun(bool onlyInRun) { m_onlyInRun = onlyInRun; }
    bool GetOnlyInRun() const { return m_onlyInRun; }
    void SetDirectMode(bool direct) { m_directMode = direct; }
    bool GetDirectMode() const { return m_directMode; }
    bool GetSandbaggingEnabled() const { return m_sandbagging; }
    int64_t GetSandbaggingTime() const { return m_sandbaggingTime; }
    // The shuffles' seed; without one every build takes a fresh seed from the random device.
    void SetSeed(std::optional<uint32_t> seed) { m_seed = seed; }

    // Starts the build by the chosen method.
    void Create();
    // The grid was committed, or there was no target run to build it in.
    bool IsDone() const { return m_done; }
    // The grid was committed to the target run.
    bool HasGrid() const { return m_done && m_built; }

    // The result view of a run or merge source (null for any other id), after watching the
    // source's competitors or rows.
    CVxView* OpenView(uint32_t id);

    // The builds; each commits, and those that end the grid finish it.
    void BuildFromResult();
    void BuildOddRows();
    void BuildEvenRows();
    void BuildRandom();
    void BuildRandomByClass();
    void BuildManual();
    void BuildInverse();
    // Places the source's record in the target run at the position; false when it could not be
    // placed (no record, no target run, a hidden competitor, or no match with only-in-run).
    bool PlaceCompetitor(uint32_t sourceId, uint32_t recordId, uint16_t position,
                         const std::string& comment, int64_t minimumLapTime);
    // The number of competitors per class of a run (not hidden) or merge, in byte order.
    void CountClasses(uint32_t id);
    const std::map<std::string, int32_t>& GetClassCounts() const { return m_classCounts; }
    // Marks the target run as having a created grid and commits.
    void FinishGrid();

    // CVxViewObserver
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;
    // CCompetitorsObserver
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;

    static bool IsRunId(uint32_t id) { return (id & 0xE0000000u) == 0x40000000u; }
    static bool IsMergeId(uint32_t id) { return (id & 0xE0000000u) == 0x20000000u; }
    static bool IsGroupId(uint32_t id) { return id != kNoId && (id & 0x80000000u) != 0; }

private:
    // Watches the competitor list of a run or group; the build waits until it has arrived.
    void WatchCompetitors(uint32_t ownerId);
    // Runs the build once everything it reads is there.
    void Continue();
    CRun* TargetRun() const;
    // The not hidden competitors of a run or group, in list order.
    std::vector<CBaseCompetitor*> Competitors(uint32_t ownerId) const;
    // The first competitor of the target run with this registration; never for an empty one.
    CBaseCompetitor* FindByRegistration(const std::string& registration) const;
    // The comment and sandbag columns of a first view's source.
    void ChooseColumns(CVxView& view);
    // Walks a view's rows, placing from `position` on by `step`.
    void PlaceRows(const CVxView& view, uint32_t sourceId, uint16_t position, uint16_t step,
                   bool sandbagging);
    // Clears the copy's transponders that another registration holds in the target run.
    void ClearHeldTransponders(CModifyCompetitor& copy, uint32_t matchedId) const;
    void Shuffle(std::vector<CModifyCompetitor*>& list);
    // Positions 1..n and an empty comment, then the commit and the run's mark.
    void NumberAndFinish(const std::vector<CModifyCompetitor*>& list);
    bool IsRace(uint32_t runId) const;

    CRMComm* m_comm = nullptr;
    uint32_t m_runId = kNoId;
    uint32_t m_sourceId = kNoId;
    uint32_t m_secondSourceId = kNoId;
    CVxView* m_firstView = nullptr;
    CVxView* m_secondView = nullptr;
    bool m_firstRows = false;
    bool m_secondRows = false;
    bool m_created = false;
    bool m_done = false;
    bool m_built = false;
    bool m_onlyInRun = false;
    int32_t m_commentColumn = -1;
    bool m_directMode = false;
    bool m_sandbagging = false;
    int64_t m_sandbaggingTime = 0;
    int32_t m_sandbagColumn = -1;
    bool m_oddRowsPlaced = false;
    bool m_evenRowsPlaced = false;
    uint8_t m_method = kResult;
    bool m_byClass = false;
    bool m_qualifiedOnly = false;
    std::map<std::string, int32_t> m_classCounts;
    // The competitor lists watched, and those that have arrived.
    std::set<CCompetitorsSubject*> m_watched;
    std::set<CCompetitorsSubject*> m_arrived;
    std::optional<uint32_t> m_seed;
};
