#pragma once

#include "tests/integration/RaceSession.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The race the timing tests play: cars on one finish line, each lap between 5 and 8 s. The first
// six are the run's competitors (#21-#26); the others carry transponders no competitor of the
// run holds. The cars first cross the line well after the console is up, so that the operator
// starts the run before them.
class TimingRace {
public:
    static constexpr size_t kKnownCars = 6;
    static constexpr uint32_t kFinishLine = 257;

    struct Options {
        int laps = 6;
        // The run's competitors, #21 on (at most 16; the announcer's pages want more than six).
        size_t knownCars = kKnownCars;
        // Cars with transponders no competitor of the run holds, behind the competitors.
        size_t unknownCars = 4;
        // The case's "run" and "settings" objects.
        std::string run = R"({"flags": ["startOnFlag"]})";
        std::string settings = R"({"transponderusage": 0})";
        // The class of each of the six competitors (none when empty).
        std::vector<std::string> classes;
        // More crossings: (car, seconds after its crossing that ends the lap).
        std::vector<std::pair<size_t, std::pair<int, double>>> extra;
    };

    explicit TimingRace(int laps) : TimingRace(WithLaps(laps)) {}
    explicit TimingRace(const Options& options);

    const RaceCaseText& Case() const { return m_case; }
    size_t Cars() const { return m_cars; }
    // The first crossing of the line, and the last, in seconds of the case's clock.
    double First() const { return m_first; }
    double End() const { return m_end; }
    // When the car crosses the line ending the lap (0: its first crossing).
    double Crossing(size_t car, int lap) const;
    static std::string Number(size_t car) { return std::to_string(21 + car); }
    static uint32_t Transponder(size_t car) { return 8001 + static_cast<uint32_t>(car); }

private:
    static Options WithLaps(int laps) {
        Options options;
        options.laps = laps;
        return options;
    }

    RaceCaseText m_case{"timing"};
    size_t m_cars = 0;
    double m_first = 0;
    double m_end = 0;
};
