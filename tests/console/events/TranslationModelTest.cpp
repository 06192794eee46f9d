// The transponder translation editor's rules over a scripted result manager: a new translation,
// a changed short number, a changed code (the new record first, the old one's deletion after it),
// a change to a code that already has a translation (refused, nothing sent), the checks of the
// code and the short number, and the code a decoder passing fills in.
#include "console/events/TranslationModel.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseTxTranslation.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Outcome = TranslationModel::Outcome;
using Fields = TranslationModel::Fields;

// Each test hands typed fields to a TranslationModel and checks two things: the Outcome that
// Apply() returns and the messages that really left. SetUp() stores 1234567 with short number 12
// and 2000000 with 20, then notes the journal's length in m_first, from which Sent() starts to
// count. A model is made either with kAdding or with the code of the translation to edit. Apply()
// only sends, so Answer() comes before a look at the journal or the store.
class TranslationModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        Store("1234567", "12");
        Store("2000000", "20");
        m_echo.Answer();
        // A failed ASSERT inside Store() ends only Store(), so the seeds are looked up here again;
        // a failure at this point keeps the test body from running.
        ASSERT_NE(Comm().FindTxTranslation(1234567), nullptr);
        ASSERT_NE(Comm().FindTxTranslation(2000000), nullptr);
        m_echo.Answer();
        // Must stay the last step, or the messages of the seeding would appear in Sent().
        m_first = m_echo.Journal().size();
    }
    CRMComm& Comm() { return m_echo.Comm(); }
    void Store(const std::string& code, const std::string& shortNumber) {
        TranslationModel adding(Comm(), TranslationModel::kAdding);
        ASSERT_EQ(adding.Apply({code, shortNumber}), Outcome::kStored);
        m_echo.Answer();
    }
    // The translation messages sent since the set-up, by id, in order.
    std::vector<std::string> Sent() const {
        std::vector<std::string> ids;
        const std::vector<std::string>& journal = m_echo.Journal();
        for (size_t i = m_first; i < journal.size(); ++i) {
            // A journal entry begins with its message id, six characters such as "0x0080". In
            // these tests 0x0080 is a new translation, 0x0081 a changed one and 0x0082 a deleted
            // one; others are left out.
            const std::string id = journal[i].substr(0, 6);
            if (id == "0x0080" || id == "0x0081" || id == "0x0082") {
                ids.push_back(id);
            }
        }
        return ids;
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    size_t m_first = 0;
};

TEST_F(TranslationModelTest, AddsAndRefusesAsTheChecksSay) {
    struct Case {
        Fields fields;
        Outcome outcome;
    };
    // Text that gives no valid code, such as "", "0" or "abc", has the same outcome as a code that
    // is really taken. A short number of "0" counts as none.
    const Case cases[] = {
        {{"1234567", "99"}, Outcome::kCodeTaken},
        {{"0", "99"}, Outcome::kCodeTaken},
        {{"", "99"}, Outcome::kCodeTaken},
        {{"abc", "99"}, Outcome::kCodeTaken},
        {{"3000000", ""}, Outcome::kNoShortNumber},
        {{"3000000", "0"}, Outcome::kNoShortNumber},
        {{"3000000", "12"}, Outcome::kShortNumberTaken},
        {{"3000000", "30"}, Outcome::kStored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.code + " " + c.fields.shortNumber);
        // A new model for each case, so no case depends on what an earlier one left in it.
        TranslationModel model(Comm(), TranslationModel::kAdding);
        EXPECT_EQ(model.Apply(c.fields), c.outcome);
        m_echo.Answer();
    }
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0x0080"})) << "only the stored one is sent";
    const CBaseTxTranslation* stored = Comm().FindTxTranslation(3000000);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetText(), "30");
}

TEST_F(TranslationModelTest, RefusalsSayWhichTransponder) {
    EXPECT_EQ(TranslationModel::Message(Outcome::kShortNumberTaken, "3000000"),
              "Short Number already used for Transponder [3000000].");
    EXPECT_EQ(TranslationModel::Message(Outcome::kCodeTaken, "1234567"),
              "Transponder [1234567] is already used in a Translation.");
    // This refusal has no text of its own, so a caller gets an empty string.
    EXPECT_EQ(TranslationModel::Message(Outcome::kNoShortNumber, "1"), "");
}

TEST_F(TranslationModelTest, TypedNumbersOutsideTheCodeRangeReadAsNoCode) {
    struct Case {
        const char* text;
        uint32_t code;
    };
    // 536870911 is the last valid code and the next number already reads as 0. 4000000000 would
    // fit into 32 bits but lies above the range, and a negative number must not wrap round into a
    // large code.
    const Case cases[] = {
        {"536870911", TranslationModel::kLargestCode},
        {"536870912", 0},
        {"4000000000", 0},
        {"-1", 0},
        {"-9", 0},
        {"-9~9", 0},
        {"1234567", 1234567},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TranslationModel::ReadCode(c.text), c.code) << c.text;
    }
    // The refusal names no transponder built from the wrapped number.
    TranslationModel model(Comm(), TranslationModel::kAdding);
    // "-9" reads as 0, which Apply() refuses like a taken code, and the message made from it shows
    // [0] instead of the wrapped 4294967287.
    EXPECT_EQ(model.Apply({"-9", "99"}), Outcome::kCodeTaken);
    EXPECT_EQ(TranslationModel::Message(Outcome::kCodeTaken, TranslationModel::CodeText(
                                                                 TranslationModel::ReadCode("-9"))),
              "Transponder [0] is already used in a Translation.");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TranslationModelTest, AnEditKeepingTheCodeChangesTheShortNumberInPlace) {
    TranslationModel model(Comm(), 1234567);
    ASSERT_TRUE(model.Found());
    EXPECT_EQ(model.Opening().code, "1234567");
    EXPECT_EQ(model.Opening().shortNumber, "12");
    // Its own short number again is no duplicate.
    EXPECT_EQ(model.Apply({"1234567", "12"}), Outcome::kStored);
    // 20 belongs to 2000000. The refusal leaves the model usable, and the next call on it
    // succeeds.
    EXPECT_EQ(model.Apply({"1234567", "20"}), Outcome::kShortNumberTaken);
    EXPECT_EQ(model.Apply({"1234567", "13"}), Outcome::kStored);
    m_echo.Answer();
    // Two of the three calls were stored, and the one that kept short number 12 sent a change as
    // well.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0x0081", "0x0081"})) << "nothing deleted";
    EXPECT_EQ(Comm().FindTxTranslation(1234567)->GetText(), "13");
}

// Short number 12 is still held by the old record when the new one is made, and that must not
// count as a duplicate. The new record goes first, so the translation is never missing in between.
TEST_F(TranslationModelTest, AnEditToAFreeCodeSendsTheNewRecordBeforeTheOldOnesDeletion) {
    TranslationModel model(Comm(), 1234567);
    EXPECT_EQ(model.Apply({"3000000", "12"}), Outcome::kStored);
    m_echo.Answer();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0x0080", "0x0082"}));
    const CBaseTxTranslation* moved = Comm().FindTxTranslation(3000000);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetText(), "12");
    // back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(m_echo.Commits().empty());
    EXPECT_EQ(m_echo.Commits().back().recordId, 3000000u);
}

// One model tries a code that another translation holds and then the invalid 0; both are refused
// the same way, and both stored translations keep their short numbers.
TEST_F(TranslationModelTest, AnEditToATakenCodeIsRefusedAndNothingIsSent) {
    TranslationModel model(Comm(), 1234567);
    EXPECT_EQ(model.Apply({"2000000", "12"}), Outcome::kCodeTaken);
    EXPECT_EQ(model.Apply({"0", "12"}), Outcome::kCodeTaken);
    m_echo.Answer();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Comm().FindTxTranslation(1234567)->GetText(), "12");
    EXPECT_EQ(Comm().FindTxTranslation(2000000)->GetText(), "20");
}

// The fields would be valid for a new translation, yet an edit whose record does not exist must
// not turn into an addition.
TEST_F(TranslationModelTest, AnEditOfAMissingTranslationChangesNothing) {
    TranslationModel model(Comm(), 7777777);
    EXPECT_FALSE(model.Found());
    EXPECT_EQ(model.Apply({"7777777", "77"}), Outcome::kNotFound);
    m_echo.Answer();
    EXPECT_TRUE(Sent().empty());
}

// The result says whether the field was overwritten. Codes below 10000 are not taken, so 9999
// leaves an empty field empty and 10000 fills it. The upper kind bits are removed first:
// 0x2001E240 leaves 0x1E240, which is 123456.
TEST_F(TranslationModelTest, ADecoderPassingFillsAnEmptyOrInvalidField) {
    struct Case {
        uint32_t transponder;
        std::string field;
        bool taken;
        std::string after;
    };
    const Case cases[] = {
        {5000, "", false, ""},
        {9999, "", false, ""},
        {10000, "", true, "10000"},
        {123456, "", true, "123456"},
        {123456, "abc", true, "123456"},
        {123456, "0", true, "123456"},
        {123456, "777", false, "777"},  // a valid code typed stays
        {0x20000000, "", false, ""},    // kind bits alone are no code
        {0x2001E240, "", true, "123456"},
    };
    for (const Case& c : cases) {
        // The call writes into its argument, so it gets a copy and the table entry stays unchanged
        // for the message.
        std::string field = c.field;
        EXPECT_EQ(TranslationModel::TakeDecoderCode(c.transponder, field), c.taken)
            << c.transponder << " " << c.field;
        EXPECT_EQ(field, c.after);
    }
}

}  // namespace
