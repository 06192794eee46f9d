#pragma once

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/PayloadFields.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Payloads of the virtual decoder manager's messages (module 3) that are not records of their
// own; both ends read and write them through these types. Records (ports, decoders, passings,
// appliances ...) read and write themselves.

// VDM_Connect from a client.
struct VdmConnect : CPayload<VdmConnect> {
    int32_t clientKind = 0;  // 0 consoles, data and result manager; 1 the two-way manager
    uint32_t version = DecoderManagerMessageIds::kProtocolVersion;
    template <typename F>
    void Fields(F& f) { f(clientKind); f(version); }
};

// VDM_Connect answered by the server.
struct VdmConnectReply : CPayload<VdmConnectReply> {
    uint32_t value = 0;
    std::string hostName;
    template <typename F>
    void Fields(F& f) { f(value); f(hostName); }
};

// VDM_SetDecoderTimebase, and the tail of the VDM_GetDecoders answer.
struct VdmTimebase : CPayload<VdmTimebase> {
    int8_t automatic = 0;
    uint32_t value = 0xFFFFFFFF;
    int32_t zoneValue = 0;
    std::string zoneText;
    template <typename F>
    void Fields(F& f) { f(automatic); f(value); f(zoneValue); f(zoneText); }
};

// A request that names one decoder, device or port by its 32-bit id.
struct VdmId : CPayload<VdmId> {
    uint32_t id = 0;
    template <typename F>
    void Fields(F& f) { f(id); }
};

// A message that carries one 32-bit value (sport type, master state, transponders written,
// connection state, current flag ...).
struct VdmValue : CPayload<VdmValue> {
    int32_t value = 0;
    template <typename F>
    void Fields(F& f) { f(value); }
};

// The loop a decoder is assigned to, from the timeline it serves.
struct DecoderAssignment {
    std::string firstLoopText;
    std::string secondLoopText;
    int32_t loopFlag = 0;
    int8_t loopValue = 0;
    int32_t lapCounterFlag = 0;
};

// VDM_AssignDecoder: by id (address empty) or by address (id 0xFFFFFFFF).
struct VdmAssignDecoder : CPayload<VdmAssignDecoder> {
    uint32_t decoderId = 0xFFFFFFFF;
    std::string address;
    DecoderAssignment loop;
    template <typename F>
    void Fields(F& f) {
        f(decoderId); f(address); f(loop.firstLoopText); f(loop.secondLoopText);
        f(loop.loopFlag); f(loop.loopValue); f(loop.lapCounterFlag);
    }
};

struct VdmSwitchFirmware : CPayload<VdmSwitchFirmware> {
    uint32_t decoderId = 0;
    int32_t slot = 0;
    template <typename F>
    void Fields(F& f) { f(decoderId); f(slot); }
};

struct VdmSetDecoderDisplay : CPayload<VdmSetDecoderDisplay> {
    uint32_t decoderId = 0;
    int32_t a = 0;
    int32_t b = 0;
    template <typename F>
    void Fields(F& f) { f(decoderId); f(a); f(b); }
};

// VDM_DecoderDisplay: a picture file of the decoder's display.
struct VdmDecoderDisplay : CPayload<VdmDecoderDisplay> {
    uint32_t decoderId = 0;
    std::vector<uint8_t> picture;
    template <typename F>
    void Fields(F& f) { f(decoderId); f(picture); }
};

// A message that carries one byte vector (VDM_SystemSetupPicture).
struct VdmBytes : CPayload<VdmBytes> {
    std::vector<uint8_t> bytes;
    template <typename F>
    void Fields(F& f) { f(bytes); }
};

// A message that carries one text (VDM_OperatorNotice's language key).
struct VdmText : CPayload<VdmText> {
    std::string text;
    template <typename F>
    void Fields(F& f) { f(text); }
};

// VDM_ApplianceState from the server. The server sends the password empty.
struct VdmApplianceState : CPayload<VdmApplianceState> {
    std::string hostName;
    std::string hostAddress;
    std::string userName;
    std::string password;
    int32_t connected = 0;
    uint32_t mac = 0xFFFFFFFF;
    int32_t allowServerChanges = 0;
    template <typename F>
    void Fields(F& f) {
        f(hostName); f(hostAddress); f(userName); f(password); f(connected); f(mac);
        f(allowServerChanges);
    }
};

// VDM_ConnectAppliance. The byte claims the master role with 1; 255 otherwise.
struct VdmConnectAppliance : CPayload<VdmConnectAppliance> {
    static constexpr uint8_t kClaimMaster = 1;
    static constexpr uint8_t kNoClaim = 255;
    std::string hostName;
    std::string hostAddress;
    std::string userName;
    std::string password;
    uint8_t masterClaim = kNoClaim;
    int32_t allowServerChanges = 0;
    template <typename F>
    void Fields(F& f) {
        f(hostName); f(hostAddress); f(userName); f(password); f(masterClaim);
        f(allowServerChanges);
    }
};

// VDM_SetIOEvents and the answer to VDM_GetIOEvents.
struct VdmIOEvents : CPayload<VdmIOEvents> {
    int32_t terminalId = 0;
    int32_t channel = 0;
    std::array<uint32_t, 8> events{};
    template <typename F>
    void Fields(F& f) {
        f(terminalId); f(channel);
        for (uint32_t& event : events) { f(event); }
    }
};

// A pair of 32-bit values: (transponder, value) of VDM_WriteTransponders, (store word, decoder
// passing id) of VDM_RestorePassings, the store word being 0 for a passing without transponder
// and 1 for any other.
struct VdmPair {
    uint32_t first = 0;
    uint32_t second = 0;
    template <typename F>
    void Fields(F& f) { f(first); f(second); }
};

struct VdmPairs : CPayload<VdmPairs> {
    std::vector<VdmPair> pairs;
    template <typename F>
    void Fields(F& f) { f.List(pairs); }
};

// VDM_IncompatibleTransponders.
struct VdmTransponders : CPayload<VdmTransponders> {
    std::vector<uint32_t> transponders;
    template <typename F>
    void Fields(F& f) { f.List(transponders); }
};

struct VdmSimulatedPassing : CPayload<VdmSimulatedPassing> {
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    int32_t d = 0;
    template <typename F>
    void Fields(F& f) { f(a); f(b); f(c); f(d); }
};

struct VdmMessage0x0054 : CPayload<VdmMessage0x0054> {
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    template <typename F>
    void Fields(F& f) { f(a); f(b); f(c); }
};

struct VdmMessage0x005A : CPayload<VdmMessage0x005A> {
    uint32_t a = 0;
    uint32_t b = 0;
    int16_t c = 0;
    int64_t d = 0;
    int64_t e = 0;
    int16_t g = 0;
    int64_t h = 0;
    std::array<uint32_t, 4> values{};
    template <typename F>
    void Fields(F& f) {
        f(a); f(b); f(c); f(d); f(e); f(g); f(h);
        for (uint32_t& value : values) { f(value); }
    }
};

struct VdmMessage0x005B : CPayload<VdmMessage0x005B> {
    uint32_t a = 0;
    uint32_t b = 0;
    int16_t c = 0;
    int8_t d = 0;
    int16_t e = 0;
    std::array<uint32_t, 6> values{};
    int64_t g = 0;
    int64_t h = 0;
    int16_t i = 0;
    int64_t j = 0;
    template <typename F>
    void Fields(F& f) {
        f(a); f(b); f(c); f(d); f(e);
        for (uint32_t& value : values) { f(value); }
        f(g); f(h); f(i); f(j);
    }
};

struct VdmMessage0x0112 : CPayload<VdmMessage0x0112> {
    int8_t value8 = 0;
    uint32_t value32 = 0;
    template <typename F>
    void Fields(F& f) { f(value8); f(value32); }
};

struct VdmMessage0x0113 : CPayload<VdmMessage0x0113> {
    uint32_t value32 = 0;
    int64_t value64 = 0;
    template <typename F>
    void Fields(F& f) { f(value32); f(value64); }
};

// One competitor of VDM_ApplianceCompetitors: the transponder and nineteen texts.
struct ApplianceCompetitor {
    enum Text {
        kNumber, kFirstName, kLastName, kClass, kCarRegistration, kDriverRegistration,
        kSecondTransponder, kThirdTransponder, kPoints, kAdditional1, kLabel = kAdditional1 + 8,
        kTrailing, kTextCount
    };
    uint32_t transponder = 0;
    std::array<std::string, kTextCount> texts;
    template <typename F>
    void Fields(F& f) {
        f(transponder);
        for (std::string& text : texts) { f(text); }
    }
    // The line the competitor import reads: number, class, first name, last name, the two
    // registrations, the transponder in decimal, the second transponder, additional 1 to 8, the
    // label and the trailing text, comma-separated; a field holding a comma or a quote is
    // quoted, its quotes doubled.
    std::string FormatLine() const;
};

struct VdmApplianceCompetitors : CPayload<VdmApplianceCompetitors> {
    std::vector<ApplianceCompetitor> competitors;
    template <typename F>
    void Fields(F& f) { f.List(competitors); }
};

// VDM_ApplianceRemoved: the appliance id; anything after it is not read.
struct VdmApplianceRemoved : CPayload<VdmApplianceRemoved> {
    int64_t applianceId = 0;
    template <typename F>
    void Fields(F& f) { f(applianceId); }
};

// VDM_ExportCompetitor: one competitor for the appliance's lists, from the J6 data manager. The
// two further transponders are decimal texts; an empty text is none.
struct J6CompetitorExport : CPayload<J6CompetitorExport> {
    uint32_t transponder = 0;
    std::string number;
    std::string firstName;
    std::string lastName;
    std::string className;
    std::string carRegistration;
    std::string driverRegistration;
    std::string secondTransponder;
    std::string thirdTransponder;
    std::string points;
    std::array<std::string, 8> additional;
    std::string label;
    template <typename F>
    void Fields(F& f) {
        f(transponder); f(number); f(firstName); f(lastName); f(className); f(carRegistration);
        f(driverRegistration); f(secondTransponder); f(thirdTransponder); f(points);
        for (std::string& text : additional) { f(text); }
        f(label);
    }
};
