// The connect strip's list of servers, built from the kernel descriptions that server discovery
// reports, as any computer on the network may send them. The list reads them in any number and
// order: the refresh entry comes last, the local entry only first, each text once, a server of
// another product or kind never, and the selection is an entry.
#include "console/app/HostListModel.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/KernelInfo.h"
#include "tests/fuzz/FuzzTarget.h"

#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kOwnProduct = 7;
constexpr ComputerId kOwnComputer = 0x0000A1B2C3D4E5F6;
constexpr const char* kLocal = "Local server";
constexpr const char* kRefresh = "Refresh the list";

std::string Description(int64_t key, const std::string& host, ComputerId computer,
                        uint8_t product, uint32_t kind, int32_t missed) {
    CKernelInfo info(key);
    info.m_hostName = host;
    info.m_address = 0x0A00000A + static_cast<uint32_t>(key);
    info.m_computerId = computer;
    info.m_productNumber = product;
    info.m_processKind = kind;
    info.m_missCount = missed;
    CVxBuffer buffer(128);
    info.Serialize(buffer, false);
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    const std::string last = HostListModel::FormatComputerId(0x0000010203040506);
    return {
        std::string(1, '\x02') + last + Description(1, "timing-a", 0x0000010203040506, 7, 0, 0) +
            Description(2, "timing-b", 0x0000111111111111, 7, 0, 0) +
            Description(3, "me", kOwnComputer, 7, 0, 0) +
            Description(4, "console", 0x0000222222222222, 7, 3, 0),
        std::string(1, '\x01') + Description(1, "timing-a", 1, 7, 0, 0) +
            Description(5, "timing-a", 2, 7, 0, 0) + Description(1, "timing-a", 1, 7, 0, 4) +
            Description(6, kRefresh, 3, 7, 0, 0) + Description(7, kLocal, 4, 8, 0, 0),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t rebuilds = input.Byte();
    const std::string lastConnected = input.Bytes(12);
    HostListModel model(kOwnProduct, kOwnComputer, kLocal, kRefresh);
    CVxBuffer answers(64);
    const std::string rest = input.Rest();
    answers.PutBytes(rest.data(), rest.size());
    answers.Rewind();
    std::set<std::string> servers;  // the host names of servers of the own product
    for (int round = 0; !answers.Failed() && answers.GetPosition() < answers.GetLength();
         ++round) {
        CKernelInfo info(0);
        info.Serialize(answers, true);
        if (answers.Failed()) {
            break;
        }
        model.OnKernelInfo(info);
        if (info.m_productNumber == kOwnProduct && info.m_processKind == 0) {
            servers.insert(info.m_hostName);
        }
        if ((rebuilds >> (round % 8)) & 1) {
            model.Rebuild((rebuilds & 0x80) != 0 && round == 0, lastConnected);
        }
    }
    model.Rebuild(false, lastConnected);

    const std::vector<HostListModel::Entry>& entries = model.GetEntries();
    FUZZ_CHECK(!entries.empty() && entries.back().text == kRefresh);
    std::set<std::string> texts;
    for (size_t i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(texts.insert(entries[i].text).second);
        if (entries[i].text == kLocal) {
            FUZZ_CHECK(i == 0);
        } else if (i + 1 < entries.size()) {
            FUZZ_CHECK(servers.count(entries[i].text) == 1);
        }
    }
    FUZZ_CHECK(model.GetSelection() >= 0 &&
               model.GetSelection() < static_cast<int>(entries.size()));
    return 0;
}
