// The competitor's XML attribute form and the names it shows for its drivers.
#include "core/model/BaseCompetitor.h"

#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/XmlDocument.h"
#include "tests/core/model/RecordXml.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The five digits are added to the base of the letter pair. FC-00000 is 0x6000000 + 1,500,000
// further down, and FG-12345 is 0x6000000 + 1,700,000 + 12,345.
constexpr uint32_t kLetterCode = 0x6000000 + 1'712'345;  // FG-12345

std::string Written(CBaseCompetitor& competitor) {
    return WrittenXml(competitor, "competitor");
}

// The competitor is taken by value, so the caller's object stays as it was. Passing a filled one
// shows which values a read replaces and which it leaves alone.
CBaseCompetitor Read(const std::string& attributes, CBaseCompetitor competitor = {}) {
    ReadXml(competitor, "competitor", attributes);
    return competitor;
}

// Text slot 1 is left unset on purpose: the writer has to skip it and the reader has to restore
// the gap. One transponder has a plain number and one a letter form, so both spellings occur in
// one list.
CBaseCompetitor Filled() {
    CBaseCompetitor c;
    c.SetNumber("17");
    c.SetClass("Senior");
    c.SetFirstName("Anna");
    c.SetLastName("Berg");
    c.SetRegistration("R-17");
    c.SetDriverRegistration("DR-1");
    c.SetPoints(12.5);
    c.SetStartPosition(4);
    c.SetHidden(1);
    c.SetTextAt(0, "t1");
    c.SetTextAt(2, "t3");
    c.SetTransponderAt(0, 1234);
    c.SetTransponderAt(1, kLetterCode);
    c.SelectTransponder(kLetterCode);
    c.SetDriverAt(0, "Anna Berg");
    c.SetDriverAt(1, "Ben Cole");
    return c;
}

// Text attributes count from one, so slot 0 becomes additional1 and slot 2 additional3, while the
// empty slot 1 yields no additional2. The selection is written as the code's text and not as its
// index.
TEST(CompetitorXml, WritesTheAttributesInOrder) {
    CBaseCompetitor competitor = Filled();
    EXPECT_EQ(Written(competitor),
              "<competitor no=\"17\" class=\"Senior\" firstname=\"Anna\" lastname=\"Berg\" "
              "registration=\"R-17\" driverregistration=\"DR-1\" points=\"12.5\" startpos=\"4\" "
              "hidden=\"yes\" additional1=\"t1\" additional3=\"t3\" "
              "transponders=\"1234, FG-12345\" drivers=\"Anna Berg, Ben Cole\" "
              "selectedmaintransponder=\"FG-12345\"/>");
}

// The single values are written even when empty or zero. Only the texts, the two lists and the
// selection disappear when there is nothing to tell.
TEST(CompetitorXml, AnEmptyEntryWritesNoListsAndNoSelection) {
    CBaseCompetitor competitor;
    EXPECT_EQ(Written(competitor),
              "<competitor no=\"\" class=\"\" firstname=\"\" lastname=\"\" registration=\"\" "
              "driverregistration=\"\" points=\"0\" startpos=\"0\" hidden=\"no\"/>");
}

TEST(CompetitorXml, ReadsBackWhatItWrote) {
    CBaseCompetitor source = Filled();
    // The target starts empty, so a value that matches can only have come from the XML.
    CBaseCompetitor read;
    CXmlDocument again = ElementDocument(WrittenXml(source, "competitor"), "competitor");
    // The flag true makes SerializeXml read from the document into the object.
    read.SerializeXml(again, true);
    EXPECT_EQ(read.GetNumber(), "17");
    EXPECT_EQ(read.GetClass(), "Senior");
    EXPECT_EQ(read.GetFirstName(), "Anna");
    EXPECT_EQ(read.GetLastName(), "Berg");
    EXPECT_EQ(read.GetRegistration(), "R-17");
    EXPECT_EQ(read.GetDriverRegistration(), "DR-1");
    EXPECT_EQ(read.GetPoints(), 12.5);
    EXPECT_EQ(read.GetStartPosition(), 4);
    EXPECT_EQ(read.GetHidden(), 1);
    // Three slots were in use at most, yet the list comes back eight long, padded with empty
    // strings.
    EXPECT_EQ(read.GetTexts(), (std::vector<std::string>{"t1", "", "t3", "", "", "", "", ""}));
    EXPECT_EQ(read.GetTransponders(), (std::vector<uint32_t>{1234, kLetterCode}));
    // The index is found again by looking up the written code FG-12345 in the list that was read,
    // where it stands second.
    EXPECT_EQ(read.GetSelectedTransponderIndex(), 1);
    EXPECT_EQ(read.GetDriverNames(), (std::vector<std::string>{"Anna Berg", "Ben Cole"}));
}

TEST(CompetitorXml, TwoNumericCodesRoundTrip) {
    CBaseCompetitor source;
    source.SetTransponderAt(0, 1234);
    source.SetTransponderAt(1, 5678);
    EXPECT_NE(Written(source).find("transponders=\"1234, 5678\""), std::string::npos);
    CXmlDocument document = ElementDocument(Written(source), "competitor");
    CBaseCompetitor read;
    read.SerializeXml(document, true);
    EXPECT_EQ(read.GetTransponders(), (std::vector<uint32_t>{1234, 5678}));
}

TEST(CompetitorXml, AbsentAttributesKeepOrEmptyAsTheFormSays) {
    // The element holds just an unrelated attribute, so each expected attribute is absent. Number,
    // class and the two registrations are then emptied, while names, points, start position,
    // hidden flag, texts, transponders, drivers and selection keep their old values. A partial
    // element therefore wipes the first four.
    CBaseCompetitor read = Read("other=\"1\"", Filled());
    EXPECT_EQ(read.GetNumber(), "");
    EXPECT_EQ(read.GetClass(), "");
    EXPECT_EQ(read.GetRegistration(), "");
    EXPECT_EQ(read.GetDriverRegistration(), "");
    EXPECT_EQ(read.GetFirstName(), "Anna");
    EXPECT_EQ(read.GetLastName(), "Berg");
    EXPECT_EQ(read.GetPoints(), 12.5);
    EXPECT_EQ(read.GetStartPosition(), 4);
    EXPECT_EQ(read.GetHidden(), 1);
    EXPECT_EQ(read.GetTexts(), (std::vector<std::string>{"t1", "", "t3", "", "", "", "", ""}));
    EXPECT_EQ(read.GetTransponders(), (std::vector<uint32_t>{1234, kLetterCode}));
    EXPECT_EQ(read.GetDriverNames().size(), 2u);
    EXPECT_EQ(read.GetSelectedTransponderIndex(), 1);
}

TEST(CompetitorXml, TheTextListBecomesEightLong) {
    // Ten texts, x0 to x9, go in. Reading cuts the list to eight, so x8 and x9 are lost,
    // additional8 replaces x7 at index 7, and x6 stays because its attribute is absent.
    CBaseCompetitor many;
    for (size_t i = 0; i < 10; ++i) {
        many.SetTextAt(i, "x" + std::to_string(i));
    }
    const CBaseCompetitor read = Read("additional8=\"last\"", many);
    ASSERT_EQ(read.GetTexts().size(), 8u);
    EXPECT_EQ(read.GetTexts()[7], "last");
    EXPECT_EQ(read.GetTexts()[6], "x6");
}

TEST(CompetitorXml, CodeTextsInEitherFormAndUnreadablePiecesDropped) {
    // Lower-case letters and blanks around a code are accepted. The pieces x and 0 give no
    // transponder and leave no gap, so three codes remain and " 77" selects the third, index 2.
    const CBaseCompetitor read =
        Read("transponders=\"fg-12345,FC-00000 , 77, x, 0\" selectedmaintransponder=\" 77\"");
    EXPECT_EQ(read.GetTransponders(),
              (std::vector<uint32_t>{kLetterCode, 0x6000000 + 1'500'000, 77}));
    EXPECT_EQ(read.GetSelectedTransponderIndex(), 2);
    // A selected code that is not in the list falls back to index 0.
    const CBaseCompetitor unknown = Read("transponders=\"5\" selectedmaintransponder=\"6\"");
    EXPECT_EQ(unknown.GetSelectedTransponderIndex(), 0);
}

TEST(CompetitorXml, DriversSplitAtCommaAndBlank) {
    // Only a comma followed by a blank separates names. "A, B,C, " thus splits into A, then B,C
    // with its comma kept, then an empty name after the last separator.
    EXPECT_EQ(Read("drivers=\"A, B,C, \"").GetDriverNames(),
              (std::vector<std::string>{"A", "B,C", ""}));
    // A present but empty attribute clears the list, whereas an absent one keeps it.
    EXPECT_TRUE(Read("drivers=\"\"", Filled()).GetDriverNames().empty());
}

TEST(CompetitorXml, NumbersAndHiddenWords) {
    // Numbers are read from the front: leading blanks are skipped and the rest after the digits is
    // ignored, so " 12th" gives 12. The hidden word is compared with its letter case, so YES does
    // not count as yes and turns the stored 1 into 0.
    const CBaseCompetitor read =
        Read("points=\"2.75x\" startpos=\" 12th\" hidden=\"YES\"", Filled());
    EXPECT_EQ(read.GetPoints(), 2.75);
    EXPECT_EQ(read.GetStartPosition(), 12);
    EXPECT_EQ(read.GetHidden(), 0);
}

TEST(CompetitorXml, AStartPositionBeyondSixteenBitsIsNoPlaceAndLogged) {
    struct Case {
        const char* startpos;
        uint16_t position;
        bool logged;
    };
    // The position is held in 16 bits, so a plain cast would turn -2 into 65534. Values outside 0
    // to 65535 become 0 instead, and since a written 0 gives the same position, only the log line
    // tells the two apart.
    const Case cases[] = {
        {"65535", 65535, false}, {"0", 0, false},          {"65536", 0, true},
        {"-2", 0, true},         {"99999999999", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startpos);
        // A fresh capture for each case keeps a line logged by an earlier case from counting here.
        DebugCapture log;
        const CBaseCompetitor read = Read(std::string("startpos=\"") + c.startpos + "\"", Filled());
        EXPECT_EQ(read.GetStartPosition(), c.position);
        EXPECT_EQ(log.AnyStartsWith("Competitor "), c.logged) << log.Text();
    }
}

// The fallback name for a missing driver is a language text, so these tests need a current
// language table loaded from the English texts.
class DriverNameTest : public ::testing::Test {
protected:
    DriverNameTest() {
        m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(),
                                  m_dir.Path().string());
        CLanguages::SetCurrent(&m_languages);
    }
    // The current table is a global pointer to a member of this fixture. It is cleared before the
    // member is destroyed, so later tests do not find a dangling pointer.
    ~DriverNameTest() override { CLanguages::SetCurrent(nullptr); }

    TempDir m_dir;
    CLanguages m_languages;
};

TEST_F(DriverNameTest, NamesTheDriverOrFallsBack) {
    CBaseCompetitor competitor;
    competitor.SetFirstName("Anna");
    competitor.SetLastName("Berg");
    competitor.BuildFullName();
    EXPECT_EQ(competitor.GetDriverDisplayName(0), "Anna Berg");
    // As long as no driver is set, any index tried here shows the entry's full name, even one far
    // past the end.
    EXPECT_EQ(competitor.GetDriverDisplayName(3), "Anna Berg");
    competitor.SetDriverAt(0, "Cara Diaz");
    EXPECT_EQ(competitor.GetDriverDisplayName(0), "Cara Diaz");
    // 0x100 has a low byte of 0 and shows the first driver.
    EXPECT_EQ(competitor.GetDriverDisplayName(0x100), "Cara Diaz");
    // Once a driver list exists, an index without a name gives a placeholder, not the full name.
    // It counts from one, so index 1 reads Driver 2.
    EXPECT_EQ(competitor.GetDriverDisplayName(1), "?? Driver 2 ??");
    EXPECT_EQ(competitor.GetDriverDisplayName(CBaseCompetitor::kEntryName), "Anna Berg");
}

}  // namespace
