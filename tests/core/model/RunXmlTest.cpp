// The run's XML attribute form, as run definitions hold it.
#include "core/model/BaseRun.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/XmlDocument.h"
#include "tests/core/model/RecordXml.h"
#include "tests/fakes/ManualClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int64_t kHourUs = 3'600'000'000;

// A fixed time zone two hours east of universal time for the test's life, with the process
// clock's bias to match.
class EastZone {
public:
    // Two hours east appear with a minus in both places: POSIX TZ counts hours west of universal
    // time, and the clock's bias is taken in the same direction.
    EastZone() : m_clock(0, -2 * kHourUs) {
        // Copied into a string because setenv may change the memory getenv pointed to.
        if (const char* tz = std::getenv("TZ")) {
            m_previous = tz;
        }
        setenv("TZ", "UTC-2", 1);
        // The C library picks up the changed TZ here; without it local-time calls may go on using
        // the old zone.
        tzset();
    }
    ~EastZone() {
        // An unset TZ is put back by removing it, since an empty value isn't the same as none.
        if (m_previous) {
            setenv("TZ", m_previous->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    CManualClock m_clock;
    std::optional<std::string> m_previous;
};

std::string Written(CBaseRun& run) {
    return WrittenXml(run, "run");
}

void Read(CBaseRun& run, const std::string& attributes) {
    ReadXml(run, "run", attributes);
}

std::map<std::string, std::string> Stored(CBaseRun& run) {
    CParameters params;
    run.Exchange(params, false, -1);
    std::map<std::string, std::string> values;
    for (std::string key = params.GetFirstKey(); !key.empty(); key = params.GetNextKey()) {
        values[key] = params.GetStringValue(key);
    }
    return values;
}

// Minimum lap time, finish time and finish laps are unset and left out; the short name and
// qualification value are written though empty. A date of 0 is midnight of 1970-01-01 universal
// time, so 2:00:00 in the test zone.
TEST(RunXml, TheDefaultRecordWritesNoUnsetValues) {
    EastZone zone;
    CBaseRun run;
    EXPECT_EQ(Written(run),
              "<run name=\"New Run\" shortname=\"\" date=\"1970-01-01\" time=\"2:00:00\" "
              "type=\"practice\" startmethod=\"flag\" stopclockduringred=\"yes\" "
              "deletepassingsduringred=\"no\" copygroupcompetitor=\"no\" countfirst=\"none\" "
              "autofinishmethod=\"none\" qualificationtype=\"none\" qualificationvalue=\"\"/>");
}

CBaseRun& FillRun(CBaseRun& run) {
    run.SetRunName("Final A");
    run.SetShortName("FA");
    run.SetDateTime(1700000000);  // 2023-11-14 22:13:20 universal time
    run.SetType(CBaseRun::kTypeRace);
    run.SetFlags(CBaseRun::kFlagRecord | CBaseRun::kFlagStartStaggered |
                 CBaseRun::kFlagClockRunsDuringRed | CBaseRun::kFlagDeletePassingsDuringRed |
                 CBaseRun::kFlagCopyGroupCompetitor | CBaseRun::kFlagFirstPassingIsLap);
    run.SetMinimumLapTime(25'500'000);
    run.SetFinishMethod(CBaseRun::kFinishTimeOrLaps);
    run.SetRaceTime(1'800'000'000);
    run.SetRaceDistance(10);
    run.SetQualificationType(CBaseRun::kQualificationMaxBestLapTime);
    run.SetQualificationValue(2.25);
    return run;
}

// 22:13:20 plus two hours is 0:13:20 on the next day, so the date moves as well. 1'800'000'000
// microseconds are 30 minutes and 25'500'000 are 25.5 seconds.
TEST(RunXml, WritesEverySettingInOrder) {
    EastZone zone;
    CBaseRun run;
    EXPECT_EQ(Written(FillRun(run)),
              "<run name=\"Final A\" shortname=\"FA\" date=\"2023-11-15\" time=\"0:13:20\" "
              "type=\"race\" startmethod=\"staggered\" minimumlaptime=\"0:00:25.500\" "
              "stopclockduringred=\"no\" deletepassingsduringred=\"yes\" "
              "copygroupcompetitor=\"yes\" countfirst=\"lap\" autofinishmethod=\"timeorlaps\" "
              "autofinishtime=\"0:30:00.000\" autofinishlaps=\"10\" "
              "qualificationtype=\"max-best-laptime\" qualificationvalue=\"2.25\"/>");
}

// The default run has start on flag, which reading must replace with the staggered start. The zone
// has to be the same for writing and reading, or the time would shift.
TEST(RunXml, ReadsBackWhatItWrote) {
    EastZone zone;
    CBaseRun source;
    FillRun(source);
    CBaseRun read;
    CXmlDocument again = ElementDocument(WrittenXml(source, "run"), "run");
    read.SerializeXml(again, true);
    EXPECT_EQ(Stored(read), Stored(source));
    EXPECT_EQ(read.GetFlags(), source.GetFlags());
}

// The from-green bit wins when writing: after "lap" adds the first-passing bit, the word is still
// laptimefromgreen. Reading that word leaves both bits set, whereas parameter value 3 sets the
// from-green bit alone.
TEST(RunXml, CountFirstFromGreenAndALapThatKeepsIt) {
    CBaseRun run;
    CParameters params("countfirst", std::string("3"));
    run.Exchange(params, true);
    EXPECT_NE(Written(run).find("countfirst=\"laptimefromgreen\""), std::string::npos);
    Read(run, "countfirst=\"lap\"");
    EXPECT_TRUE(run.HasFlag(CBaseRun::kFlagFirstPassingIsLap));
    EXPECT_NE(Written(run).find("countfirst=\"laptimefromgreen\""), std::string::npos);
    Read(run, "countfirst=\"other\"");
    EXPECT_FALSE(run.HasFlag(CBaseRun::kFlagFirstPassingIsLap | CBaseRun::kFlagFirstLapFromGreen));
    Read(run, "countfirst=\"laptimefromgreen\"");
    EXPECT_TRUE(run.HasFlag(CBaseRun::kFlagFirstPassingIsLap));
    EXPECT_TRUE(run.HasFlag(CBaseRun::kFlagFirstLapFromGreen));
    // Without the attribute the rule stays, unlike a missing countfirst key in the parameters,
    // which clears it.
    Read(run, "");
    EXPECT_TRUE(run.HasFlag(CBaseRun::kFlagFirstLapFromGreen));
}

// Starting out staggered shows that unknown words and a missing attribute go to start on flag
// rather than keep the bit. "firstpassing" is the case with neither start bit, hence 0.
TEST(RunXml, StartMethodWords) {
    const std::vector<std::pair<const char*, uint32_t>> cases = {
        {"startmethod=\"staggered\"", CBaseRun::kFlagStartStaggered},
        {"startmethod=\"firstpassing\"", 0},
        {"startmethod=\"flag\"", CBaseRun::kFlagStartOnFlag},
        {"startmethod=\"other\"", CBaseRun::kFlagStartOnFlag},
        {"", CBaseRun::kFlagStartOnFlag},
    };
    for (const auto& [attribute, bits] : cases) {
        CBaseRun run;
        run.SetFlags(CBaseRun::kFlagRecord | CBaseRun::kFlagStartStaggered);
        Read(run, attribute);
        EXPECT_EQ(run.GetFlags() & 0x60, bits) << attribute;
    }
}

// stopclockduringred is the opposite of its bit: "no" sets the clock-runs bit and "yes" clears it.
TEST(RunXml, RedFlagWordsAndEmptyAttributes) {
    CBaseRun run;
    Read(run,
         "stopclockduringred=\"no\" deletepassingsduringred=\"yes\" "
         "copygroupcompetitor=\"sure\"");
    EXPECT_TRUE(run.HasFlag(CBaseRun::kFlagClockRunsDuringRed));
    EXPECT_TRUE(run.HasFlag(CBaseRun::kFlagDeletePassingsDuringRed));
    EXPECT_TRUE(run.HasFlag(CBaseRun::kFlagCopyGroupCompetitor));
    // Empty attributes leave the bits from the read before.
    Read(run, "stopclockduringred=\"\" deletepassingsduringred=\"\" copygroupcompetitor=\"\"");
    EXPECT_TRUE(run.HasFlag(CBaseRun::kFlagClockRunsDuringRed));
    EXPECT_TRUE(run.HasFlag(CBaseRun::kFlagDeletePassingsDuringRed));
    EXPECT_TRUE(run.HasFlag(CBaseRun::kFlagCopyGroupCompetitor));
    // Unknown words aren't treated alike: "maybe" clears the delete bit, while "sure" above set
    // the copy bit.
    Read(run,
         "stopclockduringred=\"yes\" deletepassingsduringred=\"maybe\" "
         "copygroupcompetitor=\"no\"");
    EXPECT_FALSE(run.HasFlag(CBaseRun::kFlagClockRunsDuringRed));
    EXPECT_FALSE(run.HasFlag(CBaseRun::kFlagDeletePassingsDuringRed));
    EXPECT_FALSE(run.HasFlag(CBaseRun::kFlagCopyGroupCompetitor));
}

// 1:02:03 is 3600 + 120 + 3 = 3723 seconds, held in microseconds. An empty method changes nothing,
// while an unknown word sets none.
TEST(RunXml, AutomaticFinish) {
    CBaseRun run;
    Read(run, "autofinishmethod=\"timeorlaps\" autofinishtime=\"1:02:03\" autofinishlaps=\"25\"");
    EXPECT_EQ(run.GetFinishMethod(), CBaseRun::kFinishTimeOrLaps);
    EXPECT_EQ(run.GetRaceTime(), 3'723'000'000);
    EXPECT_EQ(run.GetRaceDistance(), 25);
    Read(run, "autofinishmethod=\"\"");
    EXPECT_EQ(run.GetFinishMethod(), CBaseRun::kFinishTimeOrLaps);
    EXPECT_EQ(run.GetRaceTime(), 3'723'000'000);
    Read(run, "autofinishmethod=\"soon\"");
    EXPECT_EQ(run.GetFinishMethod(), CBaseRun::kFinishNone);
    // 9 has no word and is written as "none".
    run.SetFinishMethod(9);
    EXPECT_NE(Written(run).find("autofinishmethod=\"none\""), std::string::npos);
}

TEST(RunXml, MinimumLapTimeTexts) {
    CBaseRun run;
    Read(run, "minimumlaptime=\"0:00:25.500\"");
    EXPECT_EQ(run.GetMinimumLapTime(), 25'500'000);
    Read(run, "minimumlaptime=\"\"");
    EXPECT_EQ(run.GetMinimumLapTime(), 25'500'000);
}

// One rule both ways: type and value are set and must be written as word and text; readBack is the
// value after reading that text, which may have lost its fraction.
struct QualificationCase {
    uint8_t type;
    double value;
    const char* word;
    const char* text;
    double readBack;
};

class RunQualificationTest : public ::testing::TestWithParam<QualificationCase> {};

TEST_P(RunQualificationTest, WritesAndReadsTheRule) {
    const QualificationCase& c = GetParam();
    CBaseRun run;
    run.SetQualificationType(c.type);
    run.SetQualificationValue(c.value);
    const std::string written = Written(run);
    EXPECT_NE(written.find(std::string("qualificationtype=\"") + c.word + "\""), std::string::npos)
        << written;
    EXPECT_NE(written.find(std::string("qualificationvalue=\"") + c.text + "\""), std::string::npos)
        << written;
    CBaseRun read;
    // A starting value of -1 makes it visible when reading leaves the value alone, as for "none"
    // with its empty text.
    read.SetQualificationValue(-1);
    CXmlDocument document = ElementDocument(written, "run");
    read.SerializeXml(document, true);
    EXPECT_EQ(read.GetQualificationType(), c.type);
    EXPECT_EQ(read.GetQualificationValue(), c.readBack);
}

// Positions and minimum laps are whole: 3.7 is written as 3 and 12.9 as 12. For min-leader-laps-up
// 1.5 is written in full and cut to 1 when read. min-laptime holds microseconds, 61'500'000 being
// 0:01:01.500.
INSTANTIATE_TEST_SUITE_P(
    Rules, RunQualificationTest,
    ::testing::Values(QualificationCase{0, 5.0, "none", "", -1},
                      QualificationCase{1, 3.7, "max-position", "3", 3.0},
                      QualificationCase{2, 2.25, "max-best-laptime", "2.25", 2.25},
                      QualificationCase{3, 0.5, "max-avg-best-laptime", "0.5", 0.5},
                      QualificationCase{4, 61'500'000, "min-laptime", "0:01:01.500", 61'500'000.0},
                      QualificationCase{5, 1.5, "min-leader-laps-up", "1.5", 1.0},
                      QualificationCase{6, 2.0, "min-leader-laps-down", "2", 2.0},
                      QualificationCase{7, 12.9, "min-laps", "12", 12.0},
                      QualificationCase{8, -1.0, "diff-leader-laps", "-1", -1.0}));

// An unknown word sets the type to none but doesn't take the 3. A known word without a value
// attribute changes nothing: the type stays min laps.
TEST(RunXml, AnUnknownQualificationWordKeepsTheValue) {
    CBaseRun run;
    run.SetQualificationType(CBaseRun::kQualificationMinLaps);
    run.SetQualificationValue(7);
    Read(run, "qualificationtype=\"fastest\" qualificationvalue=\"3\"");
    EXPECT_EQ(run.GetQualificationType(), CBaseRun::kQualificationNone);
    EXPECT_EQ(run.GetQualificationValue(), 7.0);
    run.SetQualificationType(CBaseRun::kQualificationMinLaps);
    Read(run, "qualificationtype=\"max-position\"");
    EXPECT_EQ(run.GetQualificationType(), CBaseRun::kQualificationMinLaps);
}

// These aren't kept when their attributes are missing: both names turn empty, the type becomes
// practice and the date 0.
TEST(RunXml, NamesDateAndTimeAreAlwaysRead) {
    EastZone zone;
    CBaseRun run;
    FillRun(run);
    Read(run, "date=\"2024-03-01\" time=\"10:30:00\"");
    EXPECT_EQ(run.GetRunName(), "");
    EXPECT_EQ(run.GetShortName(), "");
    EXPECT_EQ(run.GetDateTime(), 1709281800u);  // 08:30 universal time
    EXPECT_EQ(run.GetType(), CBaseRun::kTypePractice);
    Read(run, "");
    EXPECT_EQ(run.GetDateTime(), 0u);
    // Beyond the range of the record's seconds: no date, like an absent one.
    for (const char* attributes : {"date=\"2000-01-01\" time=\"2562047788:00:00\"",
                                   "date=\"2200-01-01\" time=\"0:00:00\"",
                                   "date=\"1960-01-01\" time=\"0:00:00\""}) {
        // A valid date goes in first, so the 0 must come from the second read. 2562047788 hours
        // are 9223372036800000000 microseconds, which still fits a signed 64-bit number, but
        // adding the year 2000 would pass its maximum. 2200 lies about 7.26 billion seconds after
        // 1970, above the unsigned 32-bit maximum of 4294967295, and 1960 lies before 0.
        Read(run, "date=\"2024-03-01\" time=\"10:30:00\"");
        Read(run, attributes);
        EXPECT_EQ(run.GetDateTime(), 0u) << attributes;
    }
}

}  // namespace
