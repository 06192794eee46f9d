// The ids a rebuilt view gives its rows when the id map keeps the last build's rows: after every
// build the same ids, in the same order, as a view that made the same rows afresh, and the id map
// finding exactly the rows of the build.
#include "server/views/BaseViewRow.h"
#include "server/views/SnapshotResultView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr int64_t kNone = -1;

// The natural ids of one competitor's rows.
struct ScriptedRows {
    int32_t competitor;
    std::vector<int64_t> naturalIds;
};
using Build = std::vector<ScriptedRows>;

class ScriptedView;

class ScriptedRow : public CBaseViewRow {
public:
    ScriptedRow(uint32_t rowId, ScriptedView& /*view*/) : CBaseViewRow(rowId) {}
    void Reset(uint32_t rowId) { Renew(rowId); }
    void FillCells(CBaseDataCommInterface* /*data*/) override { ClearCells(); }
};

// Each build adds, competitor by competitor, a row for each natural id of the script.
class ScriptedView : public CSnapshotResultView {
public:
    ScriptedView() : CSnapshotResultView(nullptr, nullptr) { KeepRowIdsBetweenBuilds(); }

    bool DefineColumns() override { return true; }

    bool Rebuild() override {
        ClearRows();
        for (const ScriptedRows& rows : m_build) {
            BeginCompetitor(rows.competitor);
            for (const int64_t natural : rows.naturalIds) {
                AddReusedRowWithNaturalId<ScriptedRow>(*this, natural);
            }
        }
        return true;
    }

    void Run(Build build) {
        m_build = std::move(build);
        RebuildRows();
    }

    std::vector<uint32_t> Ids() const {
        std::vector<uint32_t> ids;
        for (const CBaseViewRow* row : GetRowOrder()) {
            ids.push_back(row->GetRowId());
        }
        return ids;
    }

private:
    Build m_build;
};

struct Case {
    const char* name;
    std::vector<Build> builds;
    // Rows taken out through the base view between the first two builds.
    std::vector<uint32_t> removedAfterFirst;
};

TEST(SnapshotRowIdsTest, EveryBuildGivesTheIdsOfAFreshBuildAndTheIdMapHoldsExactlyItsRows) {
    const uint32_t firstFree = 0xFFFFFFFE;
    const Case cases[] = {
        {"unchanged", {{{1, {10, 11}}, {2, {20, 21}}}, {{1, {10, 11}}, {2, {20, 21}}}}, {}},
        {"competitors change places",
         {{{1, {10, 11}}, {2, {20, 21}}}, {{2, {20, 21}}, {1, {10, 11}}}},
         {}},
        // The passing of competitor 1's second row moved to competitor 2, built first now: the
        // id is competitor 2's, and competitor 1's row of it takes a free id.
        {"a natural id goes to a row built earlier",
         {{{1, {10, 11}}, {2, {20, 21}}}, {{2, {20, 11}}, {1, {10, 11}}}, {{1, {10, 11}}}},
         {}},
        {"rows go and come",
         {{{1, {10, 11, 12}}, {2, {20}}}, {{1, {10}}}, {{1, {10, 11}}, {3, {30}}}},
         {}},
        {"rows without a natural id",
         {{{1, {kNone, kNone}}, {2, {20}}}, {{2, {20, kNone}}, {1, {kNone}}}},
         {}},
        // A row's natural id is the free id another row had in the last build.
        {"a natural id that was a free id",
         {{{1, {kNone}}}, {{2, {firstFree}}, {1, {kNone}}}, {{1, {kNone}}, {2, {firstFree}}}},
         {}},
        {"a row taken out between builds",
         {{{1, {10, 11}}, {2, {20}}}, {{1, {10, 11}}, {2, {20}}}},
         {11}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedView kept;
        std::vector<uint32_t> before;
        for (size_t step = 0; step < test.builds.size(); ++step) {
            SCOPED_TRACE(step);
            if (step == 1) {
                for (const uint32_t id : test.removedAfterFirst) {
                    kept.RemoveRow(kept.FindRow(id));
                }
            }
            kept.Run(test.builds[step]);
            ScriptedView fresh;
            fresh.Run(test.builds[step]);
            const std::vector<uint32_t> ids = kept.Ids();
            EXPECT_EQ(ids, fresh.Ids());
            const std::vector<CBaseViewRow*> order = kept.GetRowOrder();
            for (const CBaseViewRow* row : order) {
                EXPECT_EQ(kept.FindRow(row->GetRowId()), row) << row->GetRowId();
            }
            for (const uint32_t id : before) {
                if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
                    EXPECT_EQ(kept.FindRow(id), nullptr) << id;
                }
            }
            before = ids;
        }
    }
}

}  // namespace
