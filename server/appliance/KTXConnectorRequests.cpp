// What consoles ask of module 3 about ports and decoders: the port and decoder lists, ports
// opened and closed, a decoder's settings, loops created on the appliance for a decoder, devices
// and Quarnets deleted or created, and the system setup's picture.
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "server/appliance/KTXConnector.h"
#include "server/appliance/SDKDecoder.h"
#include "server/appliance/SDKPort.h"
#include "server/appliance/SdkAccessors.h"

#include <cstdio>

using namespace DecoderManagerMessageIds;

// To be called after a group of reads: one check of the request's failure state covers them all.
// On true the caller must stop, since the values read cannot be relied on. The refusal is only
// logged, and the sender gets no answer from here.
bool CKTXConnector::RefuseShort(const CMessage& request) {
    if (!request.Failed()) {
        return false;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Short request 0x%04X refused", request.GetId());
    Log("vdmrequest", text, 50);
    return true;
}

std::unique_ptr<CMessage> CKTXConnector::HandleGetPortList(CMessage& request) {
    auto reply = std::make_unique<CMessage>(VDM_PortList, request);
    // The count goes first so that the reader knows how many ports follow; with no ports the reply
    // holds just a 0.
    reply->PutUInt32(static_cast<uint32_t>(m_ports.size()));
    for (const auto& [id, port] : m_ports) {
        port->Write(*reply);
    }
    return reply;
}

// Opens a port only for a TCP/IP host whose address belongs to a visible decoder already in
// m_decoders. The decoder then gets the port's id, and its new state and times are sent out.
void CKTXConnector::HandleAddPort(CMessage& request) {
    // A console writes its new port whole, its own id first; the server gives the id, so the
    // console's is skipped, or its first byte would be read as the port's kind.
    uint32_t consoleId = 0;
    request.GetUInt32(consoleId);
    // A scratch port with id 0 takes the request's data, so nothing is registered until the checks
    // below have passed.
    CSDKPort read(0);
    read.Read(request);
    if (RefuseShort(request)) {
        return;
    }
    // The id is spent even on a port that is then discarded.
    const uint32_t id = m_nextPortId++;
    // If the next id is 5 and no decoder matches, 5 is used up all the same and the following port
    // gets 6. A short request has returned before this and costs no id.
    if (read.GetKind() != CDMPort::kTcpIpHost || m_sdk == nullptr) {
        return;
    }
    const uint32_t address = m_sdk->StringToIpAddress(read.GetHost());
    CSDKDecoder* decoder = nullptr;
    for (const auto& [key, candidate] : m_decoders) {
        // Both sides are compared as numeric addresses, so the host's spelling does not matter
        // here. Hidden decoders are passed over, and the first match wins.
        if (candidate->GetIpAddress() == address && candidate->GetHidden() == 0) {
            decoder = candidate.get();
            break;
        }
    }
    if (decoder == nullptr) {
        return;
    }
    auto port = std::make_unique<CSDKPort>(id);
    // Copies only the CDMPort part of what the console sent. SetId comes after the copy, so that
    // the port ends up with the server's id whatever the copy brought along.
    static_cast<CDMPort&>(*port) = read;
    port->SetId(id);
    port->SetAddress(decoder->GetIpAddress(), decoder->GetByteValueB());
    InsertPort(std::move(port));
    // The port is in place before the decoder refers to it and is announced with it. InsertPort
    // has taken over the pointer by now, so the id variable is used from here on.
    decoder->SetPort(static_cast<int32_t>(id));
    SendDecoder(VDM_DecoderChanged, *decoder, nullptr, nullptr, nullptr);
    SendDecoderTimes(*decoder);
}

// Detaches the decoders from the port, announces them, and only then reports and removes the port
// itself. An unknown id is ignored.
void CKTXConnector::HandleClosePort(CMessage& request) {
    uint32_t id = 0;
    request.GetUInt32(id);
    if (RefuseShort(request)) {
        return;
    }
    const auto port = m_ports.find(id);
    if (port == m_ports.end()) {
        return;
    }
    // Decoders hold the port as a signed number, with -1 for none, hence the cast. The same test
    // serves both maps, as it looks only at the entry's second part.
    const auto onPort = [id](const auto& entry) {
        return entry.second->GetPort() == static_cast<int32_t>(id);
    };
    if (const auto it = std::find_if(m_decoders.begin(), m_decoders.end(), onPort);
        it != m_decoders.end()) {
        CSDKDecoder& decoder = *it->second;
        decoder.SetPort(-1);
        decoder.SetConnectionState(0);
        SendDecoder(VDM_DecoderChanged, decoder, nullptr, nullptr, nullptr);
        // The search below therefore finds only a settings object that still names this port after
        // this removal.
        m_decoderSettings.erase(decoder.GetDecoderId());
    }
    if (const auto it = std::find_if(m_decoderSettings.begin(), m_decoderSettings.end(), onPort);
        it != m_decoderSettings.end()) {
        CSDKDecoder& decoder = *it->second;
        decoder.SetPort(-1);
        decoder.SetConnectionState(0);
        decoder.SetOnlineValue(0);
        // Sent before the erase, because the entry owns the object that the reference points to.
        // After the erase, decoder must not be used.
        SendDecoder(VDM_DecoderChanged, decoder, nullptr, nullptr, nullptr);
        m_decoderSettings.erase(decoder.GetDecoderId());
    }
    std::unique_ptr<CMessage> message = NewMessage(VDM_ClosePort);
    // The port is written into the message while its entry still exists; the erase below ends the
    // iterator's validity.
    port->second->Write(*message);
    Broadcast(*message);
    m_ports.erase(port);
    // Lets WarnNoQuarnet check again at the next onboard message, as the closed port may have been
    // the Quarnet's.
    m_onboardWarningGiven = false;
    SaveSettingsNow();
}

// The reply carries the id VDM_GetDecoders and holds the decoder count, each decoder followed by
// its times, and then the system setup.
std::unique_ptr<CMessage> CKTXConnector::HandleGetSystemSetup(CMessage& request) {
    auto reply = std::make_unique<CMessage>(VDM_GetDecoders, request);
    reply->PutUInt32(static_cast<uint32_t>(m_decoders.size()));
    for (const auto& [key, decoder] : m_decoders) {
        decoder->WriteTo(*reply);
        decoder->WriteTimes(*reply);
    }
    const SdkSystemSetup* setup = m_sdk != nullptr && m_applianceHandle != 0
                                      ? m_sdk->SystemSetupInUse(m_applianceHandle)
                                      : nullptr;
    // The first byte tells whether a setup is in use. The fields after it are written in both
    // cases, so the layout stays the same without one.
    reply->PutUInt8(setup != nullptr ? 1 : 0).PutUInt32(0).PutInt32(0);
    reply->PutString(setup != nullptr ? GetSdkText(setup->timeZone) : std::string());
    return reply;
}

// Applies a console's settings to the live decoder. The timeline id then decides: any value but 0
// marks the decoder as connected and keeps a copy in m_decoderSettings, while 0 disconnects it and
// drops the copy.
void CKTXConnector::HandleDecoderChanged(CMessage& request) {
    uint32_t key = 0;
    request.GetUInt32(key);
    if (RefuseShort(request)) {
        return;
    }
    CSDKDecoder* decoder = FindDecoder(key);
    if (decoder == nullptr) {
        return;
    }
    decoder->ReadSettingsFrom(request);
    if (RefuseShort(request)) {
        return;
    }
    if (decoder->GetTimelineId() != 0) {
        decoder->SetConnectionState(1);
        // An existing copy is overwritten in place. Only a newly created one leads to
        // RestoreHistoricalPassings, so repeated changes to a connected decoder do not restore
        // again.
        if (CSDKDecoder* settings = FindSettingsDecoder(key)) {
            *settings = *decoder;
        } else {
            auto created = std::make_unique<CSDKDecoder>(Module());
            *created = *decoder;
            // Stored before the restore is called, so that the new entry can be found by then.
            m_decoderSettings[key] = std::move(created);
            RestoreHistoricalPassings();
        }
    } else {
        decoder->SetConnectionState(0);
        m_decoderSettings.erase(key);
        m_onboardWarningGiven = false;
    }
    SaveSettingsNow();
    if (decoder->GetKind() == CSDKDecoder::kKindQuarnet && m_sdk != nullptr) {
        // Quarnets share the key space with other decoders by means of an offset, which is taken
        // off to get the base station's id. The key is widened to 64 bits first, so the
        // subtraction is not done in unsigned 32-bit arithmetic.
        const int64_t baseStationId = static_cast<int64_t>(key) - CSDKDecoder::kQuarnetKeyOffset;
        if (auto* baseStation = SdkAs<SdkRfBaseStation>(
                m_sdk->Update(m_applianceHandle, SdkList::kRfBaseStation, baseStationId))) {
            baseStation->mode = decoder->GetQuarnetMode();
            baseStation->setting = decoder->GetQuarnetValue();
            m_sdk->ChangesCommit(m_applianceHandle);
        }
    }
    SendDecoder(VDM_DecoderChanged, *decoder, nullptr, nullptr, nullptr);
}

// Creates a loop on the appliance and attaches the data that links it to a decoder. No decoder
// object is changed here; the link is made once the appliance reports the loop.
void CKTXConnector::HandleAssignDecoder(CMessage& request) {
    if (!IsMaster()) {
        Log("createdecoder", "This Tramox is not the master", 100);
        return;
    }
    int32_t key = 0;
    std::string address;
    std::string loopName;
    std::string loopText;
    int32_t flag = 0;
    uint8_t value = 0;
    int32_t lapCounter = 0;
    request.GetInt32(key).GetString(address).GetString(loopName).GetString(loopText);
    request.GetInt32(flag).GetUInt8(value).GetInt32(lapCounter);
    if (RefuseShort(request)) {
        return;
    }
    // A key of -1 stands for no particular decoder and passes; any other key must belong to a
    // known one.
    if (key != -1 && FindDecoder(static_cast<uint32_t>(key)) == nullptr) {
        return;
    }
    // An address without a device is no obstacle. Only a device whose loop id is 0 or higher ends
    // the request.
    if (const SdkDevice* device = FindDeviceByAddress(address);
        device != nullptr && device->loopId >= 0) {
        return;  // that decoder times a loop already
    }
    auto* loop = SdkAs<SdkLoop>(m_sdk->Insert(m_applianceHandle, SdkList::kLoop, -1));
    if (loop == nullptr) {
        return;
    }
    SetSdkText(loop->name, loopName);
    SetSdkText(loop->description, loopText);
    SetSdkBit(loop->flags, SdkLoop::kLapCounterSlotBit, flag != 0);
    loop->value = value;
    // Read back when the appliance reports the loop, to link it to its decoder.
    const auto limited = [](std::string text) {
        constexpr size_t kUserDataWidth = 31;
        if (text.size() > kUserDataWidth) {
            text.resize(kUserDataWidth);
        }
        return text;
    };
    // Despite the name "DecoderMAC", the value is the decoder key in decimal, "-1" included. The
    // loop has to be inserted first, because its id is what the user data is attached to.
    m_sdk->AddUserData(m_applianceHandle, SdkList::kLoop, loop->id, "DecoderMAC",
                       std::to_string(key));
    m_sdk->AddUserData(m_applianceHandle, SdkList::kLoop, loop->id, "DecoderIP", limited(address));
    m_sdk->AddUserData(m_applianceHandle, SdkList::kLoop, loop->id, "LapCounter",
                       std::to_string(lapCounter));
    // One commit at the end covers the loop and its user data together.
    m_sdk->ChangesCommit(m_applianceHandle);
}

void CKTXConnector::HandleDeleteDevice(CMessage& request) {
    if (!IsMaster()) {
        return;
    }
    uint32_t key = 0;
    request.GetUInt32(key);
    if (RefuseShort(request)) {
        return;
    }
    // The decoder is looked up for its kind, which selects the list to delete from: Quarnets are
    // base stations under the key less the offset, and the others are loops under the key itself.
    const CSDKDecoder* decoder = FindDecoder(key);
    if (decoder == nullptr) {
        return;
    }
    // The appliance's notifications remove the decoder object.
    if (decoder->GetKind() == CSDKDecoder::kKindQuarnet) {
        m_sdk->Delete(m_applianceHandle, SdkList::kRfBaseStation,
                      static_cast<int64_t>(key) - CSDKDecoder::kQuarnetKeyOffset);
    } else {
        m_sdk->Delete(m_applianceHandle, SdkList::kLoop, key);
    }
    m_sdk->ChangesCommit(m_applianceHandle);
}

void CKTXConnector::HandleCreateQuarnet(CMessage& request) {
    int32_t key = 0;
    request.GetInt32(key);
    if (RefuseShort(request) || m_sdk == nullptr || m_applianceHandle == 0) {
        return;
    }
    // Uses the first group in the list, however many there are.
    if (const auto* group = SdkAs<SdkRfBaseStationGroup>(
            m_sdk->GetHead(m_applianceHandle, SdkList::kRfBaseStationGroup))) {
        CreateQuarnet(group->id, key);
        return;
    }
    // The Quarnet follows when the appliance reports the new group.
    Log("createquarnet",
        "No Quarnet groups found while creating Quarnet, a Quarnet group will be created", 100,
        static_cast<uint32_t>(key));
    // The key goes along so that the Quarnet can still be created for it once the group exists.
    CreateQuarnetGroup(key);
}

void CKTXConnector::HandleGetSystemSetupPicture(CMessage& /*request*/) {
    // Set before the message is sent, so that the processing it starts finds the request. Several
    // requests before that processing lead to one picture.
    m_pictureRequested = true;
    // Answered by the next processing, which this asks for, so that it need not wait for the
    // appliance to report something.
    std::unique_ptr<CMessage> process = NewMessage(VDM_ProcessSdk);
    Module().ThreadSendMessage(process);
}

// Answers with a broadcast, so all clients get the picture and not just the one that asked.
void CKTXConnector::SendPictureWhenRequested() {
    if (!m_pictureRequested) {
        return;
    }
    // Cleared before the picture is fetched: if there is no connection or no picture, nothing is
    // sent and nothing is retried until a console asks again.
    m_pictureRequested = false;
    std::vector<uint8_t> picture;
    if (m_sdk == nullptr || m_applianceHandle == 0 ||
        !m_sdk->SystemSetupPictureGet(m_applianceHandle, picture) || picture.empty()) {
        return;
    }
    std::unique_ptr<CMessage> message = NewMessage(VDM_SystemSetupPicture);
    message->PutByteVector(picture);
    Broadcast(*message);
}
