// The decoder settings dialog's OK with the address and subnet mask as the operator may type
// them. A text that is no dotted IPv4 address is refused and nothing is sent; otherwise one
// decoder change goes out, carrying each address exactly as typed.
#include "console/decoders/DecoderSettingsModel.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/TextFunctions.h"
#include "core/model/DMDecoder.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

std::vector<std::string> MakeFuzzSeeds() {
    return {
        std::string("\x0b"
                    "192.168.1.2"
                    "255.255.0.0",
                    23),
        std::string("\x0a"
                    "10.0.0.256"
                    "255.255.255.0",
                    23),
        std::string("\x08"
                    "10.0.0.5"
                    "",
                    9),
        std::string("\x09"
                    "010.0.0.5"
                    "0.0.0.0",
                    17),
        "",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    DecoderManagerScript script;
    DecoderManagerScript::Decoder decoder;
    decoder.id = 4;
    script.Connect({}, {decoder});
    DecoderSettingsModel model(*script.Comm().FindDecoder(4), nullptr, true);
    const std::string address = input.Bytes(input.Byte());
    const std::string mask = input.Rest();
    model.SetAddressText(address);
    model.SetMaskText(mask);
    const DecoderSettingsModel::OkResult result = model.OnOK(script.Comm());
    FUZZ_CHECK(result.close != result.refusal.has_value());
    if (result.refusal) {
        script.Comm().CommitChanges();
        FUZZ_CHECK(script.SentIds().empty());
        return 0;
    }
    FUZZ_CHECK(script.SentIds() == std::vector<uint16_t>{VDM_DecoderChanged});
    CVxBuffer sent = Received(script.LastSent(VDM_DecoderChanged));
    uint32_t id = 0;
    sent.GetUInt32(id);
    CDMDecoder read;
    read.ReadSettingsFrom(sent);
    FUZZ_CHECK(!sent.Failed());
    FUZZ_CHECK(FormatIpAddress(read.GetIpAddress()) == address);
    FUZZ_CHECK(FormatIpAddress(read.GetSubnetMask()) == mask);
    return 0;
}
