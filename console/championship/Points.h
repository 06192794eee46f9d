#pragma once

#include "core/comm/VxViewObserver.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CModifyRun;
class CRMComm;
class CVxView;

namespace Championship {

class CPointsScheme;

// Awards the points of one run or one merge: it reads the finishing order from the result view,
// applies the scheme assigned to each group of classes and writes the points into the
// competitors (run) or merge rows (merge). It then stores the assignment on the run or merge so
// that the wizard shows it again, and, for a run with live points, hands the server a copy of
// each scheme so that it keeps the points current.
//
// A group of classes is named by its class key: the class names joined by TAB characters; a
// trailing TAB adds no class. Positions are counted within the group in the order of the view
// sorted by position, so equal results never share points.
//
// Used on the console's user-interface thread, where the view's notifications arrive.
class CPoints : public CVxViewObserver {
public:
    static constexpr uint32_t kRunFlag = 0x40000000;
    static constexpr uint32_t kMergeFlag = 0x20000000;
    static constexpr const char* kAssignmentKey = "PointsScheme";

    CPoints();
    // Detaches from its view; the schemes belong to their list.
    ~CPoints() override;
    CPoints(const CPoints&) = delete;
    CPoints& operator=(const CPoints&) = delete;

    void SetComm(CRMComm* comm) { m_comm = comm; }
    // The run or merge, told apart by its id's flag.
    void SetId(uint32_t id) { m_id = id; }
    uint32_t GetId() const { return m_id; }
    void SetLivePoints(bool live) { m_livePoints = live; }
    bool GetLivePoints() const { return m_livePoints; }

    void ClearSchemes() { m_schemes.clear(); }
    // Replaces an earlier scheme of the same key. Not owned.
    void AddScheme(const std::string& key, CPointsScheme* scheme);
    // Ordered byte by byte, as every walk over the assignment goes.
    const std::map<std::string, CPointsScheme*>& GetSchemes() const { return m_schemes; }

    // Opens the result view of the run or merge and observes it; the points are computed when
    // its rows arrive, once per opening. False (nothing opened) without a comm, or for a run the
    // store does not hold.
    bool OpenView();
    // Whether the points of the current opening were computed.
    bool IsDone() const { return m_done; }

    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

    // Writes the points of the rows of the key's classes and commits them.
    void AssignPoints(const CVxView& view, const std::string& key, const CPointsScheme& scheme);
    // The assignment document, then stored on the run (with the live schemes) or the merge.
    void StoreAssignment();
    // The run's live scheme map: each key's scheme file when `live`, else empty.
    void StoreLiveSchemes(CModifyRun& run, bool live) const;

    // The document stored under kAssignmentKey.
    std::string BuildAssignment() const;
    // The class names of a key; the empty key is the one class with the empty name.
    static std::vector<std::string> SplitClassKey(const std::string& key);

private:
    bool IsRun() const { return (m_id & kRunFlag) != 0; }
    // The status of the competitor or merge row of a view row, 0 without a record; and writes
    // the points into that record when it has one and its points differ.
    int32_t FindStatus(uint32_t recordId) const;
    void WritePoints(uint32_t recordId, double points);
    void Detach();

    CRMComm* m_comm = nullptr;
    CVxView* m_view = nullptr;
    uint32_t m_id = 0;
    int32_t m_classColumn = -1;
    std::map<std::string, CPointsScheme*> m_schemes;
    bool m_done = false;
    bool m_livePoints = false;
};

}  // namespace Championship
