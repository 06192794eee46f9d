#pragma once

#include "tests/integration/RaceSession.h"

#include <cstddef>
#include <string>
#include <vector>

// The race of the console's end-to-end tests: eight cars on one finish line, started on the
// green flag given at the lead, each lap between 5 and 8 s, every car doing the same number of
// laps; the operator adds two manual passings, a third and two thirds into the race. Times are
// seconds of the case's clock.
class ConsoleRace {
public:
    static constexpr uint32_t kFinishLine = 257;
    static constexpr size_t kCars = 8;

    explicit ConsoleRace(int laps);

    const RaceCaseText& Case() const { return m_case; }
    // The cars' crossings of the finish line.
    size_t Passings() const { return m_passings; }
    // The last crossing.
    double End() const { return m_end; }
    // The instants of the operator's manual passings.
    const std::vector<double>& ManualPassings() const { return m_manual; }
    // The rows of the run's lap view at the end: the crossings, the green flag and the manual
    // passings.
    size_t Rows() const { return m_passings + 1 + m_manual.size(); }
    // The competitor number of a car (0 to 7).
    static std::string Number(size_t car);

private:
    RaceCaseText m_case{"console"};
    size_t m_passings = 0;
    double m_end = 0;
    std::vector<double> m_manual;
};
