// The question of a series of competitors offscreen: each button gives its answer, Esc gives
// Cancel, and the question and caption are the ones asked.
#include "console/events/QuestionDialog.h"
#include "console/ui/ZelStyleTable.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

namespace {

// Runs the real modal dialog without a screen and answers it from inside its own event loop.
// AskAndThen queues an action, opens the question and returns the answer once the action has
// closed the dialog. The tests use it to press each button or a key and to compare the answer, the
// texts and the rendered picture.
class QuestionDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
    }
    // The current table points at a fixture member, so it is reset before that member is
    // destroyed.
    void TearDown() override { CZelStyleTable::SetCurrent(nullptr); }

    // Asks, acting on the dialog once it runs.
    int32_t AskAndThen(CQuestionDialog& dialog, const std::function<void()>& act) {
        bool acted = false;
        // Queued before Ask blocks, the zero timer fires once the dialog's event loop runs. The
        // action has to close the dialog, or Ask would go on waiting. Capturing by reference works
        // because the locals live until Ask returns.
        QTimer::singleShot(0, &dialog, [&] {
            acted = true;
            act();
        });
        const int32_t answer =
            dialog.Ask("Car [7 Anna Berg] is already in this run.\r\n\r\nUpdate the information?",
                       "Cannot add competitor to this run.");
        // Catches an Ask that returns without having run the action, in which case the checks
        // inside it would have been skipped silently.
        EXPECT_TRUE(acted);
        return answer;
    }

    // Declared first, since Qt needs its application object before any widget is created.
    QApplication& m_application = OffscreenApplication::Get();
    EnglishLanguage m_english;
    CZelStyleTable m_styles;
};

TEST_F(QuestionDialogTest, EachButtonGivesItsAnswerAndEscapeCancels) {
    struct Case {
        int buttonId;  // 0: Esc
        int32_t answer;
        // Null leaves the button's text unchecked.
        const char* text;
    };
    const Case cases[] = {
        {IDYES, IQuestionPrompt::kYes, "&Yes"},
        {CQuestionDialog::kYesToAllId, IQuestionPrompt::kYesToAll, "&Yes to All"},
        {IDNO, IQuestionPrompt::kNo, nullptr},
        {CQuestionDialog::kNoToAllId, IQuestionPrompt::kNoToAll, "&No to All"},
        {IDCANCEL, IQuestionPrompt::kCancel, "&Cancel"},
        {0, IQuestionPrompt::kCancel, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttonId);
        // A new dialog for each case, so GetResult cannot still hold the previous answer.
        CQuestionDialog dialog;
        const int32_t answer = AskAndThen(dialog, [&] {
            if (c.buttonId == 0) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
                return;
            }
            auto* button = dynamic_cast<QAbstractButton*>(dialog.GetDlgItem(c.buttonId));
            // The cast gives null for a missing control and for one that is not a button, so this
            // covers both. A failure leaves only the lambda, not the test.
            ASSERT_NE(button, nullptr);
            if (c.text != nullptr) {
                EXPECT_EQ(button->text().toStdString(), c.text);
            }
            button->click();
        });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(dialog.GetResult(), c.answer);
    }
}

TEST_F(QuestionDialogTest, ItShowsTheQuestionAndCaptionAndEnterSaysYes) {
    CQuestionDialog dialog;
    const int32_t answer = AskAndThen(dialog, [&] {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Cannot add competitor to this run.");
        // The question is asked with \r\n line ends, and the label is expected to hold plain \n.
        EXPECT_EQ(dynamic_cast<QLabel*>(dialog.GetDlgItem(CQuestionDialog::kQuestionId))
                      ->text()
                      .toStdString(),
                  "Car [7 Anna Berg] is already in this run.\n\nUpdate the information?");
        EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "events", "question")));
        // Comes last because Enter closes the dialog, and the texts and the screenshot need it
        // open.
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    EXPECT_EQ(answer, IQuestionPrompt::kYes);
}

}  // namespace
