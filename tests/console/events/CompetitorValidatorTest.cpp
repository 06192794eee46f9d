// The competitor editor's checks before a save, over a scripted result manager: generated
// registrations (CRC-16 of the typed texts and the clock's millisecond tick, generated again
// while the database holds one), refused registrations with their message and field, and the
// transponder questions.
#include "console/events/CompetitorEditRequest.h"
#include "console/events/CompetitorEntry.h"
#include "console/events/CompetitorValidator.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Crc16.h"
#include "core/foundation/ManualClock.h"
#include "core/model/ModifyCompetitor.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/events/CompetitorStore.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

using Field = CompetitorEntry::Field;
using Request = CompetitorEditRequest;

// The CRC bit by bit: the register's high byte divided by the polynomial over eight shifts, then
// the byte entering at the low end, to check the table-driven one against.
uint16_t BitwiseCrc(const std::string& text) {
    uint16_t crc = 0xFFFF;
    for (const unsigned char byte : text) {
        uint16_t high = static_cast<uint16_t>(crc & 0xFF00);
        for (int bit = 0; bit < 8; ++bit) {
            high = static_cast<uint16_t>((high & 0x8000) != 0 ? (high << 1) ^ 0x1021 : high << 1);
        }
        crc = static_cast<uint16_t>((crc << 8) ^ high ^ byte);
    }
    return crc;
}

std::string Hex(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", value);
    return buffer;
}

Request MakeRequest(int32_t mode, uint32_t owner, uint32_t competitor = Request::kNew) {
    Request request;
    request.mode = mode;
    request.ownerId = owner;
    request.competitorId = competitor;
    return request;
}

CompetitorEntry Typed(const std::string& number, const std::string& car,
                      const std::string& driver) {
    CompetitorEntry entry;
    entry.number = number;
    entry.className = "GT";
    entry.firstName = "Ida";
    entry.lastName = "Lund";
    entry.carRegistration = car;
    entry.driverRegistration = driver;
    return entry;
}

class CompetitorValidatorTest : public ::testing::Test {
protected:
    EnglishLanguage m_english;
    CompetitorStore m_store;
    FakeMessageBox m_box;
    CompetitorValidator m_validator{m_store.Comm(), m_box};
};

TEST_F(CompetitorValidatorTest, RegistrationsAreTheCrcAndTheTickPartInLowerCaseHex) {
    uint16_t table[256];
    BuildCrc16Table(table);
    // The CRC over the bytes as typed: UTF-8 bytes from 0x80 on enter as they are.
    for (const std::string text : {"abc", "7GT", "Zo\xC3\xAB", "\xE5\xBF\x97"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ComputeCrc16(table, text.c_str()), BitwiseCrc(text));
    }
    EXPECT_EQ(ComputeCrc16(table, "abc"), 0xD278);
    // "%x%x": no leading zeros, the tick part the low 16 bits of CRC times tick.
    EXPECT_EQ(m_validator.GenerateRegistration("abc", 5), "d278" + Hex((0xD278u * 5) & 0xFFFF));
    EXPECT_EQ(m_validator.GenerateRegistration("abc", 0), "d2780");
    const std::string utf8 = "Zo\xC3\xAB";
    EXPECT_EQ(m_validator.GenerateRegistration(utf8, 70000),
              Hex(BitwiseCrc(utf8)) + Hex((BitwiseCrc(utf8) * 70000u) & 0xFFFF));
    // The empty text's CRC is the start value.
    EXPECT_EQ(m_validator.GenerateRegistration("", 3), "ffff" + Hex((0xFFFFu * 3) & 0xFFFF));
}

TEST_F(CompetitorValidatorTest, AGeneratedCarRegistrationTheDatabaseHoldsTakesTheNextTick) {
    CManualClock clock(1'234'000);  // the 1234th millisecond
    ASSERT_EQ(CompetitorValidator::TickCount(), 1234u);
    const std::string taken = m_validator.GenerateRegistration("55GT", 1234);
    const std::string next = m_validator.GenerateRegistration("55GT", 1235);
    ASSERT_NE(taken, next);
    EXPECT_EQ(m_validator.GenerateCarRegistration("55GT"), taken);

    CModifyCompetitor* added = m_store.Comm().NewCompetitor(CompetitorStore::kDatabase);
    ASSERT_NE(added, nullptr);
    added->SetNumber("55");
    added->SetRegistration(taken);
    ASSERT_TRUE(m_store.Comm().CommitChanges(0, 0));
    m_store.Answer();
    ASSERT_NE(m_store.Comm().FindCompetitorByText(CompetitorStore::kDatabase, taken), nullptr);
    EXPECT_EQ(m_validator.GenerateCarRegistration("55GT"), next);

    // Through the check: the generated registration is written into the entry and accepted.
    CompetitorEntry entry = Typed("55", "", "");
    entry.autoCarRegistration = true;
    entry.autoDriverRegistration = true;
    Field focus = Field::kNone;
    EXPECT_TRUE(m_validator.CheckRegistrations(
        MakeRequest(Request::kNewInEvent, CompetitorStore::kDatabase), entry, &focus));
    EXPECT_EQ(entry.carRegistration, next);
    EXPECT_EQ(entry.driverRegistration, m_validator.GenerateRegistration("IdaLund", 1234));
    EXPECT_TRUE(m_box.shown.empty());
    // Each press writes a new value: the tick moved on.
    clock.Advance(1000);
    EXPECT_TRUE(m_validator.CheckRegistrations(
        MakeRequest(Request::kNewInEvent, CompetitorStore::kDatabase), entry, &focus));
    EXPECT_EQ(entry.carRegistration, m_validator.GenerateRegistration("55GT", 1235));
}

TEST_F(CompetitorValidatorTest, MissingOrDatabaseHeldRegistrationsAreRefusedOnTheirField) {
    struct Case {
        const char* name;
        Request request;
        CompetitorEntry entry;
        bool valid;
        const char* message;
        Field focus;
    };
    const char* fill = "Please fill in the registration code field.";
    const char* held = "Car with this registration already in database.";
    const std::vector<Case> cases = {
        {"new in group", MakeRequest(4, CompetitorStore::kGroup), Typed("55", "R55", "D55"), true,
         "", Field::kNone},
        {"empty car", MakeRequest(4, CompetitorStore::kGroup), Typed("55", "", "D55"), false, fill,
         Field::kCarRegistration},
        {"empty driver", MakeRequest(5, CompetitorStore::kRun), Typed("55", "R55", ""), false, fill,
         Field::kDriverRegistration},
        // Refused also where the new competitor would not go to the database.
        {"car in database, new in group", MakeRequest(4, CompetitorStore::kGroup),
         Typed("55", "R12", "D55"), false, held, Field::kCarRegistration},
        {"car in database, completing in run", MakeRequest(3, CompetitorStore::kRun, 3),
         Typed("55", "R40", "D55"), false, held, Field::kCarRegistration},
        // Registrations of a stored competitor are not edited, so not checked.
        {"edit in run", MakeRequest(2, CompetitorStore::kRun, 2), Typed("12", "", ""), true, "",
         Field::kNone},
        {"edit in group", MakeRequest(1, CompetitorStore::kGroup, 12), Typed("12", "R12", "D12"),
         true, "", Field::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_box.shown.clear();
        CompetitorEntry entry = c.entry;
        Field focus = Field::kNone;
        EXPECT_EQ(m_validator.ValidateEntry(c.request, entry, &focus), c.valid);
        EXPECT_EQ(focus, c.focus);
        if (c.valid) {
            EXPECT_TRUE(m_box.shown.empty());
        } else {
            ASSERT_EQ(m_box.shown.size(), 1u);
            EXPECT_EQ(m_box.shown[0].text, c.message);
            EXPECT_EQ(m_box.shown[0].caption, "Please Check the Registration Numbers");
            EXPECT_EQ(m_box.shown[0].style, static_cast<unsigned>(MB_OK | MB_ICONINFORMATION));
        }
        // Typed registrations stay as typed.
        EXPECT_EQ(entry.carRegistration, c.entry.carRegistration);
    }
}

TEST_F(CompetitorValidatorTest, ATransponderHeldByAnotherRegisteredCompetitorAsksFirst) {
    struct Case {
        const char* name;
        Request request;
        std::vector<std::string> typed;  // the three fields
        std::deque<int> answers;
        int use;  // CheckTransponderUse
        std::string holder;
        size_t asked;  // boxes shown by CheckTransponderUse
    };
    const std::vector<Case> cases = {
        {"free code in run", MakeRequest(5, CompetitorStore::kRun), {"2000", "", ""}, {}, 0, "", 0},
        {"held in run",
         MakeRequest(5, CompetitorStore::kRun),
         {"1001", "", ""},
         {},
         2,
         "7 - Anna Berg",
         0},
        {"held in run on the third field",
         MakeRequest(5, CompetitorStore::kRun),
         {"2000", "", "1002"},
         {},
         2,
         "12 - Ben Cole",
         0},
        // The first field's holder is named first.
        {"two holders",
         MakeRequest(5, CompetitorStore::kRun),
         {"1002", "1001", ""},
         {},
         2,
         "12 - Ben Cole",
         0},
        {"the edited competitor's own",
         MakeRequest(2, CompetitorStore::kRun, 1),
         {"1001", "", ""},
         {},
         0,
         "",
         0},
        // A placeholder without registration gives its transponder up without a question.
        {"placeholder's", MakeRequest(5, CompetitorStore::kRun), {"4711", "", ""}, {}, 0, "", 0},
        {"held in group",
         MakeRequest(4, CompetitorStore::kGroup),
         {"1001", "", ""},
         {},
         2,
         "7 - Anna Berg",
         0},
        {"group's code typed in a run of another group",
         MakeRequest(5, CompetitorStore::kOtherGroupRun),
         {"1001", "", ""},
         {},
         0,
         "",
         0},
        // The database and merges are not searched.
        {"held in database",
         MakeRequest(4, CompetitorStore::kDatabase),
         {"1040", "", ""},
         {},
         0,
         "",
         0},
        {"merge row", MakeRequest(0, 0x20000001, 1), {"1001", "", ""}, {}, 0, "", 0},
        // A short number stands for its translation's code.
        {"translated code", MakeRequest(5, CompetitorStore::kRun), {"s7", "", ""}, {}, 0, "", 0},
        // Codes below 999 ask; every field is asked, even after a No.
        {"invalid code, yes",
         MakeRequest(5, CompetitorStore::kRun),
         {"815", "", ""},
         {IDYES},
         0,
         "",
         1},
        {"invalid code, no",
         MakeRequest(5, CompetitorStore::kRun),
         {"12", "abc", "1001"},
         {IDNO, IDYES},
         1,
         "",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_box.shown.clear();
        m_box.answers = c.answers;
        CompetitorEntry entry;
        for (size_t i = 0; i < 3; ++i) {
            entry.transponders[i] = c.typed[i];
        }
        std::string holder;
        EXPECT_EQ(m_validator.CheckTransponderUse(c.request, entry, &holder), c.use);
        EXPECT_EQ(holder, c.holder);
        EXPECT_EQ(m_box.shown.size(), c.asked);
        for (const FakeMessageBox::Shown& shown : m_box.shown) {
            EXPECT_EQ(shown.caption, "Invalid Transponder Specified");
        }
    }
    ASSERT_FALSE(m_box.shown.empty());
    EXPECT_EQ(m_box.shown[0].text,
              "Transponder 12 is an invalid Transponder Number. Do you want to use it anyway?");
}

TEST_F(CompetitorValidatorTest, NoToTheTransponderInUseQuestionRefusesTheSave) {
    CompetitorEntry entry = Typed("55", "R55", "D55");
    entry.transponders[0] = "1001";
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        m_box.shown.clear();
        m_box.answers = {answer};
        EXPECT_EQ(m_validator.ValidateEntry(MakeRequest(5, CompetitorStore::kRun), entry),
                  answer == IDYES);
        ASSERT_EQ(m_box.shown.size(), 1u);
        EXPECT_EQ(m_box.shown[0].text,
                  "Transponder is already in use by 7 - Anna Berg.\r\nAre "
                  "you sure you want to use this transponder?");
        EXPECT_EQ(m_box.shown[0].caption, "Transponder Warning");
        EXPECT_EQ(m_box.shown[0].style, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
    }
}

}  // namespace
