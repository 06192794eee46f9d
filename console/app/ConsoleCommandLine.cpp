/*
 * Splits the command line text into host and keyword, and joins program arguments into a text of
 * that form.
 */
#include "console/app/ConsoleCommandLine.h"

namespace {

// The last word as the launchpad may have written it, with its line end.
std::string WithoutLineEnd(std::string word) {
    for (const char end : {'\r', '\n'}) {
        const size_t at = word.find(end);
        if (at != std::string::npos) {
            word.erase(at, 1);
        }
    }
    return word;
}

}  // namespace

ConsoleCommandLine ConsoleCommandLine::Parse(const std::string& text) {
    ConsoleCommandLine line;
    if (text.empty()) {
        return line;
    }
    line.mode = Mode::kDirect;
    const size_t first = text.find(' ');
    if (first == std::string::npos) {
        line.host = WithoutLineEnd(text);
        return line;
    }
    line.host = text.substr(0, first);
    const size_t second = text.find(' ', first + 1);
    // For "srv mon x" the spaces are at 3 and 7, so 7 - 3 - 1 = 3 characters from position 4 give
    // "mon". Only a keyword that ends the text can carry a line end.
    line.keyword = second == std::string::npos ? WithoutLineEnd(text.substr(first + 1))
                                               : text.substr(first + 1, second - first - 1);
    return line;
}

std::string ConsoleCommandLine::Join(int argc, const char* const* argv) {
    std::string text;
    // Starts at 1 to skip the program name. An argument that contains a space reads as two words
    // in Parse.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text += ' ';
        }
        text += argv[i];
    }
    return text;
}
