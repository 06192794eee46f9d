#include "tests/fakes/FakeRMComm.h"

int64_t FakeRMComm::GetIntegerSetting(const std::string& key) {
    const auto it = m_settings.find(key);
    return it == m_settings.end() ? 0 : it->second;
}

void FakeRMComm::SetIntegerSetting(const std::string& key, int32_t value) {
    m_settings[key] = value;
    m_writes.emplace_back(key, value);
}
