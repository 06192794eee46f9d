#include "tests/console/championship/ChampionshipRounds.h"

namespace ChampionshipRounds {

Championship::CRound& AddRound(Championship::CChampionship& championship, int32_t resultCount,
                               const std::vector<Entry>& entries) {
    Championship::CRound& round = *championship.AddRound();
    round.SetName("Round " + std::to_string(round.GetIndex()));
    for (int32_t id = 1; id <= resultCount; ++id) {
        Championship::CRoundResult& result = *round.AddResult();
        result.SetId(id);
        result.SetName("Heat " + std::to_string(id));
        result.SetShortName("H" + std::to_string(id));
    }
    for (const Entry& entry : entries) {
        Championship::CRoundCompetitor& competitor = *round.AddCompetitor();
        competitor.SetNumber(entry.number);
        competitor.SetClass(entry.cls);
        competitor.SetPosition(entry.position);
        competitor.SetFirstName(entry.firstName);
        competitor.SetLastName(entry.lastName);
        competitor.SetDriverRegistration(entry.driverRegistration);
        competitor.SetTieSolver(entry.tieSolver);
        for (const Row& row : entry.rows) {
            Championship::CCompetitorResult& result = *competitor.AddResult();
            result.SetId(row.id);
            result.SetPoints(row.points);
            result.SetPosition(row.position);
            result.SetQualified(row.qualified);
        }
    }
    return round;
}

std::vector<std::string> StandingNumbers(const Championship::CChampionship& championship) {
    std::vector<std::string> numbers;
    for (const auto& standing : championship.GetStandings().Items()) {
        numbers.push_back(standing->GetNumber());
    }
    return numbers;
}

}  // namespace ChampionshipRounds
