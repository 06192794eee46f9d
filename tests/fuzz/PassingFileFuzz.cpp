// What the passing file takes from outside: the consoles' passing messages and the bytes of a
// Passings.data it finds. A message is stored whole or not at all: the count grows by its
// passings or stays, and the file holds whole records only. An answer for the whole file
// carries what it says. A file of the current version is counted by its whole records, its
// torn tail cut off, and each record reads and writes back to the same bytes; an older
// release's file is converted into whole records of the current layout and kept in the backup
// folder; a newer one is left as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Package.h"
#include "core/kernel/Message.h"
#include "core/model/BasePassing.h"
#include "server/data/DMPassing.h"
#include "server/data/DMPassingList.h"
#include "server/data/DataManager.h"
#include "server/data/OlderForms.h"
#include "tests/fakes/TestPackage.h"
#include "tests/fuzz/FuzzDataManager.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/support/TempDir.h"

namespace {

enum Kind : uint8_t { kClientMessage, kPassingFile, kKinds };

const uint16_t kIds[] = {DM_AddPassings, DM_ModifyPassings, DM_GetPassings};

// One module for the whole run, writing without syncing: what is checked does not depend on
// the sync, and the fuzzer stays fast.
class Module : public FuzzDataManager {
public:
    Module() { Manager().GetPassingList()->SetSyncOnStore(false); }
    CDMPassingList& List() { return *Manager().GetPassingList(); }
    std::string FilePath() { return Manager().GetDataFolder().PathOf(CDMPassingList::kFileName); }
};

Module& TheModule() {
    static Module module;
    return module;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void CheckClientMessage(FuzzInput& input) {
    Module& module = TheModule();
    if (!module.List().IsOpen() || module.List().GetCount() > 100000) {
        // A file left behind by the other kind, or one grown large: start on a fresh one.
        module.List().CloseFile();
        std::filesystem::remove(module.FilePath());
        FUZZ_CHECK(module.List().Load());
    }
    const uint16_t id = kIds[input.Byte() % (sizeof kIds / sizeof kIds[0])];
    CMessage message(id, CDataManager::kModuleId, 0, 0);
    message.SetSource(0x38, 7, 0xA0A0);
    const std::string payload = input.Rest();
    message.PutBytes(payload.data(), payload.size());
    message.Rewind();
    const uint32_t before = module.List().GetCount();
    std::unique_ptr<CMessage> reply = module.Manager().HandleMessage(message);
    const uint32_t after = module.List().GetCount();
    const uint64_t size = std::filesystem::file_size(module.FilePath());
    FUZZ_CHECK(size == 4 + 60ull * after);
    if (id == DM_AddPassings) {
        // Whole or nothing: the count the message gave, or no change.
        uint32_t declared = 0;
        if (payload.size() >= 8) {
            std::memcpy(&declared, payload.data() + 4, sizeof declared);
        }
        const bool whole = payload.size() >= 8 &&
                           payload.size() >= 8 + uint64_t{declared} * CBasePassing::kPackedSize;
        FUZZ_CHECK(after == (whole ? before + declared : before));
    } else {
        FUZZ_CHECK(after == before);
    }
    if (id == DM_GetPassings && reply) {
        reply->Rewind();
        uint32_t run = 0;
        uint32_t count = 0;
        reply->GetUInt32(run).GetUInt32(count);
        FUZZ_CHECK(!reply->Failed());
        FUZZ_CHECK(count <= CDMPassingList::kMaxAnswerPassings && count <= after);
        FUZZ_CHECK(reply->GetLength() == 8 + count * CBasePassing::kPackedSize);
    }
}

void CheckPassingFile(FuzzInput& input) {
    Module& module = TheModule();
    module.List().CloseFile();
    const std::string bytes = input.Rest();
    {
        std::ofstream out(module.FilePath(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    uint32_t version = 0;
    if (bytes.size() >= 4) {
        std::memcpy(&version, bytes.data(), sizeof version);
    }
    const bool loaded = module.List().Load();
    const std::string now = ReadFile(module.FilePath());
    if (bytes.size() >= 4 && version > CDMPassingList::kVersion) {
        // Newer: kept for whoever can read it.
        FUZZ_CHECK(!loaded);
        FUZZ_CHECK(now == bytes);
        return;
    }
    FUZZ_CHECK(loaded);
    const uint32_t count = module.List().GetCount();
    FUZZ_CHECK(now.size() == 4 + 60ull * count);
    if (bytes.size() >= 4 && version < CDMPassingList::kVersion) {
        // An older release's: its whole records converted, the file itself kept in the backup
        // folder (and removed here, so that the folder does not fill up).
        const OlderPassingLayout layout = GetOlderPassingLayout(version);
        const size_t body =
            bytes.size() > layout.firstRecord ? bytes.size() - layout.firstRecord : 0;
        FUZZ_CHECK(count == body / layout.recordSize);
        const std::string kept =
            module.Manager().GetDataFolder().GetBackupFolder() + CDMPassingList::kOlderFileName;
        FUZZ_CHECK(ReadFile(kept) == bytes);
        std::filesystem::remove(kept);
    } else {
        FUZZ_CHECK(count == (bytes.size() < 4 ? 0 : (bytes.size() - 4) / 60));
        if (bytes.size() >= 4) {
            FUZZ_CHECK(bytes.compare(0, now.size(), now) == 0);
        }
    }
    if (count == 0) {
        return;
    }
    std::vector<CDMPassing> passings;
    FUZZ_CHECK(module.List().ReadPassingRange(0, count - 1, passings));
    FUZZ_CHECK(passings.size() == count);
    for (uint32_t i = 0; i < count; ++i) {
        CVxBuffer record(64);
        passings[i].Write(record);
        // The UTC offset keeps whole seconds, so the record writes back to its own bytes.
        FUZZ_CHECK(now.compare(4 + 60 * i, 60,
                               reinterpret_cast<const char*>(record.GetData()), 60) == 0);
    }
}

std::string Seed(Kind kind, const std::string& choices, const CVxBuffer& body) {
    return std::string(1, static_cast<char>(kind)) + choices +
           std::string(reinterpret_cast<const char*>(body.GetData()), body.GetLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    switch (input.Byte() % kKinds) {
        case kClientMessage:
            CheckClientMessage(input);
            break;
        default:
            CheckPassingFile(input);
            break;
    }
    return 0;
}

std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    CBasePassing decoder(3);
    decoder.SetTransponderCode(0x20000042);
    decoder.SetUtcOffsetTime(-3600000000LL);
    CBasePassing manual(4);
    manual.SetBits(0x0C);
    manual.SetRtcTime(123456789);

    CVxBuffer add(256);
    add.PutUInt32(0x40000001).PutUInt32(2);
    decoder.Serialize(add, false);
    manual.Serialize(add, false);
    seeds.push_back(Seed(kClientMessage, std::string(1, 0), add));

    CVxBuffer modify(256);
    modify.PutUInt32(0x40000001).PutUInt32(2);
    CBasePassing first(0);
    first.SetBits(0x01);
    first.Serialize(modify, false);
    manual.Serialize(modify, false);
    seeds.push_back(Seed(kClientMessage, std::string(1, 1), modify));

    CVxBuffer request(16);
    request.PutUInt32(0xFFFFFFFF).PutUInt32(0).PutUInt32(0xFFFFFFFF);
    seeds.push_back(Seed(kClientMessage, std::string(1, 2), request));

    CVxBuffer file(256);
    file.PutUInt32(CDMPassingList::kVersion);
    CDMPassing stored(0);
    stored.SetTransponderCode(0x20000042);
    stored.SetUtcOffsetTime(7200000000LL);
    stored.Write(file);
    stored.SetId(1);
    stored.Write(file);
    file.PutUInt32(0xDEADBEEF);  // a torn tail
    seeds.push_back(Seed(kPassingFile, "", file));
    // Files of older releases: two records of 3.1 and two of the first releases.
    CVxBuffer older(256);
    older.PutUInt32(0x03010000);
    for (uint32_t i = 0; i < 2; ++i) {
        older.PutUInt32(i).PutUInt8(i == 0 ? 0x00 : 0x10).PutUInt32(0).PutUInt32(1);
        older.PutUInt32(257).PutUInt32(0).PutUInt32(4711).PutInt64(12345670 - 80 * i);
        older.PutInt64(0).PutInt64(0).PutInt64(3600000000LL).PutInt64(0);
        older.PutUInt16(1).PutUInt16(1).PutUInt8(i == 0 ? 0x00 : 0x10).PutUInt8(0);
    }
    seeds.push_back(Seed(kPassingFile, "", older));
    CVxBuffer oldest(64);
    for (uint32_t i = 0; i < 2; ++i) {
        oldest.PutUInt32(i).PutUInt32(1000000000).PutUInt8(1).PutUInt32(4711);
        oldest.PutUInt32(36000000).PutUInt16(1).PutUInt16(1).PutUInt8(0).PutUInt8(0);
        oldest.PutUInt8(4).PutUInt8(0x30);
    }
    seeds.push_back(Seed(kPassingFile, "", oldest));
    CVxBuffer newer(8);
    newer.PutUInt32(CDMPassingList::kVersion + 1);
    seeds.push_back(Seed(kPassingFile, "", newer));
    return seeds;
}
