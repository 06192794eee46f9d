/*
 * Runs the command through popen and collects its output in pieces of up to 4096 bytes until fread
 * returns zero.
 */
#include "tests/console/kit/CommandOutput.h"

#include <cstdio>

std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, read);
        }
        pclose(pipe);
    }
    return output;
}
