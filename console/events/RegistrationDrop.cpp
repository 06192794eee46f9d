#include "console/events/RegistrationDrop.h"

#include "console/events/DatabaseListCommands.h"

CompetitorTransfer::Summary RegistrationDrop::Drop(CRMComm& comm, uint32_t ownerId,
                                                   const std::vector<uint32_t>& competitorIds,
                                                   IQuestionPrompt& prompt, IMessageBox& messageBox,
                                                   QWidget* owner) {
    // The database list's add claims a run's new competitors for their start places.
    return DatabaseListCommands::AddToTarget(comm, ownerId, competitorIds, prompt, messageBox,
                                             owner);
}
