/*
 * Builds the text of a race case from the options: track, competitors, then passings. Crossing is
 * a pure formula on m_first, so the constructor sets m_first before computing any passing, and
 * tests can ask it later for the same instants.
 */
#include "tests/integration/console/TimingRace.h"

#include "tests/integration/LiveRace.h"

#include <algorithm>
#include <iterator>

TimingRace::TimingRace(const Options& options) : m_cars(options.knownCars + options.unknownCars) {
    m_case.Track(R"({"timelines": [{"id": 257, "name": "Finish", "flags": ["lapCounter"]}]})")
        .Run(options.run)
        .Settings(options.settings);
    static const char* const kNames[] = {"Berg",  "Cole", "Dorn",  "Eck",  "Falk", "Gray",
                                         "Hahn",  "Iver", "Jager", "Kohl", "Lenz", "Mohr",
                                         "Nagel", "Ott",  "Pohl",  "Quast"};
    // Cars past the named competitors, up to m_cars, still cross the line below but get no
    // competitor entry.
    for (size_t car = 0; car < std::min(options.knownCars, std::size(kNames)); ++car) {
        m_case.Competitor(static_cast<uint32_t>(car + 1), Number(car), Transponder(car),
                          car < options.classes.size() ? options.classes[car] : "", "Alex",
                          kNames[car], "R" + Number(car));
    }
    m_first = 2 * LiveRace::Lead();
    // The case takes its passings in the order they arrive.
    std::vector<std::pair<double, uint32_t>> passings;
    for (size_t car = 0; car < m_cars; ++car) {
        // Lap 0 is the first crossing, so a car passes laps + 1 times.
        for (int lap = 0; lap <= options.laps; ++lap) {
            passings.emplace_back(Crossing(car, lap), Transponder(car));
        }
    }
    for (const auto& [car, after] : options.extra) {
        passings.emplace_back(Crossing(car, after.first) + after.second, Transponder(car));
    }
    // Pairs sort by time, then by transponder on a tie.
    std::sort(passings.begin(), passings.end());
    for (const auto& [at, transponder] : passings) {
        m_case.Passing(at, transponder, kFinishLine);
        m_end = std::max(m_end, at);
    }
}

double TimingRace::Crossing(size_t car, int lap) const {
    double at = m_first + 0.15 * static_cast<double>(car);
    for (int done = 1; done <= lap; ++done) {
        // The remainder adds 0 to 1.2 s, varying by lap: car 1 on lap 1 has (3 + 5) % 7 = 1, so
        // 5.45 s.
        at += 5.0 + 0.25 * static_cast<double>(car) +
              0.2 * static_cast<double>((car * 3 + static_cast<size_t>(done) * 5) % 7);
    }
    return at;
}
