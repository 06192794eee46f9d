// What a peer's kernel sends over a link: the handshake, frame headers and the payloads of the
// messages a link may carry to the kernel. Each reads back to what it wrote.
#include "core/foundation/Parameters.h"
#include "core/kernel/KernelInfo.h"
#include "core/kernel/LinkFrame.h"
#include "core/kernel/LinkHandshake.h"
#include "core/kernel/KernelTopology.h"
#include "core/kernel/LinkNotification.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/kernel/ModuleState.h"
#include "core/kernel/ProcessNotification.h"
#include "core/kernel/RemotePasswordExchange.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTrip.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fuzzes the decoders for what arrives over a kernel link. The first input byte, taken modulo
// kPartCount, picks one Part, and the remaining bytes are that part's data; the seeds put the same
// byte in front of data written by the real encoders. Handshake and frame header are fixed-size
// blocks and have their own checks here, while the other parts go through the shared round-trip
// helpers. The enumerator values are thus part of the input format: a new part belongs just before
// kPartCount, or saved inputs starting with a later value change their meaning.
enum Part : uint8_t {
    kHandshake,
    kFrameHeader,
    kLogItem,
    kKernelInfo,
    kPasswordStep,
    kLinkNotification,
    kProcessNotification,
    kParameterSet,
    kModuleState,
    kTopology,
    kPartCount
};

// Decodes, encodes and decodes again, comparing values and not raw bytes, because a host name may
// get shorter on the way. Short input is filled up with zeros and long input is cut, so input of
// any length gives a full block to decode.
void CheckHandshake(const std::string& bytes) {
    LinkHandshake::Bytes raw{};
    std::memcpy(raw.data(), bytes.data(), std::min(bytes.size(), raw.size()));
    const LinkHandshake first = LinkHandshake::Decode(raw);
    FUZZ_CHECK(first.hostName.size() < LinkHandshake::kHostNameSize);
    const LinkHandshake second = LinkHandshake::Decode(first.Encode());
    FUZZ_CHECK(second.packageWord == first.packageWord &&
               second.productNumber == first.productNumber &&
               second.processKind == first.processKind && second.computerId == first.computerId &&
               second.processId == first.processId);
    // A host name cut at a character boundary may lose its broken tail once, never more.
    FUZZ_CHECK(first.hostName.starts_with(second.hostName));
    // Compares with second, not first, because second's name has already been through one encode.
    FUZZ_CHECK(LinkHandshake::Decode(second.Encode()).hostName == second.hostName);
    // Whatever a peer answers, and however much of it, is judged without a crash; a greeting of
    // the own word is accepted only whole and well formed, and a greeting that a kernel wrote is.
    const size_t received = std::min(bytes.size(), raw.size());
    // The expected word is the one decoded from these same bytes, so a differing word cannot be
    // the ground for a refusal. The count passed is the real input size, capped at the block: ten
    // input bytes are judged as ten received, although raw is filled up with zeros.
    const LinkFailure judged = LinkHandshake::Judge(raw, received, first.packageWord);
    FUZZ_CHECK(judged != LinkFailure::kNone ||
               (received == LinkHandshake::kSize && LinkHandshake::IsWellFormed(raw)));
    // Acceptance is demanded just inside these ranges. The seed, with kind 3 and an id below 2^48,
    // gets here; kind 4 or an id of exactly 2^48 skips the check, so a refusal there is no
    // failure.
    if (first.processKind >= 0 && first.processKind <= 3 && first.computerId < (ComputerId{1} << 48)) {
        FUZZ_CHECK(LinkHandshake::Judge(first.Encode(), LinkHandshake::kSize, first.packageWord) ==
                   LinkFailure::kNone);
    }
}

// There is no refusal for a header: whatever the bytes, decoding has to give a message, and one
// without payload. Missing bytes count as zero.
void CheckFrameHeader(const std::string& bytes) {
    uint8_t header[kLinkFrameHeaderSize] = {};
    std::memcpy(header, bytes.data(), std::min(bytes.size(), sizeof header));
    int32_t length = 0;
    const std::unique_ptr<CMessage> message = DecodeLinkFrameHeader(header, length);
    FUZZ_CHECK(message != nullptr && message->GetLength() == 0);
    uint8_t again[kLinkFrameHeaderSize] = {};
    // Encodes from the message alone, without the decoded length. A header that announced 500
    // payload bytes therefore comes back with 0 in its last four bytes, which the comparison
    // leaves out.
    EncodeLinkFrameHeader(*message, again);
    // All but the payload length, which is the message's own (0).
    FUZZ_CHECK(std::memcmp(header, again, kLinkFrameHeaderSize - 4) == 0);
}

std::string Payload(const CVxBuffer& buffer) {
    return BufferBytes(buffer);
}

}  // namespace

// Gives one well-formed seed per part, so that mutation starts from input the readers can follow
// to the end.
std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    // The part value works as its own selector because it is below kPartCount: kTopology is 9, and
    // 9 % 10 picks kTopology again.
    auto add = [&](Part part, const std::string& bytes) {
        seeds.push_back(std::string(1, static_cast<char>(part)) + bytes);
    };
    LinkHandshake handshake;
    handshake.packageWord = 0x04010000;
    handshake.productNumber = 22;
    handshake.processKind = 3;
    handshake.computerId = 0x0000112233445566;
    handshake.processId = 4242;
    // Ends in a two-byte UTF-8 character, so a mutated copy can easily hold a name with a broken
    // tail, the case CheckHandshake allows for.
    handshake.hostName = "console-\xC3\xA9";
    const LinkHandshake::Bytes encoded = handshake.Encode();
    add(kHandshake, std::string(encoded.begin(), encoded.end()));

    CMessage message(0x0102, 0x20, 4100, 0x0000A1B2C3D4E5F6);
    message.SetSource(0x21, 4242, 0x0000112233445566);
    message.SetOrigin(0x21, 4242, 0x0000112233445566);
    message.SetRequestTag(-2);
    message.SetRouting(1, 0, 0, 0x05090000);
    uint8_t header[kLinkFrameHeaderSize];
    EncodeLinkFrameHeader(message, header);
    add(kFrameHeader, std::string(reinterpret_cast<char*>(header), sizeof header));

    CVxBuffer buffer(64);
    CLogItem item("probe", "Hello \xE2\x82\xAC", 10, 7);
    item.Serialize(buffer, false);
    add(kLogItem, Payload(buffer));

    CVxBuffer info(64);
    CKernelInfo kernel(1);
    kernel.m_hostName = "server";
    kernel.m_shortName = "TS";
    kernel.Serialize(info, false);
    add(kKernelInfo, Payload(info));

    CVxBuffer step(64);
    RemotePasswordStep change;
    change.step = RemotePasswordStep::kChange;
    change.proof = "00ff";
    change.newStored = "pbkdf2-sha256$1$00$00";
    change.WriteTo(step);
    add(kPasswordStep, Payload(step));

    CVxBuffer link(64);
    LinkNotification notification;
    notification.peer.hostName = "peer";
    notification.WriteTo(link);
    add(kLinkNotification, Payload(link));

    CVxBuffer process(64);
    ProcessNotification connected;
    connected.process.hostName = "peer";
    connected.WriteTo(process);
    add(kProcessNotification, Payload(process));

    CVxBuffer set(64);
    CParameters params("settings");
    params.SetString("Language", "19");
    params.SetInt64("Offset", -5);
    WriteParameters(set, params);
    add(kParameterSet, Payload(set));

    CVxBuffer state(64);
    ModuleState started;
    started.processId = 4100;
    started.module = {0x20, "Data Manager", 0, 1};
    started.WriteTo(state);
    add(kModuleState, Payload(state));

    CVxBuffer topology(64);
    KernelTopology known;
    // One computer with one process with one module, so every nested list has an entry to read.
    // The module is the one filled in for the kModuleState seed above.
    known.computers.push_back({0x0000A1B2C3D4E5F6, 0x0100007F, {{4100, 22, {started.module}}}});
    known.WriteTo(topology);
    add(kTopology, Payload(topology));

    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // The modulo makes every byte value a valid choice: 12, for example, gives 2, which is
    // kLogItem.
    const uint8_t part = input.Byte() % kPartCount;
    const std::string bytes = input.Rest();
    switch (part) {
        case kHandshake:
            CheckHandshake(bytes);
            break;
        case kFrameHeader:
            CheckFrameHeader(bytes);
            break;
        case kLogItem:
            CheckSerializeRoundTrip<CLogItem>(bytes, [] { return CLogItem(); });
            break;
        case kKernelInfo:
            // The lambda supplies the constructor argument for each object the helper needs.
            CheckSerializeRoundTrip<CKernelInfo>(bytes, [] { return CKernelInfo(0); });
            break;
        case kPasswordStep:
            CheckPayloadRoundTrip<RemotePasswordStep>(bytes);
            break;
        case kLinkNotification:
            CheckPayloadRoundTrip<LinkNotification>(bytes);
            break;
        case kProcessNotification:
            CheckPayloadRoundTrip<ProcessNotification>(bytes);
            break;
        case kParameterSet:
            // Parameter sets are read and written by free functions, so the adapters are spelled
            // out here. Success is taken from the buffer's failure state after reading.
            CheckRoundTrip<CParameters>(
                bytes, [] { return CParameters(); },
                [](CParameters& params, CVxBuffer& buffer) {
                    ReadParameters(buffer, params);
                    return !buffer.Failed();
                },
                [](CParameters& params, CVxBuffer& buffer) { WriteParameters(buffer, params); });
            break;
        case kModuleState:
            CheckPayloadRoundTrip<ModuleState>(bytes);
            break;
        case kTopology:
            CheckPayloadRoundTrip<KernelTopology>(bytes);
            break;
    }
    return 0;
}
