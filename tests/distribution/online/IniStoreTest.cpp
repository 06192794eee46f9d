// The answer store: how the service's answer lines become sections and values, quirks included.
#include "distribution/online/IniStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each text is parsed into a store of its own and then checked four ways: the number, the failure
// text, one probed value and the count. An expected number of 0 can mean a value of 0, a text that
// is no number, or no value at all, since 0 is also the default given to GetInt; the probe and the
// count tell these apart.
TEST(IniStoreTest, AnswerTextsGiveTheirValues) {
    struct Case {
        const char* name;
        const char* text;
        int64_t loggedIn;
        std::string failure;
        // The value of the probe, section and key below.
        const char* probeSection;
        const char* probeKey;
        std::string probe;
        // Values, not sections or lines: the "CR LF lines" case has one section and expects 2, and
        // the repeated key, found twice in the text, expects 1.
        size_t count;
    };
    // The last character of a section line is dropped whatever it is, so "[Gen" is stored as "Ge".
    // A line counts only once its line feed has come, so a final "LoggedIn=1" without one leaves
    // the store empty. Carriage returns go before the page check: "<ht\rml" is read as "<html" and
    // ends the parsing there, while the lines before such a marker keep their values.
    const Case cases[] = {
        {"accepted", "[General]\nLoggedIn=1\n", 1, "", "General", "LoggedIn", "1", 1},
        {"last line without line feed", "[General]\nLoggedIn=1", 0, "", "General", "LoggedIn", "",
         0},
        {"CR LF lines", "[General]\r\nLoggedIn=1\r\nFailure=NOTANORGANIZATION\r\n", 1,
         "NOTANORGANIZATION", "General", "Failure", "NOTANORGANIZATION", 2},
        {"section without its bracket loses its last letter", "[Gen\nLoggedIn=1\n", 0, "", "Ge",
         "LoggedIn", "1", 1},
        {"empty section", "[]\nx=2\n", 0, "", "", "x", "2", 1},
        {"before any section", "x=3\n[General]\n", 0, "", "", "x", "3", 1},
        {"empty value", "[General]\nFailure=\n", 0, "", "General", "Failure", "", 1},
        {"empty key", "[General]\n=value\n", 0, "", "General", "", "value", 1},
        {"repeated key replaces", "[General]\nLoggedIn=1\nLoggedIn=0\n", 0, "", "General",
         "LoggedIn", "0", 1},
        {"value holding equals signs", "[Upload]\nurl=a?b=c&d=e\n", 0, "", "Upload", "url",
         "a?b=c&d=e", 1},
        {"names keep their case", "[general]\nloggedin=1\n", 0, "", "general", "loggedin", "1", 1},
        {"other lines ignored", "[General]\nno equals sign\n\nLoggedIn=1\n", 1, "", "General",
         "LoggedIn", "1", 1},
        {"html page first", "<html>\n[General]\nLoggedIn=1\n", 0, "", "General", "LoggedIn", "", 0},
        {"upper-case page", "<HTML><BODY>\n[General]\nLoggedIn=1\n", 0, "", "General", "LoggedIn",
         "", 0},
        {"mixed case not taken for a page", "<Html>\n[General]\nLoggedIn=1\n", 1, "", "General",
         "LoggedIn", "1", 1},
        {"page after two good lines", "[General]\nLoggedIn=1\n<html><body>\nFailure=x\n", 1, "",
         "General", "LoggedIn", "1", 1},
        {"page marker split by a carriage return", "[General]\n<ht\rml\nLoggedIn=1\n", 0, "",
         "General", "LoggedIn", "", 0},
        {"blanks before the number", "[General]\nLoggedIn=  -7xyz\n", -7, "", "General", "LoggedIn",
         "  -7xyz", 1},
        {"number too long stays at the limit", "[General]\nLoggedIn=99999999999999999999999\n",
         INT64_MAX, "", "General", "LoggedIn", "99999999999999999999999", 1},
        {"not a number", "[General]\nLoggedIn=yes\n", 0, "", "General", "LoggedIn", "yes", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parse adds to what a store already holds, so a store shared between cases would spoil
        // the counts.
        CIniStore store;
        store.Parse(c.text);
        EXPECT_EQ(store.GetInt("General", "LoggedIn", 0), c.loggedIn);
        EXPECT_EQ(store.GetString("General", "Failure"), c.failure);
        // The fallback separates a key stored with an empty value from a key never stored. "empty
        // value" is found and must give "", while "html page first" is not found and must give
        // "absent".
        EXPECT_EQ(store.GetString(c.probeSection, c.probeKey, "absent"),
                  c.probe.empty() && store.Find(c.probeSection, c.probeKey) == nullptr
                      ? std::string("absent")
                      : c.probe);
        EXPECT_EQ(store.GetCount(), c.count);
    }
}

TEST(IniStoreTest, AnswersMergeUntilCleared) {
    CIniStore store;
    store.Parse("[General]\nLoggedIn=1\nConnected=1\n");
    store.Parse("[General]\nFailure=NONE\nConnected=0\n[Upload]\nstate=2\n");
    EXPECT_EQ(store.GetInt("General", "LoggedIn", -1), 1);
    EXPECT_EQ(store.GetInt("General", "Connected", -1), 0);
    EXPECT_EQ(store.GetString("General", "Failure"), "NONE");
    EXPECT_EQ(store.GetInt("Upload", "state", -1), 2);
    // LoggedIn, Connected and Failure in General plus state in Upload; Connected came in both
    // answers and counts once.
    EXPECT_EQ(store.GetCount(), 4U);
    // A page stops only its own answer; a null text changes nothing.
    store.Parse("<html>\n[General]\nLoggedIn=0\n");
    store.Parse(static_cast<const char*>(nullptr));
    EXPECT_EQ(store.GetInt("General", "LoggedIn", -1), 1);
    // Each answer starts in the unnamed section.
    store.Parse("state=9\n");
    EXPECT_EQ(store.GetInt("Upload", "state", -1), 2);
    EXPECT_EQ(store.GetInt("", "state", -1), 9);
    store.Clear();
    EXPECT_TRUE(store.IsEmpty());
    // The default of -1 differs from every value stored above, so getting it back proves that the
    // value is gone.
    EXPECT_EQ(store.GetInt("General", "LoggedIn", -1), -1);
    EXPECT_EQ(store.GetString("General", "Failure", "none"), "none");
}

TEST(IniStoreTest, TextEndsAtItsFirstZeroByte) {
    // Passed as a pointer, the array loses its length, so the Failure line behind the zero byte
    // cannot be seen by the parser.
    const char text[] = "[General]\nLoggedIn=1\n\0Failure=x\n";
    CIniStore store;
    store.Parse(text);
    EXPECT_EQ(store.GetInt("General", "LoggedIn", 0), 1);
    EXPECT_EQ(store.Find("General", "Failure"), nullptr);
}

}  // namespace
