#pragma once

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/ObjectMap.h"
#include "core/foundation/ObjectVector.h"
#include "core/model/DMDecoder.h"
#include "core/model/ModifyDecoder.h"
#include "core/model/ModifyVector.h"

#include <cstdint>

class CBaseModule;
class CDMCommInterface;
class CDMStatus;
class CMessage;

// The decoders of the server's virtual decoder manager, as its client mirrors them: it applies
// the manager's decoder messages, tells the client's observers, holds the decoder settings
// that dialogs change and sends them. Used on the thread of the client's module.
class CDMDecoderList {
public:
    // Neither is owned.
    CDMDecoderList(CBaseModule* module, CDMCommInterface* comm);
    // Deletes every decoder and pending decoder.
    virtual ~CDMDecoderList();
    CDMDecoderList(const CDMDecoderList&) = delete;
    CDMDecoderList& operator=(const CDMDecoderList&) = delete;

    void RequestDecoders();
    // A request that carries the decoder id alone (power off, reset, clear memory, delete);
    // sends nothing for a decoder the list doesn't hold.
    void SendDecoderRequest(uint16_t id, uint32_t decoderId);
    // Appends the status entry to its decoder, found through the client; nothing when there
    // is none.
    void AddStatus(const CDMStatus& status);

    // Applies a decoder message of the manager; other ids are ignored, and so are changes of
    // decoders the list doesn't hold. A short or corrupt message is logged; the decoders read
    // before the fault are kept and told.
    void HandleMessage(CMessage& message);

    // A copy of the held decoder, owned by the list until the next commit; null when the list
    // doesn't hold it.
    CModifyDecoder* CreateModifyDecoder(uint32_t decoderId);
    // Sends the settings of each modified decoder and discards every pending decoder.
    void CommitDecoders();
    // Deletes every decoder.
    void ClearDecoders();

    CDMDecoder* FindDecoder(uint32_t decoderId) const { return m_decoders.Lookup(decoderId); }
    size_t GetCount() const { return m_decoders.GetCount(); }
    // Walk in id order; null at the end.
    CDMDecoder* GetFirst() { return m_decoders.GetFirst(); }
    CDMDecoder* GetNext() { return m_decoders.GetNext(); }
    // The decoders in the order they first arrived.
    CObjectVector<CDMDecoder>& GetDecoderOrder() { return m_order; }

private:
    // Reads a decoder id and the record after it into the held decoder or a new stored one;
    // null when the message ran short.
    CDMDecoder* ReadDecoder(CMessage& message);
    void ReadDecoderChange(CMessage& message);
    void SendDecoderMessage(uint16_t id, const uint32_t* decoderId);

    CBaseModule* m_module;
    CDMCommInterface* m_comm;
    CObjectMap<uint32_t, CDMDecoder> m_decoders;  // owned
    CObjectVector<CDMDecoder> m_order;
    CModifyVector<CDMDecoder, CModifyDecoder> m_pending;
};
