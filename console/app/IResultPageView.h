#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <string>

class CBaseEvent;
class CBaseMerge;
class CBaseRun;
class ZImageList;

// What the result page's rules have its window do: the task pane, the event selector, the result
// frame with its event tree, and the dialogs the page opens. CResultPage implements it.
class IResultPageView {
public:
    virtual ~IResultPageView() = default;

    virtual void EnableTask(uint32_t command, bool enable) = 0;
    virtual void SelectInEventSelector(CBaseEvent* event) = 0;
    // The result frame's event tree shows only the event.
    virtual void SetFrameEvent(CBaseEvent* event) = 0;
    virtual void ShowRun(CBaseRun& run, const std::string& name) = 0;
    virtual void ShowMerge(CBaseMerge& merge, const std::string& name) = 0;
    // The result windows let go of their run and merge and hide.
    virtual void ReleaseResults() = 0;
    // The name of the event tree's current item.
    virtual std::string GetTreeSelectionName() = 0;
    // The event tree marks the merge as live; 0xFFFFFFFF: none.
    virtual void SetTreeLiveMerge(uint32_t mergeId) = 0;
    // Where the page's popup menus open.
    virtual ZPoint GetMenuPoint() = 0;
    // The page's 16 x 16 pictures, for the group items of its menus; null when none.
    virtual const ZImageList* GetPageImages() = 0;

    // The dialogs. NewMerge: true when the merge wizard made a merge of the group.
    virtual bool NewMerge(uint32_t groupId, bool easy) = 0;
    virtual void OpenStartingGrid(uint32_t id) = 0;
    virtual void StartingGridWizard(uint32_t targetId, uint32_t sourceId) = 0;
};
