#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// The rules of the coverage map apart from its window: where the appliance link heard each
// transponder, with the received signal strength as a colour, and the dots one chosen
// transponder leaves behind, the last 1000 of them. The positions come from outside (the
// appliance link through the server), so a position off the globe is dropped with a log line
// instead of being drawn. Qt-free; user interface thread.
class CoverageMapModel {
public:
    static constexpr size_t kDotCapacity = 1000;
    // Degrees per count of the reported coordinates.
    static constexpr double kDegreesPerCount = 1e-7;

    struct Rgb {
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
        bool operator==(const Rgb&) const = default;
    };
    struct Position {
        double latitude = 0;   // degrees, north positive
        double longitude = 0;  // degrees, east positive
        bool operator==(const Position&) const = default;
    };
    // A transponder's last report.
    struct Car {
        uint32_t transponder = 0;
        std::string label;
        Position position;
        Rgb colour;
    };
    // A report of the chosen transponder, drawn as a dot.
    struct Dot {
        Position position;
        Rgb colour;
    };
    using Log = std::function<void(const std::string& line)>;

    explicit CoverageMapModel(Log log = {});

    // The colour of a signal strength: strong green, through yellow, to red for the weakest.
    static Rgb StrengthColour(int32_t strength);
    // "#rrggbb" in lower case.
    static std::string ColourText(const Rgb& colour);
    // The degrees of a reported count, which is signed.
    static double Degrees(uint32_t count);

    // A report; false when the position is off the globe and the report was dropped.
    bool AddHit(uint32_t transponder, uint32_t latitude, uint32_t longitude, int32_t strength,
                const std::string& label);
    // "Clear data": forgets every car and dot.
    void Clear();
    // "Toggle strength": the next car leaves the dots, after the last none does; the dots go.
    void ToggleDots();

    const std::vector<Car>& GetCars() const { return m_cars; }
    const std::deque<Dot>& GetDots() const { return m_dots; }
    // The index of the car that leaves dots; equal to the number of cars when none does.
    size_t GetDotCar() const { return m_dotCar; }
    // Whether a report was taken yet; the map centres on the first one.
    bool HasCentre() const { return m_hasCentre; }
    const Position& GetCentre() const { return m_centre; }

private:
    Log m_log;
    std::vector<Car> m_cars;
    std::deque<Dot> m_dots;
    size_t m_dotCar = 0;
    bool m_hasCentre = false;
    Position m_centre;
};
