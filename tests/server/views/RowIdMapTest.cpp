// The rows of a view by id: entered, replaced, found and taken out, checked against a plain map
// over random work and over the ids that sit at the edges of the probe.
#include "server/views/RowIdMap.h"

#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"
#include "tests/server/views/TestViews.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

class RowIdMapTest : public testing::Test {
protected:
    CBaseViewRow* MakeRow(uint32_t rowId) {
        m_rows.push_back(std::make_unique<TestRow>(rowId, CParameters(), nullptr));
        return m_rows.back().get();
    }

    // Every id of the reference is found with its row, and the counts agree.
    static void ExpectSame(const CRowIdMap& map,
                           const std::unordered_map<uint32_t, CBaseViewRow*>& reference) {
        ASSERT_EQ(map.GetCount(), reference.size());
        for (const auto& [rowId, row] : reference) {
            ASSERT_EQ(map.Find(rowId), row) << rowId;
        }
    }

private:
    std::deque<std::unique_ptr<CBaseViewRow>> m_rows;
};

TEST_F(RowIdMapTest, EntersReplacesAndTakesOutRowsByTheirIds) {
    struct Step {
        enum Kind { kSet, kErase } kind;
        uint32_t rowId;
        // Which of the rows made so far the step names; -1 a new one.
        int row;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // Per id looked up afterwards: the row it finds (-1 none).
        std::vector<std::pair<uint32_t, int>> found;
    };
    const std::vector<Case> cases = {
        {"the ids at both ends",
         {{Step::kSet, 0, -1}, {Step::kSet, 0xFFFFFFFF, -1}},
         {{0, 0}, {0xFFFFFFFF, 1}, {1, -1}, {0xFFFFFFFE, -1}}},
        {"a second row of an id takes its place",
         {{Step::kSet, 7, -1}, {Step::kSet, 7, -1}},
         {{7, 1}}},
        {"the replaced row taken out leaves the newer one",
         {{Step::kSet, 7, -1}, {Step::kSet, 7, -1}, {Step::kErase, 7, 0}},
         {{7, 1}}},
        {"a row taken out is gone",
         {{Step::kSet, 7, -1}, {Step::kSet, 8, -1}, {Step::kErase, 7, 0}},
         {{7, -1}, {8, 1}}},
        {"an id without a row takes nothing out",
         {{Step::kSet, 7, -1}, {Step::kErase, 9, 0}},
         {{7, 0}, {9, -1}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CRowIdMap map;
        std::vector<CBaseViewRow*> made;
        for (const Step& step : test.steps) {
            CBaseViewRow* row = step.row < 0 ? made.emplace_back(MakeRow(step.rowId))
                                             : made[static_cast<size_t>(step.row)];
            if (step.kind == Step::kSet) {
                map.Set(step.rowId, row);
            } else {
                map.Erase(step.rowId, row);
            }
        }
        for (const auto& [rowId, row] : test.found) {
            EXPECT_EQ(map.Find(rowId), row < 0 ? nullptr : made[static_cast<size_t>(row)]) << rowId;
        }
    }
}

// Random sets, replacements and removals over a few small ranges of ids, so that runs of
// neighbouring slots form and break, and the map emptied and refilled as a rebuild does. Each
// round spaces the ids of a range differently: neighbours, and ids that all fall on the same
// place of their groups of eight.
TEST_F(RowIdMapTest, AgreesWithAPlainMapOverRandomWork) {
    std::mt19937 random(65);
    const std::vector<uint32_t> bases = {0, 1000, 0xFFFFFF00, 0x80000000};
    const std::vector<uint32_t> spacings = {1, 2, 3, 4, 8, 4096};
    // The map never reads a row: a few hundred stand for every entry.
    std::vector<CBaseViewRow*> rows;
    for (uint32_t index = 0; index < 300; ++index) {
        rows.push_back(MakeRow(index));
    }
    CRowIdMap map;
    std::unordered_map<uint32_t, CBaseViewRow*> reference;
    for (const uint32_t spacing : spacings) {
        for (int step = 0; step < 20'000; ++step) {
            const uint32_t rowId =
                bases[random() % bases.size()] + static_cast<uint32_t>(random() % 300) * spacing;
            if (random() % 3 == 0) {
                const auto held = reference.find(rowId);
                if (held != reference.end()) {
                    map.Erase(rowId, held->second);
                    reference.erase(held);
                }
            } else {
                CBaseViewRow* row = rows[random() % rows.size()];
                map.Set(rowId, row);
                reference[rowId] = row;
            }
            if (step % 1000 == 0) {
                ExpectSame(map, reference);
            }
        }
        ExpectSame(map, reference);
        map.Clear();
        reference.clear();
        ExpectSame(map, reference);
        EXPECT_EQ(map.Find(bases[1]), nullptr);
    }
}

}  // namespace
