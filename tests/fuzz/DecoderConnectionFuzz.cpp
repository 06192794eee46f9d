// A decoder connection attempt driven by the decoder manager's port and decoder reports as the
// network delivers them, with the operator's choices and the one-second ticks in between. The
// attempt never crashes, stays in one of its five states, never asks for a port without a host
// nor changes a port the server holds, and sends the timeline assignment that follows the
// decoder found on its port at most once per start.
#include "console/decoders/DecoderConnection.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/model/BaseTimeline.h"
#include "core/model/DMPort.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

// Answers the in-use question from the input.
class ScriptedAnswers : public IMessageBox {
public:
    explicit ScriptedAnswers(FuzzInput& input) : m_input(input) {}
    int Show(QWidget*, const std::string&, const std::string&, unsigned) override {
        return (m_input.Byte() & 1) != 0 ? IDYES : IDNO;
    }

private:
    // This is the same stream the step loop reads, so an answer given in the middle of a step
    // takes the next byte and shifts what the later steps decode.
    FuzzInput& m_input;
};

// The empty entry lets ports arrive, and ConnectByHost be called, without a host; the check after
// the loop on added ports needs such input to mean anything.
const char* const kHosts[] = {"10.0.0.5", "10.0.0.9", "", "timing.local"};
const int32_t kTcpPorts[] = {5403, 5400, 5411, 0};

DecoderManagerScript::Port Port(FuzzInput& input) {
    const uint8_t shape = input.Byte();
    DecoderManagerScript::Port port;
    port.id = input.Byte() % 4;
    port.host = kHosts[shape % 4];
    port.tcpPort = kTcpPorts[(shape >> 2) % 4];
    port.open = (shape & 0x10) != 0;
    port.kind = (shape & 0x20) != 0 ? CDMPort::kTcpIpHost : CDMPort::kSerial;
    return port;
}

// Takes three bytes, or four when shape bit 1 is set, because only then is a link id read. That id
// has the same 0 to 3 range as the ids from Port, so decoders can land on reported ports.
DecoderManagerScript::Decoder Decoder(FuzzInput& input) {
    const uint8_t shape = input.Byte();
    DecoderManagerScript::Decoder decoder;
    decoder.id = input.Byte() % 3;
    decoder.values.state = shape & 1;
    decoder.values.linkId = (shape & 2) != 0 ? input.Byte() % 4 : 0xFFFFFFFF;
    decoder.values.deviceClass = (shape >> 2) % 5;
    decoder.values.timelineId = (shape & 0x20) != 0 ? 257 : 2561;
    decoder.values.type = static_cast<int32_t>(input.Byte());
    return decoder;
}

size_t Count(const DecoderManagerScript& script, uint16_t id) {
    const std::vector<uint16_t> ids = script.SentIds();
    return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
}

}  // namespace

// The lengths are spelled out because the strings hold zero bytes, which would otherwise end them
// early. The first seed decodes as no ports, one decoder (shape 0x05, id 0, type 2) and kind 0x30
// % 3 = 0, followed by the steps.
std::vector<std::string> MakeFuzzSeeds() {
    return {
        std::string("\x00\x01\x05\x00\x02\x30\x00\x06\x01\x03\x31\x01\x00", 13),
        std::string("\x00\x02\x04\x00\x10\x05\x05\x05\x05\x05\x05\x05\x05\x05\x05\x05", 16),
        std::string("\x01\x00\x00\x02\x31\x01\x03\x31\x01\x03\x31\x01\x03\x31\x01", 15),
        "",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    ScriptedAnswers answers(input);
    // The service keeps a pointer to a local object, so it is set back to null before returning.
    ZServices::SetMessageBox(&answers);
    DecoderManagerScript script;
    std::vector<DecoderManagerScript::Port> ports;
    std::vector<DecoderManagerScript::Decoder> decoders;
    for (uint8_t i = input.Byte() % 3; i > 0; --i) {
        ports.push_back(Port(input));
    }
    for (uint8_t i = input.Byte() % 3; i > 0; --i) {
        decoders.push_back(Decoder(input));
    }
    script.Connect(ports, decoders);
    CBaseTimeline timeline;
    // Decoder reports carry either this id or 2561, so a decoder may already be on the timeline or
    // on another one.
    timeline.SetId(257);
    const uint8_t kind = input.Byte() % 3;
    CDecoderConnection connection(&script.Comm(), kind, nullptr,
                                  kind == CDecoderConnection::kQuarnet ? nullptr : &timeline);
    // Decoder changes sent in answer to the server's reports since the last start.
    size_t answeredChanges = 0;
    while (!input.Empty()) {
        const size_t changesBefore = Count(script, VDM_DecoderChanged);
        const uint8_t step = input.Byte() % 9;
        switch (step) {
            case 0:
                connection.SelectDevice(input.Byte() % 3);
                break;
            case 1:
                connection.ConnectByHost(kHosts[input.Byte() % 4]);
                break;
            case 2:
                connection.Start();
                // The limit of one counts from the last start, not per step: two reports that each
                // draw a change without a start between them fail the check.
                answeredChanges = 0;
                break;
            // Two of the nine step values tick, so time passes more often than any other single
            // event.
            case 3:
            case 4:
                connection.Tick();
                break;
            case 5:
                script.AddPort(Port(input));
                break;
            case 6:
                script.ChangePort(Port(input));
                break;
            case 7:
                script.ClosePort(input.Byte() % 4);
                break;
            case 8:
                if ((input.Byte() & 1) != 0) {
                    script.AddDecoder(Decoder(input));
                } else {
                    script.ChangeDecoder(Decoder(input));
                }
                break;
        }
        // The range test relies on kIdle being the first and kFailed the last state.
        FUZZ_CHECK(connection.GetState() >= CDecoderConnection::kIdle &&
                   connection.GetState() <= CDecoderConnection::kFailed);
        FUZZ_CHECK(connection.GetConnectedDecoderId() == -1 || connection.IsConnected());
        FUZZ_CHECK(Count(script, VDM_PortChanged) == 0);
        // Steps 5 to 8 are the server's reports. Changes sent during the operator's steps or a
        // tick are left out of the count.
        if (step >= 5) {
            answeredChanges += Count(script, VDM_DecoderChanged) - changesBefore;
        }
        FUZZ_CHECK(answeredChanges <= 1);
    }
    for (const CMessage* message : script.Module().Sent()) {
        if (message->GetId() == VDM_PortAdded) {
            CVxBuffer sent = Received(Content(*message));
            uint32_t id = 0;
            // The id precedes the port's fields and must be consumed before Read.
            sent.GetUInt32(id);
            CDMPort port;
            port.Read(sent);
            FUZZ_CHECK(!port.GetHost().empty());
        }
    }
    ZServices::SetMessageBox(nullptr);
    return 0;
}
