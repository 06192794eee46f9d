// The numeric box: what it lets in with a comma and with a point as the decimal separator, typed
// or pasted.
#include "console/ui/NumericEditFilter.h"
#include "console/ui/ZelNumericEdit.h"
#include "tests/console/kit/OffscreenApplication.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Typing the characters one by one into a box holding the text, caret at its end.
struct TypingCase {
    // Becomes part of the generated test's name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    const char* separator;
    std::u16string start;
    std::u16string typed;
    std::u16string text;
    // Counted in UTF-16 units; each case inserts at the end, so it equals the length of the
    // resulting text.
    size_t caret;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const TypingCase& typing, std::ostream* out) {
    *out << typing.name;
}

class NumericTypingTest : public ::testing::TestWithParam<TypingCase> {};

TEST_P(NumericTypingTest, TextAndCaretAfterTyping) {
    const TypingCase& c = GetParam();
    const NumericEditFilter filter(c.separator);
    // Text and caret go in as one state and come back as a new one, so no widget or application is
    // needed here.
    const auto edit = filter.Insert({c.start, c.start.size()}, c.typed);
    EXPECT_TRUE(edit.text == c.text) << QString::fromStdU16String(edit.text).toStdString();
    EXPECT_EQ(edit.caret, c.caret);
}

// Each result is what judging the characters one by one gives: in ",75" the comma meets an empty
// text and becomes "0,", then 7 and 5 follow, with the caret at 4. In "ab2" neither letter alone
// equals the two-character separator, so just the 2 is added.
INSTANTIATE_TEST_SUITE_P(
    Locales, NumericTypingTest,
    ::testing::Values(
        TypingCase{"CommaIntoAnEmptyBoxGivesZeroAndComma", ",", u"", u",", u"0,", 2},
        TypingCase{"PointIntoAnEmptyBoxGivesZeroAndPoint", ".", u"", u".", u"0.", 2},
        TypingCase{"ASecondCommaIsRefused", ",", u"1,5", u",", u"1,5", 3},
        TypingCase{"ASecondPointIsRefused", ".", u"1.5", u".", u"1.5", 3},
        TypingCase{"APointIsRefusedWhereTheCommaIsTheSeparator", ",", u"12", u".", u"12", 2},
        TypingCase{"ACommaIsRefusedWhereThePointIsTheSeparator", ".", u"12", u",", u"12", 2},
        TypingCase{"LettersAreRefused", ",", u"1", u"abcXYZ e", u"1", 1},
        TypingCase{"MinusIsTakenAnywhere", ".", u"12", u"-3-", u"12-3-", 5},
        TypingCase{"APastedTextIsFilteredLikeTypingWithAComma", ",", u"", u"12a,5", u"12,5", 4},
        TypingCase{"APastedTextIsFilteredLikeTypingWithAPoint", ".", u"", u"12a,5", u"125", 3},
        TypingCase{"APastedSeparatorFirstGivesZero", ",", u"", u",75", u"0,75", 4},
        TypingCase{"LineBreaksOfAPastedTextAreDropped", ".", u"", u"4\r\n2", u"42", 2},
        TypingCase{"ASeparatorOfTwoCharactersIsNeverTaken", "ab", u"1", u"ab2", u"12", 2}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return info.param.name; });

TEST(NumericEditFilterTest, KeysTheBoxPassesOn) {
    const NumericEditFilter filter(",");
    // Backspace is no digit, yet it must pass or the box could not delete.
    EXPECT_EQ(filter.OnChar(u"12", u'\b'), NumericEditFilter::Action::kPass);
    EXPECT_EQ(filter.OnChar(u"12", u'7'), NumericEditFilter::Action::kPass);
    EXPECT_EQ(filter.OnChar(u"", u','), NumericEditFilter::Action::kZeroAndSeparator);
    EXPECT_EQ(filter.OnChar(u"", u'x'), NumericEditFilter::Action::kIgnore);
    EXPECT_EQ(filter.OnChar(u"1", u'\x16'), NumericEditFilter::Action::kIgnore)
        << "a clipboard shortcut typed as a character";
}

TEST(NumericEditFilterTest, TheProcessLocaleGivesTheSeparator) {
    // The tests run in the C locale unless the environment says otherwise.
    const std::string separator = NumericEditFilter::LocaleSeparator();
    EXPECT_FALSE(separator.empty());
}

class ZelNumericEditTest : public ::testing::Test {
protected:
    // Qt needs a QApplication before the first widget is built, so it is fetched before a test
    // body creates its box.
    ZelNumericEditTest() { OffscreenApplication::Get(); }

    static void Type(QWidget& target, const QString& text) {
        for (const QChar c : text) {
            // The key code is 0, so the character travels only in the event's text. sendEvent
            // delivers before it returns and takes no ownership, so the event can live on the
            // stack and the text can be checked straight after.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&target, &press);
        }
    }
};

TEST_F(ZelNumericEditTest, TypedAndPastedTextIsFiltered) {
    CZelNumericEdit edit(",", nullptr);
    Type(edit, ",");
    EXPECT_EQ(edit.text(), "0,");
    EXPECT_EQ(edit.cursorPosition(), 2);
    // The 5 gives "0,5", the second comma and the x are refused, and the minus is taken even at
    // the end.
    Type(edit, "5,x-");
    EXPECT_EQ(edit.text(), "0,5-");

    edit.clear();
    edit.InsertFiltered("12a,5");
    EXPECT_EQ(edit.text(), "12,5");
    // Selects "12" and leaves the comma outside, so the 7 lands before it and the b is dropped.
    edit.setSelection(0, 2);
    edit.InsertFiltered("7b");
    EXPECT_EQ(edit.text(), "7,5") << "the selection is replaced";

    CZelNumericEdit point(".", nullptr);
    point.InsertFiltered("12a,5");
    EXPECT_EQ(point.text(), "125");
}

}  // namespace
