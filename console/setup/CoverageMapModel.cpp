/*
 * Turns raw reports into cars with a position and a colour, and collects dots for the chosen car.
 * AddHit checks the position first, fixes the centre once, then updates or adds the car and
 * finally its dots. m_dotCar is an index into m_cars whose value m_cars.size() means that none is
 * chosen, so code that changes the list must preserve that meaning.
 */
#include "console/setup/CoverageMapModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

uint8_t ClampByte(double value) {
    const double whole = std::trunc(value);
    // Clamped before the cast, because converting a double outside the range of uint8_t is
    // undefined.
    return static_cast<uint8_t>(std::clamp(whole, 0.0, 255.0));
}

}  // namespace

CoverageMapModel::CoverageMapModel(Log log) : m_log(std::move(log)) {}

CoverageMapModel::Rgb CoverageMapModel::StrengthColour(int32_t strength) {
    // A strength of -90 gives s = 0 and pure green, -130 gives -100 and {100, 255, 0}, -150 gives
    // -150 and yellow {255, 255, 0}, and -252 gives -405 and red {255, 0, 0}.
    const double s = (static_cast<double>(strength) + 90.0) * 2.5;
    if (s > -150.0) {
        return {ClampByte(-s), 255, 0};
    }
    return {255, ClampByte(255.0 + s + 150.0), 0};
}

std::string CoverageMapModel::ColourText(const Rgb& colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return text;
}

double CoverageMapModel::Degrees(uint32_t count) {
    // The cast restores the sign: a count of 4294967295 becomes -1, which is -0.0000001 degrees.
    return static_cast<double>(static_cast<int32_t>(count)) * kDegreesPerCount;
}

bool CoverageMapModel::AddHit(uint32_t transponder, uint32_t latitude, uint32_t longitude,
                              int32_t strength, const std::string& label) {
    const Position position{Degrees(latitude), Degrees(longitude)};
    if (std::fabs(position.latitude) > 90.0 || std::fabs(position.longitude) > 180.0) {
        if (m_log) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "Coverage report of transponder %u dropped: position %.7f, %.7f is off "
                          "the globe.",
                          transponder, position.latitude, position.longitude);
            m_log(line);
        }
        return false;
    }
    if (!m_hasCentre) {
        m_hasCentre = true;
        m_centre = position;
    }
    const Rgb colour = StrengthColour(strength);
    auto car = std::find_if(m_cars.begin(), m_cars.end(),
                            [transponder](const Car& c) { return c.transponder == transponder; });
    if (car == m_cars.end()) {
        // A new car takes the index that meant "no car" when none was chosen; keep meaning none.
        const bool noneChosen = m_dotCar == m_cars.size();
        m_cars.push_back({transponder, {}, {}, {}});
        car = m_cars.end() - 1;
        // The very first car is the exception: m_dotCar stays 0 and so selects it, and its dots
        // start without a call of ToggleDots.
        if (noneChosen && m_cars.size() > 1) {
            m_dotCar = m_cars.size();
        }
    }
    car->label = label;
    car->position = position;
    car->colour = colour;
    if (m_dotCar < m_cars.size() && m_cars[m_dotCar].transponder == transponder) {
        if (m_dots.size() == kDotCapacity) {
            m_dots.pop_front();
        }
        m_dots.push_back({position, colour});
    }
    return true;
}

// The centre is kept, so the next report does not move it.
void CoverageMapModel::Clear() {
    m_cars.clear();
    m_dots.clear();
    m_dotCar = 0;
}

void CoverageMapModel::ToggleDots() {
    // The extra step in the modulus is the "none" value: with two cars the index runs 0, 1, 2
    // (none), 0.
    m_dotCar = (m_dotCar + 1) % (m_cars.size() + 1);
    m_dots.clear();
}
