#pragma once

#include "platform/ui/IProcessLauncher.h"

// Starts the program detached from the console (it outlives it), with QProcess.
class QtProcessLauncher : public IProcessLauncher {
public:
    int64_t Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, std::string& error) override;
};
