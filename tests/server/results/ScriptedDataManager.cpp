/*
 * Plays the data manager from a fixed script for the result manager's kernel tests. The id is
 * journalled first, then the switch fills a reply made from the request, or gives none for an id
 * outside the script. Nothing but the journal is kept between calls, so an answer depends on the
 * request alone.
 */
#include "tests/server/results/ScriptedDataManager.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "tests/fakes/DataManagerForms.h"

#include <string>

namespace resultkernel {

std::unique_ptr<CMessage> ScriptedDataManager::HandleMessage(CMessage& message) {
    m_journal.Add("data manager " + std::to_string(message.GetId()));
    auto reply = std::make_unique<CMessage>(message.GetId(), message);
    switch (message.GetId()) {
        case DM_Connected:
            DMGreetingAnswer{"timing-host"}.WriteTo(*reply);
            return reply;
        case DM_ConnectAck: {
            ServerForms::FullDataSet set;
            set.events = {{kEvent, "Club race"}};
            set.runs = {{kRun, CBaseRun::kFlagStarted}};
            set.WriteTo(*reply);
            return reply;
        }
        case DM_ModifyRun:
        case DM_SetSetting:
            reply->CopyFrom(message);
            return reply;
        case DM_OpenEvent: {
            // The competitor follows the event id and the number in the same payload, so a reader
            // has to take the fields in this order.
            reply->PutUInt32(kEvent).PutInt32(1);
            CBaseCompetitor competitor;
            competitor.SetId(5);
            competitor.SetNumber("77");
            competitor.Serialize(*reply, false);
            return reply;
        }
        default:
            return nullptr;
    }
}

}  // namespace resultkernel
