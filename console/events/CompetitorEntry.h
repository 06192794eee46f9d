#pragma once

#include "console/events/DriverIdRows.h"

#include <array>
#include <string>

// What the competitor editor's fields hold, as typed: the rules validate and store it without
// reaching into the window.
struct CompetitorEntry {
    // The field a refusal puts the focus on.
    enum class Field {
        kNone,
        kNumber,
        kCarRegistration,
        kDriverRegistration,
        kTransponder1,
        kTransponder2,
        kTransponder3,
    };

    std::string number;
    std::string className;
    std::string carRegistration;
    std::string driverRegistration;
    std::string firstName;
    std::string lastName;
    std::string label;
    std::string points;  // as typed; empty reads 0
    std::array<std::string, 3> transponders;
    int mainIndex = 0;  // the checked "Main" radio: 0, 1 or 2
    bool autoCarRegistration = false;
    bool autoDriverRegistration = false;
    std::array<std::string, 8> additional;
    DriverIdRows drivers;  // the team's drivers (team mode)
};
