#pragma once

#include "server/replay/RaceCase.h"

#include <filesystem>
#include <string>

// Reads race case files. A case that breaks the format is refused whole, with the JSON place of
// the first fault ("passings[12].time: not a time of day"); nothing of it is kept.
class CRaceCaseReader {
public:
    // Larger texts are no race case; refusing them keeps a wrong path from filling memory.
    static constexpr size_t kMaxCaseBytes = 256u * 1024 * 1024;

    // The case, or false with the fault in `error`.
    static bool Read(const std::string& text, RaceCase& raceCase, std::string& error);
    static bool ReadFile(const std::filesystem::path& path, RaceCase& raceCase,
                         std::string& error);
};
