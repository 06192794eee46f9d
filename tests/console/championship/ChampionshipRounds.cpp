/*
 * Builds championships for tests from plain data, so that a test can state its rounds as a table.
 * MakePublishable creates a championship and hands it to AddThreeRounds, which describes its
 * competitors through Driver and lets AddRound turn them into objects. StandingNumbers reads the
 * computed order back as plain strings that a test can compare.
 */
#include "tests/console/championship/ChampionshipRounds.h"

#include <utility>

namespace ChampionshipRounds {

Championship::CRound& AddRound(Championship::CChampionship& championship, int32_t resultCount,
                               const std::vector<Entry>& entries) {
    Championship::CRound& round = *championship.AddRound();
    round.SetName("Round " + std::to_string(round.GetIndex()));
    // The ids start at 1 because the rows refer to results by id, not by index. A row's id is not
    // checked against resultCount here.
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

Entry Driver(const std::string& number, const std::string& place, std::vector<Row> rows) {
    // The class, the registration and the tie solver keep their defaults.
    return {.number = number,
            .position = place,
            .rows = std::move(rows),
            .firstName = "Driver",
            .lastName = number};
}

void AddThreeRounds(Championship::CChampionship& championship) {
    championship.SetValidMethod(Championship::kValidEvents);
    // Driver 1 scores 18, 12 and 20 and keeps 18 + 20 = 38; driver 2 scores 18, 20 and 2 and keeps
    // the same 38.
    championship.SetValidCount(2);
    AddRound(championship, 2,
             {Driver("1", "1", {{1, 10, "1"}, {2, 8, "2"}}),
              Driver("2", "2", {{1, 8, "2"}, {2, 10, "1"}}),
              Driver("3", "3", {{1, 6, "3"}, {2, 6, "3"}})});
    AddRound(championship, 2,
             {Driver("1", "3", {{1, 6, "3"}, {2, 6, "5"}}),
              Driver("2", "1", {{1, 10, "1"}, {2, 10, "1"}}),
              Driver("3", "2", {{1, 8, "2"}, {2, 8, "2"}})});
    AddRound(championship, 2,
             {Driver("1", "1", {{1, 10, "1"}, {2, 10, "1"}}),
              Driver("2", "4", {{1, 2, "3"}, {2, 0, "DNF"}})});
    // Dates go to indexes 0 to 2, so the championship should arrive without rounds. Months 4 to 6
    // fit the single digit after the fixed "0".
    for (size_t i = 0; i < 3; ++i) {
        championship.GetRound(i)->SetDate("2026-0" + std::to_string(i + 4) + "-01");
    }
}

std::vector<std::string> StandingNumbers(const Championship::CChampionship& championship) {
    std::vector<std::string> numbers;
    for (const auto& standing : championship.GetStandings().Items()) {
        numbers.push_back(standing->GetNumber());
    }
    return numbers;
}

std::unique_ptr<Championship::CChampionship> MakePublishable(const std::string& name) {
    auto championship = std::make_unique<Championship::CChampionship>(1, 1);
    championship->SetName(name);
    championship->SetSeason("2026");
    // Names with the same first letter get the same id, so a test that needs distinct ids must
    // vary it.
    championship->SetId("id-" + name.substr(0, 1));
    AddThreeRounds(*championship);
    return championship;
}

}  // namespace ChampionshipRounds
