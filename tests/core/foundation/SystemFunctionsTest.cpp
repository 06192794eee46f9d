#include "core/foundation/SystemFunctions.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/DebugCapture.h"

namespace {

TEST(SystemFunctionsTest, DebugPrintFormatsIntoTheSink) {
    DebugCapture capture;
    DebugPrint("Failed to get a socket, Error: %d\r\n", 13);
    DebugPrint("%s", std::string(5000, 'x').c_str());
    ASSERT_EQ(capture.Lines().size(), 2u);
    EXPECT_EQ(capture.Lines()[0], "Failed to get a socket, Error: 13\r\n");
    EXPECT_EQ(capture.Lines()[1], std::string(2047, 'x'));
}

TEST(SystemFunctionsTest, MachineIdIsEightStableLetters) {
    const std::string id = GetMachineId();
    ASSERT_EQ(id.size(), 8u);
    for (char c : id) {
        EXPECT_GE(c, 'A');
        EXPECT_LE(c, 'Y');
    }
    EXPECT_EQ(GetMachineId(), id);
}

struct AnswerCase {
    unsigned style;
    int expected;
};

class HeadlessMessageBoxTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(HeadlessMessageBoxTest, AnswersWithTheDefaultButtonAndLogs) {
    DebugCapture capture;
    EXPECT_EQ(Utf8MessageBox(nullptr, "Unable to open log file x.log", "Tramox", GetParam().style),
              GetParam().expected);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "Tramox: Unable to open log file x.log\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Styles, HeadlessMessageBoxTest,
    ::testing::Values(AnswerCase{kMbOk | kMbIconError, kIdOk}, AnswerCase{kMbOkCancel, kIdOk},
                      AnswerCase{kMbYesNo | kMbIconQuestion, kIdYes},
                      AnswerCase{kMbYesNo | kMbDefButton2, kIdNo},
                      AnswerCase{kMbYesNoCancel | kMbDefButton3, kIdCancel},
                      AnswerCase{kMbAbortRetryIgnore | kMbDefButton2, kIdRetry},
                      AnswerCase{kMbRetryCancel, kIdRetry}, AnswerCase{0xF, kIdOk}));

class RecordingNotifier : public CUserNotifier {
public:
    int Notify(const void* owner, const std::string& text, const std::string& caption,
               unsigned style) override {
        m_owner = owner;
        m_text = text;
        m_caption = caption;
        m_style = style;
        return kIdNo;
    }
    const void* m_owner = nullptr;
    std::string m_text, m_caption;
    unsigned m_style = 0;
};

TEST(SystemFunctionsTest, MessageBoxGoesThroughTheInstalledNotifier) {
    RecordingNotifier notifier;
    CUserNotifier::SetCurrent(&notifier);
    int window = 0;
    const int answer = Utf8MessageBox(&window, "Delete?", "Tramox", kMbYesNo | kMbDefButton2);
    CUserNotifier::SetCurrent(nullptr);
    EXPECT_EQ(answer, kIdNo);
    EXPECT_EQ(notifier.m_owner, &window);
    EXPECT_EQ(notifier.m_text, "Delete?");
    EXPECT_EQ(notifier.m_caption, "Tramox");
    EXPECT_EQ(notifier.m_style, kMbYesNo | kMbDefButton2);
}

}  // namespace
