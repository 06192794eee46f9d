// A table's record in a print template from outside bytes (a template is any file a console
// fetches from the server). The first byte chooses the template version, the rest is the record
// after its kind. A record is read without reading past its end; a record that reads writes a
// record that reads again and writes the same bytes.
#include "console/printing/DrawObjectFactory.h"
#include "console/printing/PrintDatablock.h"
#include "console/printing/Table.h"
#include "platform/ui/ZLog.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>
#include <vector>

namespace {

constexpr int32_t kVersions[] = {4, 7, 12, 13, 14, 15, 16, 19, 20, 22};

void Quiet() {
    static const bool quiet = [] {
        ZLog::SetSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
}

CPrintDatablock Loaded(const uint8_t* data, size_t size) {
    CPrintDatablock block;
    FUZZ_CHECK(block.Load(data, static_cast<uint32_t>(size)));
    return block;
}

// The record without its kind, which the template's reader takes before the table reads.
std::string Written(CTable& table, int32_t version) {
    CPrintDatablock block;
    FUZZ_CHECK(table.Serialize(block, version, true));
    return std::string(reinterpret_cast<const char*>(block.GetData()) + 4, block.GetLength() - 4);
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    Quiet();
    CTable table{CDrawObjectContext{}};
    table.title = "Results";
    table.viewName = "lgView_Results";
    table.pictureName = "logo.bmp";
    table.Columns().resize(3);
    table.Columns()[0].key = "lgHeader_Pos";
    table.Columns()[1].displayText = "No.^Car";
    table.AddChild({400, 100});
    std::vector<std::string> seeds;
    for (size_t choice = 0; choice < std::size(kVersions); ++choice) {
        seeds.push_back(std::string(1, static_cast<char>(choice)) +
                        Written(table, kVersions[choice]));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Quiet();
    if (size < 1) {
        return 0;
    }
    const int32_t version = kVersions[data[0] % std::size(kVersions)];
    CPrintDatablock block = Loaded(data + 1, size - 1);
    CTable table{CDrawObjectContext{}};
    const bool read = table.Serialize(block, version, false);
    FUZZ_CHECK(block.GetPosition() <= block.GetLength());
    FUZZ_CHECK(read == !block.Failed());
    if (!read) {
        return 0;
    }
    // Read display texts pass through the language table; a text that is no key stays.
    const std::string first = Written(table, version);
    CPrintDatablock again = Loaded(reinterpret_cast<const uint8_t*>(first.data()), first.size());
    CTable reread{CDrawObjectContext{}};
    FUZZ_CHECK(reread.Serialize(again, version, false));
    FUZZ_CHECK(again.GetPosition() == again.GetLength());
    FUZZ_CHECK(Written(reread, version) == first);
    return 0;
}
