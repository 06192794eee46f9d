#pragma once

namespace Championship {
class CChampionship;
}

// A season for the championship benchmarks: 20 rounds (or as many as asked) of 300 competitors
// with 3 results each (18,000 results in 20 rounds), the best 15 rounds counting. Competitors keep their number and class all
// season; every fifth misses a round now and then. Points fall with the place, so totals tie
// now and then.
void FillSeason(Championship::CChampionship& championship, int rounds = 20);
