/*
 * Ties a settings store to the one file that belongs to the process kind. The constructor loads
 * it, the accessors work in memory, and Save writes it back.
 */
#include "core/kernel/KernelSettings.h"

#include "core/kernel/RemotePassword.h"

#include <system_error>

namespace {

constexpr char kRemote[] = "Remote";

}  // namespace

CKernelSettings::CKernelSettings(const std::filesystem::path& configFolder, int processKind)
    : m_path(configFolder / GetFileName(processKind)) {
    std::error_code ignored;
    // The error code overload keeps a file system error from being thrown out of the constructor.
    std::filesystem::create_directories(configFolder, ignored);
    m_settings.Load(m_path.string());
}

std::string CKernelSettings::GetFileName(int processKind) {
    switch (processKind) {
        case 0:
            return "Server.xml";
        case 1:
            return "SecondServer.xml";
        default:
            return "Console.xml";
    }
}

bool CKernelSettings::GetSetting(const std::string& key, std::string& value,
                                 const std::string& defaultValue) {
    return m_settings.GetString(key, value, defaultValue);
}

bool CKernelSettings::SetSetting(const std::string& key, const std::string& value) {
    return m_settings.SetString(key, value);
}

bool CKernelSettings::Save() {
    // With nothing modified this is true without touching the file.
    return !m_settings.IsModified() || m_settings.Save(m_path.string());
}

std::string CKernelSettings::ReadRemotePassword() {
    std::string value;
    GetSetting(kRemote, value, "");
    // Keeps a value that is already hashed from being hashed a second time.
    if (IsRemotePasswordHash(value))
        return value;
    std::string stored = HashRemotePassword(value);
    SetSetting(kRemote, stored);
    Save();
    return stored;
}
