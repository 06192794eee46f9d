// A result screen's record in a print template from outside bytes (a template is any file a
// console fetches from the server). The first byte chooses the template version, the rest is the
// record; objects of the kinds a screen holds are plain drawing objects. A record is read without
// reading past its end; a refused one leaves the screen without objects. A record that reads
// writes a record that reads again and writes the same bytes.
#include "console/printing/DrawObject.h"
#include "console/printing/DrawObjectFactory.h"
#include "console/printing/PrintDatablock.h"
#include "console/printing/ResultScreen.h"
#include "platform/ui/ZLog.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <vector>

namespace {

constexpr int32_t kVersions[] = {0, 1, 2, 3, 22, 1000};

void RegisterPlainKinds() {
    static const bool registered = [] {
        ZLog::SetSink([](std::string_view) {});
        for (const int32_t kind : {CDrawObject::kText, CDrawObject::kTable, CDrawObject::kPicture,
                                   CDrawObject::kLine, CDrawObject::kStartingGrid}) {
            CDrawObjectFactory::Register(kind, [kind](const CDrawObjectContext& context) {
                return std::make_unique<CDrawObject>(context.comm, context.owner, kind,
                                                     context.templatePart);
            });
        }
        return true;
    }();
    (void)registered;
}

CPrintDatablock Loaded(const uint8_t* data, size_t size) {
    CPrintDatablock block;
    FUZZ_CHECK(block.Load(data, static_cast<uint32_t>(size)));
    return block;
}

std::string Bytes(const CPrintDatablock& block) {
    return std::string(reinterpret_cast<const char*>(block.GetData()), block.GetLength());
}

std::string Written(CResultScreen& screen, int32_t version) {
    CPrintDatablock block;
    FUZZ_CHECK(screen.Serialize(block, version, true));
    return Bytes(block);
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    RegisterPlainKinds();
    CResultScreen screen(nullptr, nullptr, nullptr, nullptr, nullptr);
    screen.SetName("Results");
    for (const int32_t kind : {CDrawObject::kText, CDrawObject::kLine}) {
        auto object = std::make_unique<CDrawObject>(nullptr, nullptr, kind, 2);
        object->MoveTo({120, 40});
        screen.AddObject(std::move(object));
    }
    std::vector<std::string> seeds;
    for (size_t choice = 0; choice < std::size(kVersions); ++choice) {
        seeds.push_back(std::string(1, static_cast<char>(choice)) +
                        Written(screen, kVersions[choice]));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterPlainKinds();
    if (size < 1) {
        return 0;
    }
    const int32_t version = kVersions[data[0] % std::size(kVersions)];
    CPrintDatablock block = Loaded(data + 1, size - 1);
    CResultScreen screen(nullptr, nullptr, nullptr, nullptr, nullptr);
    const bool read = screen.Serialize(block, version, false);
    FUZZ_CHECK(block.GetPosition() <= block.GetLength());
    FUZZ_CHECK(read == !block.Failed());
    if (!read) {
        FUZZ_CHECK(screen.GetOwnObjects().empty());
        return 0;
    }
    const std::string first = Written(screen, version);
    CPrintDatablock again = Loaded(reinterpret_cast<const uint8_t*>(first.data()), first.size());
    CResultScreen reread(nullptr, nullptr, nullptr, nullptr, nullptr);
    FUZZ_CHECK(reread.Serialize(again, version, false));
    FUZZ_CHECK(again.GetPosition() == again.GetLength());
    FUZZ_CHECK(Written(reread, version) == first);
    return 0;
}
