#include "console/events/RegistrationDrop.h"

#include "console/events/DatabaseListCommands.h"
#include "console/events/RegistrationCommands.h"
#include "console/events/StartPositions.h"
#include "core/comm/RMComm.h"

CompetitorTransfer::Summary RegistrationDrop::Drop(CRMComm& comm, uint32_t ownerId,
                                                   const std::vector<uint32_t>& competitorIds,
                                                   IQuestionPrompt& prompt, IMessageBox& messageBox,
                                                   QWidget* owner) {
    const bool run = RegistrationCommands::IsRun(ownerId) && comm.FindRun(ownerId) != nullptr;
    // Claimed before the commit: the additions may come back before this call returns.
    const bool claimedBefore = run && StartPositions::IsClaimed(comm, ownerId);
    if (run) {
        StartPositions::Claim(comm, ownerId);
    }
    const CompetitorTransfer::Summary summary =
        DatabaseListCommands::AddToTarget(comm, ownerId, competitorIds, prompt, messageBox, owner);
    if (run && summary.added == 0 && !claimedBefore) {
        StartPositions::Release(comm, ownerId);
    }
    return summary;
}
