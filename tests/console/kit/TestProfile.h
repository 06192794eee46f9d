#pragma once

#include "console/ui/ZProfile.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>

// A profile in the test's own data folder ("Config/Tramox.ini", lock in "run"), installed as the
// process's profile while it lives.
class TestProfile {
public:
    TestProfile();
    ~TestProfile();

    ZProfile& Profile() { return *m_profile; }
    const std::string& Path() const { return m_path; }
    const std::string& LockPath() const { return m_lockPath; }
    const TempDir& Folder() const { return m_folder; }
    // A second profile object on the same files, as another console would have.
    std::unique_ptr<ZProfile> OpenAnother() const;
    // The file's bytes, or empty.
    std::string FileText() const;

private:
    TempDir m_folder;
    std::string m_path;
    std::string m_lockPath;
    std::unique_ptr<ZProfile> m_profile;
};
