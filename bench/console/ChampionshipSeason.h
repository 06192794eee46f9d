#pragma once

namespace Championship {
class CChampionship;
}

// A season for the championship benchmarks: 20 rounds of 300 competitors with 3 results each
// (18,000 results), the best 15 rounds counting. Competitors keep their number and class all
// season; every fifth misses a round now and then. Points fall with the place, so totals tie
// now and then.
void FillSeason(Championship::CChampionship& championship);
