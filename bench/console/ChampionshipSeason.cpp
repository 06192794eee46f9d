/*
 * Builds a made-up season by plain arithmetic on the round and competitor indexes, so the same
 * number of rounds gives the same season on each call. It adds rounds, results and competitors to
 * the caller's championship and calculates nothing itself.
 */
#include "bench/console/ChampionshipSeason.h"

#include "console/championship/Championship.h"

#include <cstdint>
#include <string>

namespace {

constexpr int32_t kCompetitors = 300;
constexpr int32_t kResults = 3;

}  // namespace

void FillSeason(Championship::CChampionship& championship, int rounds) {
    championship.SetValidMethod(Championship::kValidEvents);
    championship.SetValidCount(15);
    for (int32_t r = 0; r < rounds; ++r) {
        Championship::CRound& round = *championship.AddRound();
        round.SetName("Round " + std::to_string(r + 1));
        for (int32_t id = 1; id <= kResults; ++id) {
            Championship::CRoundResult& result = *round.AddResult();
            result.SetId(id);
            result.SetName("Race " + std::to_string(id));
        }
        for (int32_t c = 0; c < kCompetitors; ++c) {
            // Competitor c = 7, for example, misses rounds r = 3, 8, 13 and 18.
            if ((c + r) % 5 == 0 && c % 7 == 0) {
                continue;
            }
            // Since 7 and 300 share no factor, no two competitors of a round get the same place: c
            // = 1 in round 0 takes place 8 and so 13 points for each result.
            const int32_t place = (c * 7 + r * 13) % kCompetitors + 1;
            Championship::CRoundCompetitor& competitor = *round.AddCompetitor();
            competitor.SetNumber(std::to_string(c + 1));
            competitor.SetClass(c % 3 == 0 ? "Pro" : "Club");
            competitor.SetFirstName("Driver");
            competitor.SetLastName(std::to_string(c + 1));
            competitor.SetPosition(std::to_string(place));
            for (int32_t id = 1; id <= kResults; ++id) {
                Championship::CCompetitorResult& row = *competitor.AddResult();
                row.SetId(id);
                row.SetPoints(place <= 20 ? 21 - place : 0.5);
                row.SetPosition(std::to_string((place + id) % kCompetitors + 1));
            }
        }
    }
}
