/*
 * Plays a server's side of a session by building messages and handing them to the callback given
 * at construction. Message stamps the source and runs a payload writer, Send delivers the result
 * at once, and the higher calls differ only in module, id and writer. The static list writers fill
 * the data set's payload and can also be used alone for a list message. Sending leaves no state
 * behind, so a test may repeat or reorder calls.
 */
#include "tests/console/app/AdminServerScript.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/Message.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTrack.h"
#include "core/model/ModifyTxTranslation.h"

std::unique_ptr<CMessage> AdminServerScript::Message(uint16_t module, uint16_t id,
                                                     const Write& write) const {
    auto message = std::make_unique<CMessage>(id, 0, 0, 0);
    message->SetSource(module, kProcess, m_computer);
    if (write) {
        // An empty writer is allowed and gives a message without payload; calling it unchecked
        // would throw std::bad_function_call.
        write(*message);
    }
    message->Rewind();
    return message;
}

void AdminServerScript::Send(uint16_t module, uint16_t id, const Write& write) {
    // The message is a temporary that dies when this statement ends, so a receiver must not keep
    // its address.
    m_deliver(*Message(module, id, write));
}

void AdminServerScript::Greet(uint16_t module) {
    Send(module, DM_Connected, [](CVxBuffer& b) { DMGreetingAnswer{"timing-pc"}.WriteTo(b); });
}

void AdminServerScript::SendDataSet(uint16_t module, const Data& data) {
    // The order of the blocks is the format: the counts carry no mark saying which list they open,
    // so a block moved or left out makes a reader take one list for another.
    Send(module, DM_ConnectAck, [&data](CVxBuffer& b) {
        // Field lists: none of any kind.
        for (int kind = 0; kind < 4; ++kind) {
            b.PutInt32(0);
        }
        WriteTracks(b, data.tracks);
        WriteEvents(b, data.events);
        WriteRuns(b, data.runs);
        WriteMerges(b, data.merges);
        b.PutInt32(static_cast<int32_t>(data.translations.size()));
        for (const auto& [id, text] : data.translations) {
            CModifyTxTranslation translation;
            translation.SetId(id);
            translation.SetText(text);
            WriteVxObject(b, translation);
        }
        b.PutInt32(0);  // championships
        b.PutUInt32(static_cast<uint32_t>(data.settings.size()));
        for (const auto& [key, value] : data.settings) {
            DMSetting{key, value}.WriteTo(b);
        }
    });
}

void AdminServerScript::SendViewList(const std::vector<std::string>& names) {
    Send(kResultManager, RM_ViewList, [&names](CVxBuffer& b) {
        b.PutUInt32(static_cast<uint32_t>(names.size()));
        for (const std::string& name : names) {
            b.PutString(name);
        }
    });
}

void AdminServerScript::Connect(uint16_t module, const Data& data) {
    // The greeting goes first and the view list last, after the records it makes ready for use.
    Greet(module);
    SendDataSet(module, data);
    if (module == kResultManager) {
        SendViewList({"lgView_Results"});
    }
}

void AdminServerScript::WriteTracks(CVxBuffer& buffer, const std::vector<Track>& tracks) {
    buffer.PutInt32(static_cast<int32_t>(tracks.size()));
    for (const Track& each : tracks) {
        CModifyTrack track;
        track.SetId(each.id);
        track.SetName(each.name);
        track.SetFlags(each.flags);
        WriteVxObject(buffer, track);
        // These three counts belong to the track just written, so they stay inside the loop even
        // when they are zero.
        buffer.PutInt32(0).PutInt32(0).PutInt32(0);
    }
}

void AdminServerScript::WriteEvents(CVxBuffer& buffer, const std::vector<Event>& events) {
    buffer.PutInt32(static_cast<int32_t>(events.size()));
    for (const Event& each : events) {
        CModifyEvent event;
        event.SetId(each.id);
        event.SetEventName(each.name);
        event.SetParentId(each.parentId);
        event.SetTrackId(each.trackId);
        event.SetFlags(each.flags);
        event.SetStartDate(each.startDate);
        WriteVxObject(buffer, event);
    }
}

void AdminServerScript::WriteRuns(CVxBuffer& buffer, const std::vector<Run>& runs) {
    buffer.PutInt32(static_cast<int32_t>(runs.size()));
    for (const Run& each : runs) {
        CModifyRun run;
        run.SetId(each.id);
        // The name takes only the low 16 bits of the id: 0x00050003 gives "Run 3", and ids that
        // differ only above those bits share a name.
        run.SetRunName("Run " + std::to_string(each.id & 0xFFFF));
        run.SetFlags(each.flags);
        run.SetEventId(each.groupId);
        // Without the flag the key is left out altogether, not written as 0.
        if (each.gridCreated) {
            run.GetExtraSettings().SetInt("StartingGridCreated", 1);
        }
        WriteVxObject(buffer, run);
        // The count of this run's ranges, needed after each run before the next record starts.
        buffer.PutInt32(0);
    }
}

void AdminServerScript::WriteMerges(CVxBuffer& buffer, const std::vector<Merge>& merges) {
    buffer.PutInt32(static_cast<int32_t>(merges.size()));
    for (const Merge& each : merges) {
        CModifyMerge merge;
        merge.SetId(each.id);
        merge.SetName(each.name);
        merge.SetEventId(each.eventId);
        merge.SetFlags(each.flags);
        WriteVxObject(buffer, merge);
    }
}
