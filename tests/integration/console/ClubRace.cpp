#include "tests/integration/console/ClubRace.h"

#include "tests/integration/LiveRace.h"

#include <algorithm>
#include <array>

namespace {

// The car whose three passings arrive late, and the laps they close.
constexpr size_t kLateCar = 3;
constexpr std::array<int, 3> kLateLaps = {3, 6, 9};
// Late enough for each of them to arrive after a later crossing of another car.
constexpr double kLateBy = 2.0;
// The car that retires halfway.
constexpr size_t kRetiringCar = ClubRace::kCars - 1;

}  // namespace

ClubRace::ClubRace(int laps) {
    const double lead = LiveRace::Lead();
    m_case
        .Track(
            R"({"timelines": [{"id": 257, "name": "Finish \"Main\"", "shortName": "FM", "flags": ["lapCounter"]}]})")
        .Run(R"({"flags": ["startOnFlag"]})")
        // A server in use has its transponder usage: on a server without one the first
        // administration console writes it, and the server makes every client load its data
        // again.
        .Settings(R"({"transponderusage": 0})");
    for (size_t car = 0; car < kCars; ++car) {
        m_case.Competitor(static_cast<uint32_t>(car + 1), Number(car), Transponder(car),
                          ClassOf(car), FirstName(car), LastName(car));
        // The field crosses the line just after the green flag, one car after the other; each
        // car keeps a pace of its own with laps a little slower or faster from lap to lap.
        double at = lead + 0.4 + 0.15 * static_cast<double>(car);
        const int carLaps = car == kRetiringCar ? laps / 2 : laps;
        for (int lap = 0; lap <= carLaps; ++lap) {
            if (lap > 0) {
                at += 5.0 + 0.2 * static_cast<double>(car) +
                      0.2 * static_cast<double>((car * 3 + static_cast<size_t>(lap) * 5) % 7);
            }
            const bool late = car == kLateCar &&
                              std::find(kLateLaps.begin(), kLateLaps.end(), lap) != kLateLaps.end();
            m_case.Passing(at, Transponder(car), kFinishLine, late ? kLateBy : 0);
            if (late) {
                m_late.push_back({Transponder(car), at, at + kLateBy});
            }
            ++m_passings;
            m_end = std::max(m_end, late ? at + kLateBy : at);
        }
    }
}

size_t ClubRace::RetiringCar() {
    return kRetiringCar;
}

std::string ClubRace::Number(size_t car) {
    return std::to_string(31 + car);
}

std::string ClubRace::ClassOf(size_t car) {
    return car % 2 == 0 ? "Senior" : "Junior";
}

uint32_t ClubRace::Transponder(size_t car) {
    return 9101 + static_cast<uint32_t>(car);
}

std::string ClubRace::FirstName(size_t car) {
    static const std::array<const char*, kCars> names = {
        "Anna", "Ben", "Clara", kQuotedFirstName, "Eva", "Finn", "Greta", "Hugo", "Ida", "Jonas"};
    return names[car];
}

std::string ClubRace::LastName(size_t car) {
    static const std::array<const char*, kCars> names = {"Berg",  "Frost", "Lind", kQuotedLastName,
                                                         "Stone", "Wolf",  "Holm", "Brandt",
                                                         "Kranz", "Vogel"};
    return names[car];
}
