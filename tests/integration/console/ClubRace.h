#pragma once

#include "tests/integration/RaceSession.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A club race of the console's end-to-end tests: ten cars in two classes (Senior for the odd
// cars, Junior for the even ones) on one finish line, started on the green flag given at the
// lead, each lap between 5 and 8 s, every car but one doing the same number of laps; the last car
// retires after half of them. One driver's name
// holds both quotes (Tom "Tiger" O'Neil), and so does the finish line's name, for the files and
// pages that must escape them. Three
// passings of one car reach the server two seconds late, each after a crossing of another car
// that happened later, so that they come out of sequence. Times are seconds of the case's clock.
class ClubRace {
public:
    static constexpr uint32_t kFinishLine = 257;
    static constexpr size_t kCars = 10;
    static constexpr const char* kQuotedFirstName = "Tom \"Tiger\"";
    static constexpr const char* kQuotedLastName = "O'Neil";
    static constexpr const char* kFinishName = "Finish \"Main\"";

    // A crossing reported late: its transponder, when it happened and when it arrived.
    struct LatePassing {
        uint32_t transponder;
        double at;
        double arrival;
    };

    explicit ClubRace(int laps);

    const RaceCaseText& Case() const { return m_case; }
    // The cars' crossings of the finish line.
    size_t Passings() const { return m_passings; }
    // The last crossing, and the last arrival at the server.
    double End() const { return m_end; }
    double LastArrival() const { return m_case.LastArrival(); }
    const std::vector<LatePassing>& LatePassings() const { return m_late; }
    // The car (0 to 9) that retires after half the laps.
    static size_t RetiringCar();
    // A car's (0 to 9) competitor number, class, transponder and names.
    static std::string Number(size_t car);
    static std::string ClassOf(size_t car);
    static uint32_t Transponder(size_t car);
    static std::string FirstName(size_t car);
    static std::string LastName(size_t car);

private:
    RaceCaseText m_case{"club"};
    size_t m_passings = 0;
    double m_end = 0;
    std::vector<LatePassing> m_late;
};
