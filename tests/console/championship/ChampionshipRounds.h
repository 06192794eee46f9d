#pragma once

#include "console/championship/Championship.h"

#include <cstdint>
#include <memory>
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

// An entry of "Driver <number>" with its place in the round and its outcomes.
Entry Driver(const std::string& number, const std::string& place, std::vector<Row> rows);

// Three rounds of two results dated 2026-04-01, -05-01 and -06-01, of which the best two count.
// Drivers "1" and "2" tie on 38 points with as many firsts, seconds and thirds, which most
// results won does not settle; "3" missed round 3. "1" drops round 2, where it was third (third
// and fifth in its results); "2" drops round 3, where it was fourth (third, and did not finish
// the second result).
void AddThreeRounds(Championship::CChampionship& championship);

// A championship to publish: the name, season 2026, the id "id-" and the name's first letter,
// and three rounds.
std::unique_ptr<Championship::CChampionship> MakePublishable(const std::string& name);

// The numbers of the standings in their order.
std::vector<std::string> StandingNumbers(const Championship::CChampionship& championship);

}  // namespace ChampionshipRounds
