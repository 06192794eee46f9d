/*
 * Feeds position reports to a coverage map model and reads back the cars, the dots, the map centre
 * and the log line it makes of them. Each test builds its own model, so no state passes between
 * tests. Reports enter through AddHit, and the order in which transponders are first heard decides
 * which car leaves dots.
 */
#include "console/setup/CoverageMapModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Rgb = CoverageMapModel::Rgb;

// Goes through int32_t because converting a negative double straight to an unsigned type is
// undefined. -1.5 degrees becomes -15000000 and then 4279967296. Even 180 degrees, 1800000000
// counts, fits in int32_t.
uint32_t Count(double degrees) {
    return static_cast<uint32_t>(static_cast<int32_t>(degrees * 1e7));
}

// Fractions are cut: -149 gives s = -147.5 and red 147. At -150 the other formula takes over and
// red jumps to 255. INT32_MAX is listed because adding 90 to it in 32 bits would overflow.
TEST(CoverageMapModelTest, StrengthBandsGoFromGreenThroughYellowToRed) {
    struct Case {
        int32_t strength;
        Rgb colour;
        const char* text;
    };
    // s = (strength + 90) x 2.5; above -150 red is -s, else green is 255 + s + 150.
    const Case cases[] = {
        {0, {0, 255, 0}, "#00ff00"},         {-90, {0, 255, 0}, "#00ff00"},
        {-100, {25, 255, 0}, "#19ff00"},     {-120, {75, 255, 0}, "#4bff00"},
        {-149, {147, 255, 0}, "#93ff00"},    {-150, {255, 255, 0}, "#ffff00"},
        {-180, {255, 180, 0}, "#ffb400"},    {-191, {255, 152, 0}, "#ff9800"},
        {-200, {255, 130, 0}, "#ff8200"},    {-201, {255, 127, 0}, "#ff7f00"},
        {-250, {255, 5, 0}, "#ff0500"},      {-252, {255, 0, 0}, "#ff0000"},
        {-300, {255, 0, 0}, "#ff0000"},      {INT32_MIN, {255, 0, 0}, "#ff0000"},
        {INT32_MAX, {0, 255, 0}, "#00ff00"},
    };
    for (const Case& c : cases) {
        const Rgb colour = CoverageMapModel::StrengthColour(c.strength);
        EXPECT_EQ(colour, c.colour) << c.strength;
        EXPECT_EQ(CoverageMapModel::ColourText(colour), c.text) << c.strength;
    }
}

TEST(CoverageMapModelTest, PositionsAreSignedAndThoseOffTheGlobeAreDroppedWithALogLine) {
    struct Case {
        uint32_t latitude;
        uint32_t longitude;
        bool kept;
        double latitudeDegrees;
        double longitudeDegrees;
    };
    // The limits themselves are kept, and one count (1e-7 degree) beyond them is dropped. The last
    // two rows are the extreme signed values, about 214.7 and -214.7 degrees.
    const Case cases[] = {
        {Count(52.0123456), Count(4.9876543), true, 52.0123456, 4.9876543},
        {Count(-33.8567844), Count(-151.2152967), true, -33.8567844, -151.2152967},
        {Count(90.0), Count(180.0), true, 90.0, 180.0},
        {Count(-90.0), Count(-180.0), true, -90.0, -180.0},
        {Count(90.0) + 1, 0, false, 0, 0},
        {0, Count(-180.0) - 1, false, 0, 0},
        {0x7FFFFFFF, 0, false, 0, 0},
        {0, 0x80000000, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        // The log is declared before the model, so it outlives the callback that refers to it.
        CoverageMapModel model([&log](const std::string& line) { log.push_back(line); });
        EXPECT_EQ(model.AddHit(7, c.latitude, c.longitude, -100, "7"), c.kept);
        if (c.kept) {
            ASSERT_EQ(model.GetCars().size(), 1u);
            // The tolerance is a hundredth of one count, so a position off by a single count
            // fails.
            EXPECT_NEAR(model.GetCars()[0].position.latitude, c.latitudeDegrees, 1e-9);
            EXPECT_NEAR(model.GetCars()[0].position.longitude, c.longitudeDegrees, 1e-9);
            EXPECT_TRUE(log.empty());
        } else {
            // A dropped report must not create a car, a dot or a centre.
            EXPECT_TRUE(model.GetCars().empty());
            EXPECT_TRUE(model.GetDots().empty());
            EXPECT_FALSE(model.HasCentre());
            ASSERT_EQ(log.size(), 1u);
            EXPECT_NE(log[0].find("transponder 7 dropped"), std::string::npos) << log[0];
        }
    }
}

TEST(CoverageMapModelTest, TheDotsKeepExactlyTheLastThousandReports) {
    CoverageMapModel model;
    for (int i = 0; i < 1001; ++i) {
        // The latitude grows by 1e-5 per report, which tells the dots apart afterwards.
        ASSERT_TRUE(model.AddHit(5, Count(10.0 + i * 1e-5), Count(20.0), -100 - i % 50, "5"));
    }
    ASSERT_EQ(model.GetDots().size(), CoverageMapModel::kDotCapacity);
    // Reports 0 to 1000 went in, so report 0 was pushed out and report 1 is now the oldest.
    EXPECT_NEAR(model.GetDots().front().position.latitude, 10.0 + 1e-5, 1e-9);
    EXPECT_NEAR(model.GetDots().back().position.latitude, 10.0 + 1000e-5, 1e-9);
    EXPECT_EQ(model.GetDots().back().colour, CoverageMapModel::StrengthColour(-100 - 1000 % 50));
    // The map centred on the first report and stays there.
    EXPECT_NEAR(model.GetCentre().latitude, 10.0, 1e-9);
    EXPECT_EQ(model.GetCars().size(), 1u);
}

// The dot car is a place in the list of cars, not a transponder number, and a value equal to the
// number of cars means none. With two cars the toggles go 0, 1, 2; a third car moves "none" to 3,
// and the next toggle wraps to 0.
TEST(CoverageMapModelTest, OnlyTheChosenCarLeavesDotsAndTogglingWalksThroughNone) {
    CoverageMapModel model;
    model.AddHit(1, Count(1), Count(1), -100, "A");
    model.AddHit(2, Count(2), Count(2), -100, "B");
    model.AddHit(1, Count(3), Count(3), -100, "A");
    EXPECT_EQ(model.GetDots().size(), 2u);
    // Toggling also wipes the dots already drawn, so dots of two cars never mix.
    model.ToggleDots();
    EXPECT_TRUE(model.GetDots().empty());
    model.AddHit(1, Count(4), Count(4), -100, "A");
    model.AddHit(2, Count(5), Count(5), -100, "B");
    ASSERT_EQ(model.GetDots().size(), 1u);
    EXPECT_NEAR(model.GetDots()[0].position.latitude, 5.0, 1e-9);
    model.ToggleDots();
    EXPECT_EQ(model.GetDotCar(), 2u);
    model.AddHit(1, Count(6), Count(6), -100, "A");
    model.AddHit(2, Count(7), Count(7), -100, "B");
    // A car first heard while none leaves dots does not start leaving them.
    model.AddHit(3, Count(8), Count(8), -100, "C");
    EXPECT_TRUE(model.GetDots().empty());
    EXPECT_EQ(model.GetDotCar(), 3u);
    model.ToggleDots();
    EXPECT_EQ(model.GetDotCar(), 0u);
    model.Clear();
    EXPECT_TRUE(model.GetCars().empty());
    EXPECT_TRUE(model.GetDots().empty());
    // After Clear the first car heard leaves dots again without a toggle.
    model.AddHit(9, Count(1), Count(1), -100, "Z");
    EXPECT_EQ(model.GetDots().size(), 1u);
}

TEST(CoverageMapModelTest, ALabelIsKeptAsItCameQuotesAndColonsIncluded) {
    CoverageMapModel model;
    // Both kinds of quote, colons and script punctuation are in the label, so any escaping or
    // splitting inside the model would show.
    const std::string label = "Car 'A': \"1\", 2:3');alert(1);//";
    ASSERT_TRUE(model.AddHit(11, Count(-1.5), Count(2.25), -150, label));
    ASSERT_EQ(model.GetCars().size(), 1u);
    EXPECT_EQ(model.GetCars()[0].label, label);
    // The same transponder again updates its car in place, label included.
    model.AddHit(11, Count(-1.5), Count(2.25), -150, "renamed");
    ASSERT_EQ(model.GetCars().size(), 1u);
    EXPECT_EQ(model.GetCars()[0].label, "renamed");
}

}  // namespace
