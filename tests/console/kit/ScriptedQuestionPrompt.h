#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/timing/IQuestionPrompt.h"

// The operator's answers to the questions a test expects, in order. A question beyond them fails
// the test and is answered Cancel. Every question and caption asked is kept.
class ScriptedQuestionPrompt : public IQuestionPrompt {
public:
    int32_t Ask(const std::string& question, const std::string& caption) override {
        questions.push_back(question);
        captions.push_back(caption);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << question;
            return kCancel;
        }
        const int32_t answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<int32_t> answers;
    std::vector<std::string> questions;
    std::vector<std::string> captions;
};
