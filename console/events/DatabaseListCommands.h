#pragma once

#include "console/timing/CompetitorTransfer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CParameters;
class CRMComm;
class IMessageBox;
class IQuestionPrompt;
class QWidget;

// The competitor database list's commands without the list: adding the selected database
// competitors to the group or run chosen in the registration page (a run's group takes them
// too), and the print parameters. User interface thread.
class DatabaseListCommands {
public:
    static constexpr uint32_t kDatabase = 0x80000000;
    // No group or run chosen.
    static constexpr uint32_t kNoTarget = 0xFFFFFFFF;

    // Adds the database competitors of the ids, in that order, to the target by the transfer
    // rules, in one commit. Without a target the operator is told to choose a group first; a
    // target that is gone takes nothing. New competitors of a run are claimed for their start
    // places (StartPositions), which this console completes when they arrive.
    static CompetitorTransfer::Summary AddToTarget(CRMComm& comm, uint32_t targetId,
                                                   const std::vector<uint32_t>& competitorIds,
                                                   IQuestionPrompt& prompt, IMessageBox& messageBox,
                                                   QWidget* owner);
    // Deletes the database competitors of the ids in one commit; how many were queued.
    static size_t DeleteCompetitors(CRMComm& comm, const std::vector<uint32_t>& competitorIds);
    // Empties the transponder lists of the database competitors of the ids (the main transponder
    // back to the first) in one commit, changing nothing else; competitors that are gone are
    // skipped. How many were changed.
    static size_t ResetTransponders(CRMComm& comm, const std::vector<uint32_t>& competitorIds);
    // "UniqueID" the database, and "FilterCompetitors" with the ids ("7,12") of the selected rows
    // or, without a selection, of every row when the list shows fewer than the database holds;
    // left out when empty.
    static void PrintParameters(CParameters& parameters, const std::vector<uint32_t>& selectedIds,
                                const std::vector<uint32_t>& rowIds, size_t databaseCount);
};
