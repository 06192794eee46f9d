#pragma once

#include "console/timing/IQuestionPrompt.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <string>

// The question asked when a competitor of a series being added to a run or group is there
// already: Yes, Yes to All, No, No to All or Cancel (Esc too). The caller keeps a to-all answer
// for the rest of the series. Modal. User interface thread.
class CQuestionDialog : public CZelDialog, public IQuestionPrompt {
public:
    static constexpr unsigned kTemplateId = 10106;
    static constexpr int kYesToAllId = 10175;
    static constexpr int kNoToAllId = 10172;
    static constexpr int kQuestionId = 10173;
    static constexpr int kIconId = 10174;

    explicit CQuestionDialog(QWidget* parent = nullptr);

    // Both texts come translated.
    void SetTexts(const std::string& question, const std::string& caption);
    // The answer of the last DoModal: 6, 8, 7, 9 or 2.
    int32_t GetResult() const { return m_result; }

    // Shows the question modally and returns the answer.
    int32_t Ask(const std::string& question, const std::string& caption) override;

protected:
    void OnInitDialog() override;
    // Enter answers Yes, the default button.
    void OnOK() override;
    // Cancel and Esc.
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    void Answer(int32_t result);
    void ShowTexts();

    std::string m_question;
    std::string m_caption;
    int32_t m_result = kCancel;
};
