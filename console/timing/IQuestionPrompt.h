#pragma once

#include <cstdint>
#include <string>

// The question asked when a competitor of a series being added to a run or group is there
// already: Yes, Yes to all, No, No to all or Cancel. The question dialog shows it to the
// operator; tests script the answers. User interface thread.
class IQuestionPrompt {
public:
    static constexpr int32_t kCancel = 2;
    static constexpr int32_t kYes = 6;
    static constexpr int32_t kNo = 7;
    static constexpr int32_t kYesToAll = 8;
    static constexpr int32_t kNoToAll = 9;

    virtual ~IQuestionPrompt() = default;

    // The operator's answer: one of the five values above. Texts come translated.
    virtual int32_t Ask(const std::string& question, const std::string& caption) = 0;
};
