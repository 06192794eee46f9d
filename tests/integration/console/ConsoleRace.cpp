#include "tests/integration/console/ConsoleRace.h"

#include "tests/integration/LiveRace.h"

#include <algorithm>

ConsoleRace::ConsoleRace(int laps) {
    const double lead = LiveRace::Lead();
    m_case.Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]}]})")
        .Run(R"({"flags": ["startOnFlag"]})")
        // A server in use has its transponder usage: on a server without one the first
        // administration console writes it, and the server makes every client load its data
        // again.
        .Settings(R"({"transponderusage": 0})");
    for (size_t car = 0; car < kCars; ++car) {
        const uint32_t transponder = 8001 + static_cast<uint32_t>(car);
        m_case.Competitor(static_cast<uint32_t>(car + 1), Number(car), transponder);
        // The field crosses the line just after the green flag, one car after the other; each
        // car keeps a pace of its own with laps a little slower or faster from lap to lap.
        double at = lead + 0.4 + 0.15 * static_cast<double>(car);
        for (int lap = 0; lap <= laps; ++lap) {
            if (lap > 0) {
                at += 5.0 + 0.25 * static_cast<double>(car) +
                      0.2 * static_cast<double>((car * 3 + static_cast<size_t>(lap) * 5) % 7);
            }
            m_case.Passing(at, transponder, kFinishLine);
            ++m_passings;
            m_end = std::max(m_end, at);
        }
    }
    const double race = m_end - lead;
    m_manual = {lead + race / 3 + 0.013, lead + 2 * race / 3 + 0.027};
}

std::string ConsoleRace::Number(size_t car) {
    return std::to_string(21 + car);
}
