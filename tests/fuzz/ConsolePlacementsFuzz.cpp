// The console's profile as a damaged file or an earlier session left it, with column keys as a
// server may send them: a list's column set, the main frame's, a child frame's and a dialog's
// places and the state of a splitter of each collapse kind (the button folding the first pane
// away, or growing it over both) read from any profile text. What the console writes back of
// them reads back the same in the next session, and the file it writes always loads.
#include "console/app/FramePlacement.h"
#include "console/ui/ChildFramePlacement.h"
#include "console/ui/ColumnSetModel.h"
#include "console/ui/DialogPlacement.h"
#include "console/ui/SplitterCollapseState.h"
#include "console/ui/ZProfile.h"
#include "tests/console/kit/FakeColumnHeader.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kList = "data_passings";
const ZRect kWorkArea = {0, 0, 1920, 1040};

// The list's own columns, then columns named by the server's keys (none shown by default).
void Define(ColumnSetModel& columns, const std::vector<std::string>& keys) {
    columns.AddColumn(1, "No", "lgHeader_No", "", 1, 40, true);
    columns.AddColumn(2, "Name", "lgHeader_Name", "", 0, 150, true);
    columns.AddColumn(3, "Lap", "lgHeader_Lap", "", 1, 60, false);
    columns.AddColumn(-1, "#", "lgHeader_ID", "", 1, 30, true);
    for (size_t i = 0; i < keys.size(); ++i)
        columns.AddColumn(10 + static_cast<int>(i), "K", keys[i], "", 0, 20, false);
}

struct Shown {
    std::vector<int> ids;
    std::vector<int> order;
    std::vector<int> widths;
    bool operator==(const Shown&) const = default;
};

Shown LoadColumns(ZProfile& profile, const std::vector<std::string>& keys) {
    FakeColumnHeader header;
    ColumnSetModel columns(header);
    Define(columns, keys);
    columns.LoadColumnSet(profile, kList);
    Shown shown;
    for (int index = 0; index < columns.GetShownCount(); ++index)
        shown.ids.push_back(columns.GetHeaderItemData(index));
    shown.order = header.order;
    shown.widths = header.widths;
    return shown;
}

// What the console writes of the places and sets it read; they are compared with what the next
// session reads.
struct Session {
    Shown columns;
    std::optional<ChildFramePlacement> child;
    struct Splitter {
        int size = 0;
        bool collapsed = false;
        int savedSize = 0;
        bool operator==(const Splitter&) const = default;
    };
    Splitter folded;
    Splitter grown;
    FramePlacement::Placement frame;
};

Session ReadAndWrite(ZProfile& profile, const std::vector<std::string>& keys, bool write) {
    Session session;
    {
        FakeColumnHeader header;
        ColumnSetModel columns(header);
        Define(columns, keys);
        columns.LoadColumnSet(profile, kList);
        if (write)
            columns.SaveColumnSet(profile, kList);
    }
    session.columns = LoadColumns(profile, keys);
    session.child = ChildFramePlacement::Read(profile, "Modules\\ResultPage");
    if (write && session.child)
        session.child->Write(profile, "Modules\\ResultPage");
    const auto splitter = [&](bool collapseFirst, const std::string& name) {
        SplitterCollapseState state;
        state.SetCollapseFirstPane(collapseFirst);
        Session::Splitter read;
        read.size = state.LoadState(profile, "Splitter", name, 220);
        read.collapsed = state.IsCollapsed();
        read.savedSize = state.GetSavedSize();
        if (collapseFirst && read.collapsed)
            FUZZ_CHECK(read.size == 0);
        if (write)
            state.SaveState(profile, "Splitter", name, read.size);
        return read;
    };
    session.folded = splitter(true, "EventSplitter");
    session.grown = splitter(false, "ResultSplitter");
    session.frame = FramePlacement::Load(profile, kWorkArea);
    if (write && session.frame.hasRect)
        FramePlacement::Save(profile, session.frame.showState, session.frame.rect, kWorkArea);
    const ZRect current = {100, 100, 500, 400};
    const DialogPlacement::Decision dialog = DialogPlacement::Load(
        profile, "CompetitorDatabase", false, current, DialogPlacement::VisibleArea(kWorkArea));
    if (write && !dialog.centreOnParent)
        DialogPlacement::Save(profile, "CompetitorDatabase", dialog.rect);
    return session;
}

// The input: the number of server keys and each key (a length byte, then its bytes), then the
// profile's text.
std::string MakeInput(const std::vector<std::string>& keys, const std::string& profile) {
    std::string input(1, static_cast<char>(keys.size()));
    for (const std::string& key : keys)
        input += static_cast<char>(key.size()) + key;
    return input + profile;
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    const std::vector<std::string> keys = {"lgHeader_Best|lgHeader_No", "a\\|b\\", "x\ny"};
    TempDir folder;
    const std::string path = (folder.Path() / "Tramox.ini").string();
    {
        ZProfile profile(path, (folder.Path() / "lock").string());
        FakeColumnHeader header;
        ColumnSetModel columns(header);
        Define(columns, keys);
        columns.ShowColumn(12);
        columns.ShowColumn(10);
        columns.ShowColumn(11);
        columns.ShowColumn(2);
        header.order = {3, 1, 2, 0};
        header.widths = {11, 22, 33, 44};
        columns.SaveColumnSet(profile, kList);
        ChildFramePlacement child;
        child.flags = 2;
        child.showCmd = ChildFramePlacement::SW_SHOWMAXIMIZED;
        child.normalPosition = {10, 20, 410, 320};
        child.Write(profile, "Modules\\ResultPage");
        SplitterCollapseState splitter;
        splitter.ToggleCollapse(180, 300);
        splitter.SaveState(profile, "Splitter", "EventSplitter", 0);
        SplitterCollapseState grown;
        grown.SetCollapseFirstPane(false);
        grown.ToggleCollapse(180, 300);
        grown.SaveState(profile, "Splitter", "ResultSplitter", 480);
        FramePlacement::Save(profile, FramePlacement::kNormal, {30, 40, 1230, 940}, kWorkArea);
        DialogPlacement::Save(profile, "CompetitorDatabase", {200, 150, 700, 650});
        profile.Flush();
    }
    return {
        MakeInput(keys, ReadFile(path)),
        MakeInput({},
                  "[listctrl]\r\ndata_passings_internal_names=lgHeader_Lap|x|lgHeader_ID\r\n"
                  "data_passings_column_order=0100000000000000\r\n"),
        MakeInput({"\xFF"},
                  "[Frame]\nStatus=2\nTop=-2147483648\nLeft=2147483647\nBottom=0\n"
                  "Right=-1\n[Window]\nCompetitorDatabaseTop=99999\n"),
        MakeInput({"k"}, "[listctrl]\ndata_passings_internal_names=k\\\\|k\\|\\\n"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    std::vector<std::string> keys(input.Byte() % 4);
    for (std::string& key : keys)
        key = input.Bytes(input.Byte() % 48);
    const std::string text = input.Rest();

    TempDir folder;
    const std::string path = (folder.Path() / "Tramox.ini").string();
    const std::string lock = (folder.Path() / "lock").string();
    WriteFile(path, text);
    Session first;
    {
        ZProfile profile(path, lock);
        profile.Load();
        first = ReadAndWrite(profile, keys, true);
        // A list shows each column once, with an order over exactly its columns.
        std::vector<int> ids = first.columns.ids;
        std::sort(ids.begin(), ids.end());
        FUZZ_CHECK(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
        std::vector<int> order = first.columns.order;
        std::sort(order.begin(), order.end());
        std::vector<int> indices(order.size());
        std::iota(indices.begin(), indices.end(), 0);
        FUZZ_CHECK(order == indices && order.size() == first.columns.ids.size());
        FUZZ_CHECK(profile.Flush());
    }
    // The next session: the file loads, and reads what the first one had.
    ZProfile next(path, lock);
    FUZZ_CHECK(next.Load());
    const Session second = ReadAndWrite(next, keys, false);
    FUZZ_CHECK(second.columns == first.columns);
    FUZZ_CHECK(second.child == first.child);
    FUZZ_CHECK(second.folded == first.folded);
    FUZZ_CHECK(second.grown == first.grown);
    FUZZ_CHECK(second.frame.hasRect == first.frame.hasRect);
    return 0;
}
