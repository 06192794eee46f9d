#pragma once

#include "core/kernel/ZelSettings.h"

#include <filesystem>
#include <string>

// The kernel configuration file of a process: "Server.xml", "SecondServer.xml" or "Console.xml"
// in the data folder's "Config" folder, root element "Kernel", one child element per setting
// whose text is the value. Changes are written only by Save (when the kernel ends). A file that
// exists but can't be used is set aside at the first save (".bad" appended to its name), never
// overwritten.
//
// Threads: belongs to the kernel thread.
class CKernelSettings {
public:
    // Opens the file of the process kind under the config folder (created when missing).
    CKernelSettings(const std::filesystem::path& configFolder, int processKind);

    // "Server.xml" for kind 0, "SecondServer.xml" for kind 1, "Console.xml" for every other.
    static std::string GetFileName(int processKind);

    // The setting's text; the default and false when the key is missing.
    bool GetSetting(const std::string& key, std::string& value, const std::string& defaultValue);
    // Creates the element when missing; false only when it can't be created (an invalid key).
    bool SetSetting(const std::string& key, const std::string& value);
    // Writes the file whole when something was set; false when it could not be written.
    bool Save();

    // The server's remote-access password ("Remote") in its stored, hashed form. A plain
    // password left by an older version is hashed and the file saved at once, so that it is
    // not kept in the clear a moment longer than needed.
    std::string ReadRemotePassword();

    const std::filesystem::path& GetPath() const { return m_path; }
    // Why the file was not loaded when it existed (empty otherwise), for the kernel's log.
    const std::string& GetLoadFailure() const { return m_settings.GetLoadFailure(); }

private:
    std::filesystem::path m_path;
    CZelSettings m_settings{"Kernel"};
};
