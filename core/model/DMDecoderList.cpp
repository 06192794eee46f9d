/*
 * Mirrors a decoder manager's decoders from its messages and sends requests and edited settings
 * back through the module. HandleMessage is the way in: the id read from a message finds or
 * creates a decoder, the decoder parses its own fields, and for single-decoder messages the
 * client's observers are then told. The map owns the decoders and the order vector holds the same
 * pointers, so the two must be filled and emptied together. Edits are made on pending copies,
 * which CommitDecoders turns into messages without touching the held decoders.
 */
#include "core/model/DMDecoderList.h"

#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/DMCommObserver.h"
#include "core/model/DMStatus.h"
#include "core/model/KeyedRecords.h"
#include "core/model/RecordMessages.h"

#include <memory>
#include <utility>

using namespace DecoderManagerMessageIds;

CDMDecoderList::CDMDecoderList(CBaseModule* module, CDMCommInterface* comm)
    : m_module(module), m_comm(comm) {}

CDMDecoderList::~CDMDecoderList() {
    ClearDecoders();
}

void CDMDecoderList::RequestDecoders() {
    SendDecoderMessage(VDM_GetDecoders, nullptr);
}

void CDMDecoderList::SendDecoderRequest(uint16_t id, uint32_t decoderId) {
    if (FindDecoder(decoderId) != nullptr) {
        SendDecoderMessage(id, &decoderId);
    }
}

// A null id sends the bare message, as the request for the whole list does.
void CDMDecoderList::SendDecoderMessage(uint16_t id, const uint32_t* decoderId) {
    std::unique_ptr<CMessage> message = m_comm->NewMessage(id);
    if (!message) {
        return;
    }
    if (decoderId != nullptr) {
        message->PutUInt32(*decoderId);
    }
    m_module->KernelSendMessage(std::move(message));
}

void CDMDecoderList::AddStatus(const CDMStatus& status) {
    if (CDMDecoder* decoder = m_comm->FindDecoder(status.GetDecoderId())) {
        decoder->AddStatus(status);
    }
}

CDMDecoder* CDMDecoderList::ReadDecoder(CMessage& message) {
    bool added = false;
    CDMDecoder* decoder = ReadKeyedRecord(
        message, m_decoders, added,
        [](uint32_t id) {
            // The id was taken from the message as the map key and Read starts after it, so a new
            // decoder must get its id here.
            auto made = std::make_unique<CDMDecoder>();
            made->SetId(id);
            return made;
        },
        [&message](CDMDecoder& read) { read.Read(message); });
    // A known id refreshes the existing object, so only a new decoder joins the order and none is
    // listed twice.
    if (added) {
        m_order.Add(decoder);
    }
    return decoder;
}

void CDMDecoderList::ReadDecoderChange(CMessage& message) {
    uint32_t id = 0;
    CDMDecoder* decoder = FindKeyedRecord(message, m_decoders, id);
    if (decoder == nullptr) {
        return;
    }
    // Read overwrites these fields in place, so the old values are taken first; observers receive
    // the old timeline ids.
    const uint32_t oldTimelineId = decoder->GetTimelineId();
    const uint32_t oldSecondTimelineId = decoder->GetSecondTimelineId();
    const uint32_t oldLinkId = decoder->GetLinkId();
    decoder->Read(message);
    if (message.Failed()) {
        return;
    }
    const bool linkChanged = decoder->GetLinkId() != oldLinkId;
    NotifyDMCommObservers(*m_comm, [&](CDMCommObserver& o) { o.OnDecoderChanged(decoder); });
    // A new link counts as a change of both timelines even when their ids stay: link 1 to 2 with
    // timeline 5 kept still reports old timeline 5.
    if (linkChanged || decoder->GetTimelineId() != oldTimelineId) {
        NotifyDMCommObservers(*m_comm, [&](CDMCommObserver& o) {
            o.OnDecoderTimelineChanged(decoder, oldTimelineId);
        });
    }
    if (linkChanged || decoder->GetSecondTimelineId() != oldSecondTimelineId) {
        NotifyDMCommObservers(*m_comm, [&](CDMCommObserver& o) {
            o.OnDecoderSecondTimelineChanged(decoder, oldSecondTimelineId);
        });
    }
}

void CDMDecoderList::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case VDM_GetDecoders: {
            int32_t count = 0;
            message.GetInt32(count);
            // The count comes from the message, so the loop also stops at the first failed read; a
            // negative count reads nothing.
            for (int32_t i = 0; i < count && !message.Failed(); ++i) {
                if (CDMDecoder* decoder = ReadDecoder(message)) {
                    // In the full list a time block follows each record; VDM_DecoderAdded carries
                    // the record alone and VDM_DecoderStateChanged the block alone after the id.
                    decoder->ReadTimeBlock(message);
                }
            }
            break;
        }
        case VDM_DecoderAdded:
            if (CDMDecoder* decoder = ReadDecoder(message)) {
                NotifyDMCommObservers(*m_comm,
                                      [decoder](CDMCommObserver& o) { o.OnDecoderAdded(decoder); });
            }
            break;
        case VDM_DecoderChanged:
            ReadDecoderChange(message);
            break;
        case VDM_DecoderStateChanged: {
            uint32_t id = 0;
            CDMDecoder* decoder = FindKeyedRecord(message, m_decoders, id);
            if (decoder != nullptr) {
                decoder->ReadTimeBlock(message);
                if (!message.Failed()) {
                    NotifyDMCommObservers(*m_comm, [decoder](CDMCommObserver& o) {
                        o.OnDecoderStateChanged(decoder);
                    });
                }
            }
            break;
        }
        default:
            // Leaves before the failure check, so a message of another kind is not logged as a
            // decoder message.
            return;
    }
    if (message.Failed()) {
        LogRefusedMessage(m_module, message, "decoder");
    }
}

CModifyDecoder* CDMDecoderList::CreateModifyDecoder(uint32_t decoderId) {
    const CDMDecoder* decoder = FindDecoder(decoderId);
    return decoder == nullptr ? nullptr : m_pending.Modify(*decoder);
}

void CDMDecoderList::CommitDecoders() {
    CObjectVector<CModifyDecoder>& modified = m_pending.GetModifications();
    for (size_t i = 0; i < modified.GetCount(); ++i) {
        if (std::unique_ptr<CMessage> message = m_comm->NewMessage(VDM_DecoderChanged)) {
            modified.GetAt(i)->WriteSettings(*message);
            m_module->KernelSendMessage(std::move(message));
        }
    }
    // Comes after the loop because the messages are written from these copies.
    m_pending.ClearAll();
}

void CDMDecoderList::ClearDecoders() {
    for (CDMDecoder* decoder = m_decoders.GetFirst(); decoder != nullptr;
         decoder = m_decoders.GetNext()) {
        delete decoder;
    }
    // Emptied only after the walk, which still steps through the map while the decoders are
    // deleted.
    m_decoders.RemoveAll();
    m_order.RemoveAll();
}
