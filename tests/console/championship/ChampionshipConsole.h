#pragma once

#include "console/championship/ChampionshipList.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <cstddef>
#include <string>

namespace Championship {
class CChampionship;
}

// One console for the championship dialogs' tests: a result-manager client loaded by a scripted
// server, and a championship list attached to it.
struct ChampionshipConsole {
    ChampionshipConsole();

    // A new championship, saved and answered: the list's own object for its record.
    Championship::CChampionship& Add(const std::string& name, const std::string& season = "2026");
    // The championship records sent since the last ClearSent, additions and changes alike: each
    // goes with its own commit.
    size_t Saves() const;
    void ClearSent() { echo.ClearSent(); }

    ResultManagerEcho echo;
    CChampionshipList list;
};

// The championship's document as a save would store it: every field, round, result and
// competitor it keeps.
std::string StoredDocument(const Championship::CChampionship& championship);
