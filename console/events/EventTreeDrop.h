#pragma once

#include "console/timing/CompetitorTransfer.h"

#include <cstdint>
#include <string>
#include <vector>

class CRMComm;
class IQuestionPrompt;

// What the event tree does with a drop, without its widgets: a run or merge dragged inside the
// tree onto a group (or onto a run or merge of it), and competitors dragged from the competitor
// list onto a run or group. Each drop is one commit. User interface thread.
class EventTreeDrop {
public:
    // The drop menu's commands.
    static constexpr uint32_t kCopyHere = 10000;
    static constexpr uint32_t kMoveHere = 10001;
    static constexpr uint32_t kCancel = 10002;

    struct MenuItem {
        uint32_t id;  // 0: a separator
        std::string text;
        bool enabled;
    };

    // Not owned; outlives the drop.
    explicit EventTreeDrop(CRMComm& comm);

    // The group a run or merge dropped on the item goes to: the group item itself, or the group
    // of a run or merge item; 0 for anything else or a record that is gone.
    uint32_t RecordTarget(uint32_t itemId) const;
    // The menu of a run or merge drop: Copy Here (runs only), Move Here, a separator, Cancel.
    std::vector<MenuItem> RecordMenu(uint32_t draggedId) const;
    // Copies or moves the run or merge into the group under the item, in one commit. A copy into
    // the run's own group is named "Copy of" and the name; it neither runs nor is finished nor
    // deleted. A move into the own group changes nothing. False when nothing was sent.
    bool DropRecord(uint32_t draggedId, uint32_t itemId, uint32_t choice);

    // A run or a group (not a top-level event) that competitors can be dropped on.
    bool IsCompetitorTarget(uint32_t itemId) const;
    // The menu of a competitor drop: Copy Here, Move Here (greyed from a finished run), a
    // separator, Cancel.
    std::vector<MenuItem> CompetitorMenu(uint32_t sourceId) const;
    // Copies or moves the source's competitors of the ids, in that order, into the target by the
    // transfer rules, and commits once; a moved competitor leaves the source once it was added
    // or updated. The series' summary; nothing is done for a target that is gone. New
    // competitors of a run are claimed for their start places (StartPositions), which this
    // console completes when they arrive.
    CompetitorTransfer::Summary DropCompetitors(uint32_t sourceId,
                                                const std::vector<uint32_t>& competitorIds,
                                                uint32_t targetId, uint32_t choice,
                                                IQuestionPrompt& prompt,
                                                const CompetitorTransfer::Reporter& reporter,
                                                std::string* cancelledText = nullptr);

private:
    bool IsGroup(uint32_t id) const;

    CRMComm& m_comm;
};
