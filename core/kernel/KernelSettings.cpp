#include "core/kernel/KernelSettings.h"

#include "core/foundation/TextEncoding.h"
#include "core/kernel/RemotePassword.h"

#include <system_error>

namespace {

constexpr char kRoot[] = "Kernel";
constexpr char kRemote[] = "Remote";

std::u16string SettingPath(const std::string& key) {
    return Utf8StringToWide("/" + std::string(kRoot) + "/" + key);
}

}  // namespace

CKernelSettings::CKernelSettings(const std::filesystem::path& configFolder, int processKind)
    : m_path(configFolder / GetFileName(processKind)) {
    std::error_code error;
    std::filesystem::create_directories(configFolder, error);
    if (!std::filesystem::exists(m_path, error)) {
        CreateNew();
        return;
    }
    if (m_document.Load(m_path) && m_document.FindElementUtf8("/" + std::string(kRoot))) {
        return;
    }
    m_loadFailure = WideToUtf8(m_document.GetResultText().c_str());
    if (m_loadFailure.empty())
        m_loadFailure = "No root element \"Kernel\"";
    std::filesystem::path aside = m_path;
    aside += ".broken";
    std::filesystem::rename(m_path, aside, error);
    if (error)
        m_loadFailure += " (not moved aside: " + error.message() + ")";
    CreateNew();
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

void CKernelSettings::CreateNew() {
    m_document.SetDocumentString(u"");
    m_document.InsertNodeAfter(XmlNodeInstruction, u"xml version=\"1.0\"", 0);
    m_document.AddElementUtf8(kRoot, "");
    m_document.EnterElement();
}

bool CKernelSettings::GetSetting(const std::string& key, std::string& value,
                                 const std::string& defaultValue) {
    if (!m_document.FindElement(SettingPath(key).c_str())) {
        value = defaultValue;
        return false;
    }
    value = WideToUtf8(m_document.GetElementText().c_str());
    return true;
}

bool CKernelSettings::SetSetting(const std::string& key, const std::string& value) {
    return m_document.SetElementValue(SettingPath(key).c_str(), Utf8StringToWide(value), 0);
}

bool CKernelSettings::Save() {
    return m_document.Save(m_path);
}

std::string CKernelSettings::ReadRemotePassword() {
    std::string value;
    GetSetting(kRemote, value, "");
    if (IsRemotePasswordHash(value))
        return value;
    std::string stored = HashRemotePassword(value);
    SetSetting(kRemote, stored);
    Save();
    return stored;
}
