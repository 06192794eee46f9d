/*
 * Loads a profile from a temporary folder and makes it the current one until destruction. The
 * paths are built from m_folder, so it must stay declared before them.
 */
#include "tests/console/kit/TestProfile.h"

#include <fstream>
#include <iterator>

TestProfile::TestProfile()
    : m_path((m_folder.Path() / "Config" / "Tramox.ini").string()),
      m_lockPath((m_folder.Path() / "run" / "Zel_Tramox_PROFILE.lock").string()),
      m_profile(std::make_unique<ZProfile>(m_path, m_lockPath)) {
    m_profile->Load();
    ZProfile::SetCurrent(m_profile.get());
}

TestProfile::~TestProfile() {
    // Unset first, so that the current profile never points at a destroyed object.
    ZProfile::SetCurrent(nullptr);
    m_profile.reset();
}

std::unique_ptr<ZProfile> TestProfile::OpenAnother() const {
    auto profile = std::make_unique<ZProfile>(m_path, m_lockPath);
    profile->Load();
    return profile;
}

// Reads from disk, so changes held in memory do not show.
std::string TestProfile::FileText() const {
    std::ifstream file(m_path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
