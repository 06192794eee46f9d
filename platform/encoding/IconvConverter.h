#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

// One direction of the C library's character set conversion, held open for the life of the
// object. A converter keeps shift state between calls, so it belongs to one thread: each caller
// opens its own.
class IconvConverter {
public:
    enum class Status {
        Done,        // all of the input was converted
        Invalid,     // stopped at input that is invalid or has no counterpart in the target
        Incomplete,  // stopped at a sequence cut off by the end of the input
        Failed,      // not open, or the C library failed otherwise
    };

    // Opens the conversion between two of the C library's encoding names; see IsOpen.
    IconvConverter(const char* toName, const char* fromName);
    ~IconvConverter();
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    bool IsOpen() const;

    // Converts as much of `input` as it can, appending the result to `output`. On return `input`
    // holds what is left from the point where the conversion stopped.
    Status Convert(std::string_view& input, std::string& output);

    // Appends whatever returns the target to its initial shift state.
    Status Finish(std::string& output);

private:
    Status Run(char** input, size_t* inputLeft, std::string& output);

    iconv_t m_handle;
};
