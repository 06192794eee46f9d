#pragma once

#include "console/championship/Championship.h"

#include <cstdint>
#include <string>
#include <vector>

// Rounds for the championship tests, written as data. Every field has a default, so that a
// designated initializer may leave any out.
namespace ChampionshipRounds {

// A competitor's outcome in the round result of that id.
struct Row {
    int32_t id = 1;
    double points = 0.0;
    std::string position{};
    int32_t qualified = 1;
};

struct Entry {
    std::string number{};
    std::string cls{};
    std::string position{};
    std::vector<Row> rows{};
    std::string firstName{};
    std::string lastName{};
    std::string driverRegistration{};
    int32_t tieSolver = 0;
};

// Appends a round with results of ids 1 to resultCount ("Heat 1" ...) and the entries as its
// competitors, in order.
Championship::CRound& AddRound(Championship::CChampionship& championship, int32_t resultCount,
                               const std::vector<Entry>& entries);

// The numbers of the standings in their order.
std::vector<std::string> StandingNumbers(const Championship::CChampionship& championship);

}  // namespace ChampionshipRounds
