/*
 * Compares the rows of a results view with the expected classification by rendering both sides of
 * each competitor as text of the same shape and comparing the strings. Rows and competitors are
 * paired by competitor number, and the ids of paired rows are collected so that a second pass can
 * report rows that no expected competitor claimed. The waiting function reruns this comparison for
 * each console line the view takes in, until the result is empty.
 */
#include "tests/integration/ResultsViewDifference.h"

#include "tests/integration/PeerProcess.h"
#include "tests/integration/RaceSession.h"

#include <cstdint>
#include <set>

namespace {

// A time cell's value that holds no time.
const std::string kNoTime = std::to_string(INT64_MAX);
// The position of an unplaced row.
constexpr uint32_t kUnplaced = 0xFFFF;

std::string Time(const std::optional<int64_t>& time) {
    return time ? std::to_string(*time) : kNoTime;
}

}  // namespace

// Every mismatch is gathered rather than only the first, so one failure text shows the whole
// table.
std::string ResultsViewDifference(const ViewRows& view,
                                  const std::vector<ReplayedRace::Classified>& expected) {
    std::string difference;
    std::set<int32_t> matched;
    for (const ReplayedRace::Classified& want : expected) {
        const ViewRows::Row* found = nullptr;
        for (const auto& [id, row] : view.Rows()) {
            if (ViewRows::Value(row, "lgHeader_No") == want.number) {
                found = &row;
                matched.insert(id);
            }
        }
        if (found == nullptr) {
            difference += "\n  competitor " + want.number + ": no row";
            continue;
        }
        // 131075 (0x00020003), for example, has class key 2 and position 3. An empty cell reads as
        // 0, which differs from the 65535 of an unplaced competitor.
        const std::string packed = ViewRows::Value(*found, "lgHeader_Pos");
        // The view packs the class key into the position's high half.
        const uint32_t position =
            packed.empty() ? 0 : static_cast<uint32_t>(std::stoul(packed)) & 0xFFFF;
        const std::string arrived = "position " + std::to_string(position) + ", laps " +
                                    ViewRows::Value(*found, "lgHeader_Laps") + ", total " +
                                    ViewRows::Value(*found, "lgHeader_TotalTm") + ", best " +
                                    ViewRows::Value(*found, "lgHeader_BestTm");
        const std::string wanted = "position " + std::to_string(want.position.value_or(kUnplaced)) +
                                   ", laps " + std::to_string(want.laps) + ", total " +
                                   Time(want.totalTime) + ", best " + Time(want.bestLap);
        if (arrived != wanted) {
            difference += "\n  competitor " + want.number + ": expected " + wanted +
                          "; the view holds " + arrived;
        }
    }
    for (const auto& [id, row] : view.Rows()) {
        if (matched.count(id) == 0) {
            difference += "\n  a row of no classified competitor: row " + std::to_string(id) +
                          " number " + ViewRows::Value(row, "lgHeader_No");
        }
    }
    return difference;
}

bool AwaitResultsView(PeerProcess& console, size_t from,
                      const std::vector<ReplayedRace::Classified>& expected, ViewRows& view,
                      std::string& difference) {
    // Lines the view does not take leave `difference` as it was, so after a time-out it describes
    // the last line that changed the view.
    return console
        .Expect(
            [&](const std::vector<std::string>& words) {
                if (!view.Take(words)) {
                    return false;
                }
                difference = ResultsViewDifference(view, expected);
                return difference.empty();
            },
            from, RaceSession::Wait())
        .has_value();
}
