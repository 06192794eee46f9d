/*
 * Filters what the diagnostics console passes to its result manager client. An event modification
 * is decoded and rebuilt with one flag cleared, and the client gets the rebuilt message; other
 * messages go through untouched.
 */
#include "console/app/Diagnostics.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/BaseEvent.h"

CDiagnostics::CDiagnostics(CMainFrame& mainFrame)
    : CConsoleFunctionModule(mainFrame, kWindowText, kPageFactory) {}

// Reads the id and then the record, notes where the record ended, and rewinds the received message
// on both the good and the failed path. The header fields are then carried over one by one,
// because the copy starts as a new message.
std::unique_ptr<CMessage> CDiagnostics::WithoutCurrentMark(CMessage& message) {
    message.Rewind();
    uint32_t eventId = 0;
    CBaseEvent record;
    message.GetUInt32(eventId);
    if (!message.Failed()) {
        record.Serialize(message, true);
    }
    // Position and failure state must be taken before ClearError and Rewind, which reset them.
    const uint32_t recordEnd = message.GetPosition();
    const bool readable = !message.Failed();
    message.ClearError();
    message.Rewind();
    if (!readable) {
        return nullptr;
    }
    record.SetId(eventId);
    // Only the one bit goes: flags 0x07 become 0x05.
    record.SetFlags(static_cast<uint8_t>(record.GetFlags() & ~kCurrentEventMark));

    auto copy = std::make_unique<CMessage>(message.GetId(), message.GetDestinationModule(),
                                           message.GetDestinationProcess(),
                                           message.GetDestinationComputer());
    copy->SetSource(message.GetSourceModule(), message.GetSourceProcess(),
                    message.GetSourceComputer());
    copy->SetOrigin(message.GetOriginModule(), message.GetOriginProcess(),
                    message.GetOriginComputer());
    copy->SetRouting(message.GetQuery(), message.GetEmptyAnswer(), message.GetReserved(),
                     message.GetVersion());
    copy->SetRequestTag(message.GetRequestTag());
    copy->SetFromLink(message.IsFromLink());
    record.Serialize(*copy, false);
    // Bytes after the record are copied unread. If the record ended at 40 in a message of 52
    // bytes, the last 12 are appended.
    copy->PutBytes(message.GetData() + recordEnd, message.GetLength() - recordEnd);
    copy->Rewind();
    return copy;
}

void CDiagnostics::PassToResultManagerClient(CMessage& message) {
    if (message.GetId() == DM_ModifyEvent) {
        // One the client cannot read goes on as it came, for the client to refuse and log.
        if (std::unique_ptr<CMessage> cleared = WithoutCurrentMark(message)) {
            // The qualified call goes straight to the base class; an unqualified one would come
            // back into this override.
            CConsoleFunctionModule::PassToResultManagerClient(*cleared);
            return;
        }
    }
    CConsoleFunctionModule::PassToResultManagerClient(message);
}
