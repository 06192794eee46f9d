#pragma once

#include "console/timing/CompetitorTransfer.h"

#include <cstdint>
#include <vector>

class CRMComm;
class IMessageBox;
class IQuestionPrompt;
class QWidget;

// Competitors dropped from the competitor database list onto the registration view's list: they
// enter the group or run the view shows by the transfer rules (duplicates asked, No to all
// skipping the remaining duplicates, transponder conflicts reported), a run's group taking them
// too without a question, all in one commit. New competitors of a run are claimed for their
// start places (StartPositions), which this console completes when they arrive. User interface
// thread.
class RegistrationDrop {
public:
    static constexpr uint32_t kDatabase = 0x80000000;
    static constexpr uint32_t kNoOwner = 0xFFFFFFFF;

    // The database competitors of the ids, in order. Without an owner the operator is told to
    // choose a group first; an owner that is gone takes nothing.
    static CompetitorTransfer::Summary Drop(CRMComm& comm, uint32_t ownerId,
                                            const std::vector<uint32_t>& competitorIds,
                                            IQuestionPrompt& prompt, IMessageBox& messageBox,
                                            QWidget* owner);
};
