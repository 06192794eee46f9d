#pragma once

#include "core/model/PassingsObserver.h"
#include "server/views/BaseResultView.h"

#include <cstdint>
#include <vector>

class CLapRow;

// `lgView_FlagInfo`: the flag history of one run, one row per flag raised (extra flags aside)
// with its begin, its end at the next flag that stands, its duration and the leader laps it
// covered. The rows are rebuilt whole, and sent whole, only when the run's list of flags
// changed: the run notifies after every passing and tick, and most of those leave the flags as
// they were. It hears of the run's passings too, since a flag that changes no result is
// announced by nothing else.
//
// Used on the result manager's thread.
class CFlagInfoView : public CBaseResultView, public CPassingsObserver {
public:
    CFlagInfoView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CFlagInfoView() override;

    bool DefineColumns() override;
    void OnResultsChanged(int32_t code, CResultsSubject* subject, int64_t requestNumber) override;
    // A batch of passings may bring or change a flag that changes no result.
    void OnPassingsChanged(int32_t kind, CObjectVector<CBasePassing>* passings,
                           int64_t requestNumber) override;

    void RebuildRows();
    // The first flag after the given one in the run's list of all flags that is not deleted;
    // null when there is none or the flag is not in the list.
    const CLapRow* FindNextFlag(const CLapRow* flagRow) const;

private:
    // What the rows are made of, per flag of the run's list.
    struct FlagState {
        const CLapRow* row;
        int32_t passingId;
        uint32_t flags;
        int64_t time;
        uint32_t leaderLaps;
        bool operator==(const FlagState&) const = default;
    };
    std::vector<FlagState> ReadFlagStates() const;
    // Rebuilds and sends the rows when the flags differ from the known ones.
    void Refresh();

    // The flags as they were at the last rebuild.
    std::vector<FlagState> m_knownFlags;
};
