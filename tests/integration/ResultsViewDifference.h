#pragma once

#include "tests/integration/ReplayedRace.h"
#include "tests/integration/ViewRows.h"

#include <cstddef>
#include <string>
#include <vector>

class PeerProcess;

// What differs between the rows of a results view (lgView_Results) and the replay's
// classification, competitor by competitor (number, position, laps, total time, best lap), one
// difference a line; empty when they agree.
std::string ResultsViewDifference(const ViewRows& view,
                                  const std::vector<ReplayedRace::Classified>& expected);

// Takes the console's lines of lgView_Results from the line `from` on into the view until it
// holds the classification (true) or the race session's time-out passes (false);
// `difference` says what differed last.
bool AwaitResultsView(PeerProcess& console, size_t from,
                      const std::vector<ReplayedRace::Classified>& expected, ViewRows& view,
                      std::string& difference);
