#pragma once

#include "tests/integration/ReplayedRace.h"
#include "tests/integration/ViewRows.h"

#include <string>
#include <vector>

// What differs between the rows of a results view (lgView_Results) and the replay's
// classification, competitor by competitor (number, position, laps, total time, best lap), one
// difference a line; empty when they agree.
std::string ResultsViewDifference(const ViewRows& view,
                                  const std::vector<ReplayedRace::Classified>& expected);
