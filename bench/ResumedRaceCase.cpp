/*
 * Builds a minimal race case, one lap-counting timeline and an empty run, and writes its JSON to a
 * file whose path it returns.
 */
#include "bench/ResumedRaceCase.h"

#include "tests/integration/RaceSession.h"

#include <fstream>

std::string WriteResumedRaceCase(const std::filesystem::path& folder, const std::string& name,
                                 const std::string& fileName) {
    RaceCaseText race(name);
    race.Track(R"({"timelines": [{"id": 1, "name": "Finish", "flags": ["lapCounter"]}]})")
        .Run("{}");
    const std::filesystem::path file = folder / fileName;
    std::ofstream(file) << race.Json() << "\n";
    return file.string();
}
