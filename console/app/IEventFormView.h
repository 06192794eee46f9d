#pragma once

#include "console/app/IFramePane.h"

#include <cstdint>
#include <string>

class CBaseEvent;
class CRMComm;
class CRMTreeCtrl;
class CZelListCtrl;
class ZWnd;

// The left pane of the page frames: the tree of one event's groups, runs and merges under a
// one-line caption. It reports every change of its selected item to the page by posting message
// 34500 to the window it was given.
class IEventFormView : public IFramePane {
public:
    // Runs and merges (the result page) or groups and runs (the registration page); competitors
    // dragged from the drop source list may be dropped on the tree.
    virtual void Init(CRMComm* comm, ZWnd* notifyWindow, bool runsAndMerges,
                      CZelListCtrl* dropSourceList) = 0;
    // The tree shows only the event, with its groups.
    virtual void SetEvent(CBaseEvent& event) = 0;
    // Selects the item of a run, merge, or (negative) event or group id.
    virtual void SelectItem(uint32_t id) = 0;
    // The class item selected below a run or merge, else empty: the class filter of what the
    // page shows.
    virtual std::string GetSelection() = 0;
    virtual CRMTreeCtrl* GetTree() = 0;
    // The merge the tree marks as live; 0xFFFFFFFF: none.
    virtual void SetLiveMergeId(uint32_t mergeId) = 0;
};
