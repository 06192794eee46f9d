#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/archive/IArchiver.h"

// The archiver over the 7-Zip command-line program ("7z", Debian's p7zip-full): each operation is
// one run of the program from an argument vector, with `--` before the file names so that no name
// reads as a switch. The program is the configured path when one is given, else "7z" on PATH.
class C7zArchiver : public IArchiver {
public:
    explicit C7zArchiver(std::string programPath = {});

    bool IsAvailable() const override;
    std::unique_ptr<IArchiveOperation> Create(const std::string& archive,
                                              const std::string& baseDir,
                                              const std::vector<std::string>& entries,
                                              const std::vector<std::string>& excludes) override;
    std::unique_ptr<IArchiveOperation> Extract(const std::string& archive,
                                               const std::string& destDir,
                                               const std::vector<std::string>& excludes) override;
    bool List(const std::string& archive, std::vector<ArchiveMember>& members,
              std::string& error) override;

    // The program that runs: the configured path, or the first "7z" on PATH; empty when none.
    std::string ProgramPath() const;

private:
    std::string m_programPath;
};
