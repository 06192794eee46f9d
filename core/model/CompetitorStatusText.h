#pragma once

#include <cstdint>
#include <string>

// The texts and the marker code of a competitor's status (CBaseCompetitor::GetStatus), in the
// selected language. The short form names only the statuses that take a competitor out of the
// ranking (garage, did not finish, disqualified, did not start); the long form names the active,
// provisional and past-champion statuses too.
std::string CompetitorStatusText(uint8_t status, bool shortForm);

// The marker code that result lists show for the status: 9 did not finish, 10 disqualified, 8 did
// not start, 13 garage, 0 for the others.
uint8_t CompetitorStatusMarker(uint8_t status);
