// A whole print template from outside bytes (a template is any file a console fetches from the
// server), loaded into a workspace as the preview loads it. The file is read without reading past
// its end; a template that loads writes a template that loads again and writes the same bytes,
// and one that does not leaves the workspace with one empty screen.
#include "console/printing/DrawObjectFactory.h"
#include "console/printing/PrintDatablock.h"
#include "console/printing/PrintDocument.h"
#include "console/printing/ResultScreen.h"
#include "console/printing/Table.h"
#include "console/printing/Workspace.h"
#include "platform/ui/IPrinter.h"
#include "platform/ui/ZLog.h"
#include "platform/ui/ZServices.h"
#include "tests/fuzz/FuzzTarget.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// No printer: the page is A4 and nothing reaches a device.
class NoPrinter : public IPrinter {
public:
    std::vector<std::string> GetPrinterNames() override { return {}; }
    std::string GetDefaultPrinterName() override { return {}; }
    bool GetDefaultLayout(ZPrinterLayout&) override { return false; }
    bool ChoosePrinter(QWidget*, ZPrinterLayout&) override { return false; }
    bool ShowProperties(QWidget*, ZPrinterLayout&) override { return false; }
    bool Print(const ZPrinterLayout&, int, const std::string&, int, const PageDrawer&,
               std::string&) override {
        return false;
    }
};

void SetUp() {
    static const bool done = [] {
        ZLog::SetSink([](std::string_view) {});
        static NoPrinter printer;
        ZServices::SetPrinter(&printer);
        CTable::Register();
        return true;
    }();
    (void)done;
}

std::string Bytes(const CPrintDatablock& block) {
    return std::string(reinterpret_cast<const char*>(block.GetData()), block.GetLength());
}

std::string Written(const CWorkspace& workspace) {
    CPrintDatablock block;
    workspace.Write(block);
    FUZZ_CHECK(!block.Failed());
    return Bytes(block);
}

bool Load(CWorkspace& workspace, const std::string& bytes) {
    CPrintDocument document;
    FUZZ_CHECK(document.GetDatablock().Load(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return workspace.Load(document, true);
}

std::unique_ptr<CTable> SampleTable(int32_t x) {
    auto table = std::make_unique<CTable>(CDrawObjectContext{});
    table->MoveTo({x, 200});
    table->title = "Results";
    table->viewName = "lgView_Results";
    table->Columns().resize(3);
    table->Columns()[0].key = "lgHeader_Pos";
    table->Columns()[1].displayText = "No.";
    table->AddChild({x + 300, 200});
    return table;
}

}  // namespace

// A template of every kind built, with header and footer names and two screens, at each version
// that changes the template's own fields, written field by field as that version holds them.
std::vector<std::string> MakeFuzzSeeds() {
    SetUp();
    std::vector<std::string> seeds;
    for (const uint32_t version : {8u, 9u, 10u, 11u, 12u, 17u, 18u, 22u}) {
        const auto v = static_cast<int32_t>(version);
        CPrintDatablock block;
        block.PutUInt32(version);
        if (version >= 18) {
            block.PutString("Print\\A4\\Head.pmt").PutString("Print\\A4\\Foot.pmt");
        }
        block.PutUInt32(210).PutUInt32(297);
        if (version >= 12) {
            block.PutInt32(1);
        }
        if (version >= 17) {
            block.PutUInt16(9);
        }
        if (version >= 9) {
            block.PutUInt32(0xFFFFFFFF).PutUInt32(0x40000001).PutUInt32(0xFFFFFFFF);
        }
        if (version >= 10) {
            block.PutInt32(0);
        }
        if (version >= 11) {
            block.PutInt32(1);
            SampleTable(150)->Serialize(block, v, true);
        }
        block.PutInt32(2);
        for (const int32_t x : {130, 120}) {
            CResultScreen screen(nullptr, nullptr, nullptr, nullptr, nullptr);
            screen.AddObject(SampleTable(x));
            screen.Serialize(block, v, true);
        }
        seeds.push_back(Bytes(block));
        CWorkspace probe(nullptr, nullptr, nullptr, nullptr);
        FUZZ_CHECK(Load(probe, seeds.back()));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUp();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CWorkspace workspace(nullptr, nullptr, nullptr, nullptr);
    if (!Load(workspace, bytes)) {
        FUZZ_CHECK(workspace.GetObjects().empty());
        FUZZ_CHECK(workspace.GetScreenCount() == 1);
        FUZZ_CHECK(workspace.GetScreen(0)->GetOwnObjects().empty());
        return 0;
    }
    const std::string first = Written(workspace);
    CWorkspace again(nullptr, nullptr, nullptr, nullptr);
    FUZZ_CHECK(Load(again, first));
    FUZZ_CHECK(Written(again) == first);
    return 0;
}
