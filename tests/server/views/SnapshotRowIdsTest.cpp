// The ids a rebuilt view gives its rows when the id map keeps the last build's rows: after every
// build the same ids, in the same order, as a view that made the same rows afresh, and the id map
// finding exactly the rows of the build. A competitor whose rows are filled from the same version
// as at the last build has its rows taken whole where they would get the ids they have.
#include "server/views/BaseViewRow.h"
#include "server/views/SnapshotResultView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr int64_t kNone = -1;

// The natural ids of one competitor's rows; with `atPlace` each row's id is its place in the
// order instead (one row per entry). `version`: what the rows are filled from, 0 for nothing.
struct ScriptedRows {
    int32_t competitor;
    std::vector<int64_t> naturalIds;
    uint64_t version = 0;
    bool atPlace = false;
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
            if (BeginCompetitorRows(rows.competitor, rows.version, {}) && TakeHeldRows()) {
                ++m_takenWhole;
                continue;
            }
            for (const int64_t natural : rows.naturalIds) {
                if (rows.atPlace) {
                    AddReusedRow<ScriptedRow>(*this, static_cast<uint32_t>(GetRowCount()));
                } else {
                    AddReusedRowWithNaturalId<ScriptedRow>(*this, natural);
                }
            }
        }
        return true;
    }

    size_t TakenWhole() const { return m_takenWhole; }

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
    size_t m_takenWhole = 0;
};

struct Case {
    const char* name;
    std::vector<Build> builds;
    // Rows taken out through the base view between the first two builds.
    std::vector<uint32_t> removedAfterFirst;
    // The competitors whose rows the builds took whole.
    size_t takenWhole = 0;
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
        {"unchanged competitors taken whole",
         {{{1, {10, 11}, 1}, {2, {20, 21}, 2}},
          {{1, {10, 11}, 1}, {2, {20, 21}, 2}},
          {{1, {10, 11}, 1}, {2, {20, 21}, 2}}},
         {},
         4},
        {"unchanged competitors taken whole at other places",
         {{{1, {10, 11}, 1}, {2, {20}, 2}},
          {{2, {20}, 2}, {1, {10, 11}, 1}},
          {{2, {20}, 2}, {1, {10, 11}, 1}}},
         {},
         4},
        // Ids by place: a competitor whose rows start elsewhere has other ids, and is not taken.
        {"rows before an unchanged competitor's go and come, ids at their place",
         {{{1, {0, 0, 0}, 1, true}, {2, {0, 0}, 2, true}},
          {{1, {0, 0}, 3, true}, {2, {0, 0}, 2, true}},
          {{1, {0, 0, 0}, 4, true}, {2, {0, 0}, 2, true}},
          {{1, {0, 0, 0}, 4, true}, {2, {0, 0}, 2, true}}},
         {},
         2},
        // A new competitor built first takes the free id the next one had.
        {"rows without a natural id taken whole while their free ids stay",
         {{{1, {kNone, 10}, 1}, {2, {kNone}, 2}},
          {{1, {kNone, 10}, 1}, {2, {kNone}, 2}},
          {{3, {kNone}, 5}, {1, {kNone, 10}, 1}, {2, {kNone}, 2}},
          {{3, {kNone}, 5}, {1, {kNone, 10}, 1}, {2, {kNone}, 2}}},
         {},
         5},
        // Competitor 2, built first, takes a natural id of competitor 1, whose laps stay as
        // they were: competitor 1's row of it takes a free id, and is then never taken whole.
        {"an unchanged competitor's id goes to a row built earlier",
         {{{1, {10, 11}, 1}, {2, {20, 21}, 2}},
          {{2, {20, 11}, 3}, {1, {10, 11}, 1}},
          {{2, {20, 11}, 3}, {1, {10, 11}, 1}}},
         {},
         1},
        {"a competitor taken whole twice, then one of its rows moves to another",
         {{{1, {10, 11}, 1}, {2, {20}, 2}},
          {{1, {10, 11}, 1}, {2, {20}, 2}},
          {{1, {10, 11}, 1}, {2, {20}, 2}},
          {{1, {10}, 3}, {2, {20, 11}, 4}},
          {{1, {10}, 3}, {2, {20, 11}, 4}}},
         {},
         6},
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
        EXPECT_EQ(kept.TakenWhole(), test.takenWhole);
    }
}

}  // namespace
