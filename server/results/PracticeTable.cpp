#include "server/results/PracticeTable.h"

#include "core/comm/DMComm.h"
#include "core/comm/Data.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/FileHandle.h"
#include "core/foundation/Package.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/TransponderCodes.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/XmlDocument.h"
#include "core/kernel/BaseModule.h"
#include "core/model/BasePassing.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kLogCategory = "practicetable";
constexpr uint8_t kLevelError = 10;
constexpr uint8_t kLevelInfo = 100;
constexpr int64_t kMicrosPerSecond = 1'000'000;
// A cache holds a few thousand owners; anything near this is no cache file.
constexpr uint32_t kMaxCacheBytes = 256U << 20;
constexpr int kMaxSetAsideNames = 100;

std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string HexWord(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

int32_t ToSeconds(int64_t us) {
    return static_cast<int32_t>(us / kMicrosPerSecond);
}

// The host and port of a proxy address such as "http://user:secret@proxy:3128/": the scheme,
// the credentials (which must not reach the log) and the path are left out.
std::string ProxyHostPort(std::string address) {
    const size_t scheme = address.find("://");
    if (scheme != std::string::npos)
        address.erase(0, scheme + 3);
    const size_t path = address.find('/');
    if (path != std::string::npos)
        address.erase(path);
    const size_t credentials = address.rfind('@');
    if (credentials != std::string::npos)
        address.erase(0, credentials + 1);
    return address;
}

}  // namespace

CPracticeTable::CPracticeTable(CBaseModule& module, CDMComm* comm, CData* data)
    : m_comm(comm), m_data(data), m_module(module) {
    const CPackage* package = CPackage::Current();
    const std::string folder =
        JoinPath(package != nullptr ? package->GetPath(1) : std::string("."), "Data/");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    m_cacheFilePath = JoinPath(folder, kCacheFileName);
    AttachComm(m_comm);
    LoadCache();
}

CPracticeTable::~CPracticeTable() {
    SaveCache();
    DetachComm(m_comm);
}

bool CPracticeTable::IsRunCurrent() const {
    return m_data != nullptr && m_data->GetCurrentRun() != nullptr;
}

void CPracticeTable::Log(const std::string& text, uint8_t level) {
    m_module.WriteLog(kLogCategory, text, level, 0);
}

// ---------------------------------------------------------------------------------------------
// Passings

void CPracticeTable::OnPassings(const std::vector<CBasePassing>& passings) {
    if (IsRunCurrent())
        return;
    for (const CBasePassing& passing : passings)
        AddPassing(passing);
}

void CPracticeTable::AddPassing(const CBasePassing& passing) {
    const uint32_t transponder = passing.GetTransponder();
    // A passing without transponder (a photocell, a manual one) belongs to nobody's practice.
    if (transponder < kFirstTransponder || transponder == CBasePassing::kNoTransponder)
        return;
    const uint32_t kind = (passing.GetTimelineId() >> 8) & 0xFF;
    if (kind != kStartFinishKind && kind != kPitStartFinishKind)
        return;
    CPracticeRow* row = FindOrCreateRow(transponder);
    row->AddPassing(passing.GetTimeOfDay());
    m_lastPassingTime = passing.GetTimeOfDay();
    // The first accepted passing names its holder even while its row has no lap yet.
    if (m_bestLapTime == CPracticeRow::kNoTime || row->GetBestLap() < m_bestLapTime) {
        m_bestLapTime = row->GetBestLap();
        m_bestLapName = row->GetDisplayName();
    }
    m_touchedRows.Add(row);
    NotifyChanges();
}

CPracticeRow* CPracticeTable::FindRow(uint32_t transponder) const {
    const auto it = m_rowMap.find(transponder);
    return it == m_rowMap.end() ? nullptr : it->second.get();
}

CPracticeRow* CPracticeTable::FindOrCreateRow(uint32_t transponder) {
    if (CPracticeRow* row = FindRow(transponder)) {
        m_modifiedRows.Add(row);
        return row;
    }
    CPracticeTransponderInfo* info = m_infoMap.Lookup(transponder);
    if (info == nullptr) {
        info =
            m_infoList.emplace_back(std::make_unique<CPracticeTransponderInfo>(transponder)).get();
        m_infoMap.SetAt(transponder, info);
    }
    AddPending(info);
    auto& slot = m_rowMap[transponder];
    slot = std::make_unique<CPracticeRow>(transponder, info, m_rowTimeout, m_minimumLapTime);
    m_allRows.Add(slot.get());
    m_addedRows.Add(slot.get());
    return slot.get();
}

void CPracticeTable::AddPending(CPracticeTransponderInfo* info) {
    if (m_pending.Find(info) < 0)
        m_pending.Add(info);
}

void CPracticeTable::NotifyChanges() {
    if (m_removedRows.GetCount() != 0) {
        Notify(kRowsRemoved, nullptr, 0);
        m_removedRows.RemoveAll();
        m_leavingRows.clear();
    }
    if (m_modifiedRows.GetCount() != 0) {
        Notify(kRowsModified, nullptr, 0);
        m_modifiedRows.RemoveAll();
    }
    if (m_addedRows.GetCount() != 0) {
        Notify(kRowsAdded, nullptr, 0);
        m_addedRows.RemoveAll();
    }
    m_touchedRows.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// Periodic work

void CPracticeTable::OnTimer() {
    if (IsRunCurrent())
        return;
    if (++m_expiryTicks > kExpiryTicks) {
        m_expiryTicks = 0;
        ExpireRows();
    }
    if (++m_saveTicks > kSaveTicks) {
        m_saveTicks = 0;
        SaveCache();
    }
    if (++m_refreshTicks > kRefreshTicks) {
        m_refreshTicks = 0;
        ReadSystemProxy();
        RefreshTransponderInfo();
    }
}

void CPracticeTable::ExpireRows() {
    const int64_t now = GetCurrentTimeUs();
    for (size_t index = 0; index < m_allRows.GetCount(); ++index) {
        CPracticeRow* row = m_allRows.GetAt(index);
        if (!row->IsExpired(now))
            continue;
        auto entry = m_rowMap.find(row->GetTransponder());
        if (entry == m_rowMap.end())
            continue;
        m_leavingRows.push_back(std::move(entry->second));
        m_rowMap.erase(entry);
        m_removedRows.Add(row);
    }
    for (size_t index = 0; index < m_removedRows.GetCount(); ++index)
        m_allRows.Remove(m_removedRows.GetAt(index));
    RecomputeBest();
    NotifyChanges();
}

void CPracticeTable::RecomputeBest() {
    m_bestLapTime = CPracticeRow::kNoTime;
    m_bestLapName.clear();
    for (size_t index = 0; index < m_allRows.GetCount(); ++index) {
        const CPracticeRow* row = m_allRows.GetAt(index);
        // On equal times the earlier row keeps it.
        if (row->GetBestLap() < m_bestLapTime) {
            m_bestLapTime = row->GetBestLap();
            m_bestLapName = row->GetDisplayName();
        }
    }
}

void CPracticeTable::ReadSystemProxy() {
    const char* address = std::getenv("http_proxy");
    if (address == nullptr || *address == 0)
        address = std::getenv("HTTP_PROXY");
    m_proxy = address != nullptr ? ProxyHostPort(address) : std::string();
}

std::string CPracticeTable::ProxyText() const {
    return m_proxy.empty() ? std::string("Not used") : m_proxy;
}

void CPracticeTable::RefreshTransponderInfo() {
    const int64_t now = GetCurrentTimeUs();
    for (size_t index = 0; index < m_allRows.GetCount(); ++index) {
        CPracticeTransponderInfo* info = m_allRows.GetAt(index)->GetInfo();
        if (info->NeedsRefresh(now))
            AddPending(info);
    }
    if (m_pending.GetCount() == 0) {
        Log("All transponders are up to date (Proxy: " + ProxyText() + ")", kLevelInfo);
        return;
    }
    for (size_t taken = 0; taken < kRefreshBatch && m_pending.GetCount() != 0; ++taken) {
        CPracticeTransponderInfo* info = m_pending.GetAt(0);
        info->SetNextRefreshTime(now + m_cacheTimeout / 4);
        m_pending.RemoveAt(0);
    }
    Log("Requesting transponders (Proxy: " + ProxyText() + ")", kLevelInfo);
}

bool CPracticeTable::ApplyTransponderInfo(const std::string& text) {
    CXmlDocument document;
    document.SetDocumentUtf8(text);
    if (!document.IsDocumentWellFormed() || !document.FindElement(u"competitors"))
        return false;
    const int64_t now = GetCurrentTimeUs();
    while (document.FindChildElement(nullptr)) {
        const int32_t child = document.GetChildPosition();
        const uint32_t transponder = ParseTransponderCode(
            WStringToUtf8(document.GetAttributeAt(child, u"transponder")).c_str());
        CPracticeTransponderInfo* info = m_infoMap.Lookup(transponder);
        if (info == nullptr)
            continue;
        const auto attribute = [&](const char16_t* name) {
            return WStringToUtf8(document.GetAttributeAt(child, name));
        };
        info->SetNickname(attribute(u"nickname"));
        info->SetFirstName(attribute(u"firstname"));
        info->SetLastName(attribute(u"lastname"));
        info->SetPictureAddress(attribute(u"pictureurl"));
        info->SetColour(attribute(u"color"));
        info->SetNextRefreshTime(now + m_cacheTimeout);
        CPracticeRow* row = FindRow(transponder);
        if (row != nullptr && m_modifiedRows.Find(row) < 0)
            m_modifiedRows.Add(row);
    }
    NotifyChanges();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The cache file

void CPracticeTable::LoadCache() {
    CFileHandle file;
    int error = OpenFileForWrite(file, m_cacheFilePath, false);
    uint32_t length = 0;
    if (error == 0)
        error = GetFileLength(file, length);
    if (error == 0 && length > kMaxCacheBytes)
        error = EFBIG;
    CVxBuffer content(length != 0 ? length : 1);
    size_t done = 0;
    if (error == 0 && length != 0) {
        if (!content.SetSize(length)) {
            error = ENOMEM;
        } else if (!ReadAllBytes(file.Get(), content.GetData(), length, done)) {
            error = errno;
        } else if (done != length) {
            error = EIO;
        }
    }
    file.Reset();
    if (error != 0) {
        // Nothing of it is known, so it is not replaced by a cache that would lose it.
        m_setAsidePending = error != ENOENT;
        Log("The transponder information file " + m_cacheFilePath + " could not be read (" +
                ErrorText(error) + "); the practice settings keep their defaults.",
            kLevelError);
        return;
    }
    // A new, empty file holds nothing yet.
    if (length != 0 && !ReadCache(content))
        m_setAsidePending = true;
    ReadSettings();
}

bool CPracticeTable::ReadCache(CVxBuffer& content) {
    content.Rewind();
    uint32_t version = 0;
    uint32_t count = 0;
    content.GetUInt32(version);
    if (!content.Failed() && version > kCacheVersion) {
        Log("The transponder information file " + m_cacheFilePath + " has version " +
                HexWord(version) +
                ", newer than this server reads; it is set aside before the "
                "next save.",
            kLevelError);
        return false;
    }
    content.GetUInt32(count);
    uint32_t read = 0;
    while (!content.Failed() && read < count) {
        uint32_t transponder = 0;
        content.GetUInt32(transponder);
        auto info = std::make_unique<CPracticeTransponderInfo>(transponder);
        info->Serialize(content, true);
        if (content.Failed())
            break;
        m_infoMap.SetAt(transponder, info.get());
        m_infoList.push_back(std::move(info));
        ++read;
    }
    if (content.Failed()) {
        Log("The transponder information file " + m_cacheFilePath +
                " ends early or is damaged after " + std::to_string(read) +
                " records; they are kept and the file is set aside before the next save.",
            kLevelError);
        return false;
    }
    return true;
}

void CPracticeTable::ReadSettings() {
    int32_t seconds = 0;
    m_module.KernelGetSettingInt(kCacheTimeoutKey, seconds, ToSeconds(m_cacheTimeout));
    m_cacheTimeout = seconds * kMicrosPerSecond;
    m_module.KernelGetSettingInt(kMinimumLapTimeKey, seconds, ToSeconds(m_minimumLapTime));
    m_minimumLapTime = seconds * kMicrosPerSecond;
    m_module.KernelGetSettingInt(kTimeoutKey, seconds, ToSeconds(m_rowTimeout));
    m_rowTimeout = seconds * kMicrosPerSecond;
    m_settingsRead = true;
}

void CPracticeTable::WriteSettings() {
    // Settings never read are the operator's, not ours to replace with the defaults.
    if (!m_settingsRead)
        return;
    m_module.KernelSetSettingInt(kCacheTimeoutKey, ToSeconds(m_cacheTimeout));
    m_module.KernelSetSettingInt(kMinimumLapTimeKey, ToSeconds(m_minimumLapTime));
    m_module.KernelSetSettingInt(kTimeoutKey, ToSeconds(m_rowTimeout));
}

bool CPracticeTable::SetAsideUnreadableCache() {
    for (int number = 1; number <= kMaxSetAsideNames; ++number) {
        const std::string aside =
            m_cacheFilePath + ".bad" + (number == 1 ? std::string() : "-" + std::to_string(number));
        const int error = MoveFileUtf8(m_cacheFilePath, aside);
        if (error == 0 || error == ENOENT) {
            if (error == 0)
                Log("The transponder information file " + m_cacheFilePath + " was set aside as " +
                        aside + ".",
                    kLevelError);
            return true;
        }
        if (error != EEXIST) {
            Log("The transponder information file " + m_cacheFilePath +
                    " could not be set aside (" + ErrorText(error) + "); it is not overwritten.",
                kLevelError);
            return false;
        }
    }
    Log("The transponder information file " + m_cacheFilePath +
            " could not be set aside: every spare name is taken; it is not overwritten.",
        kLevelError);
    return false;
}

bool CPracticeTable::SaveCache() {
    if (m_setAsidePending) {
        if (!SetAsideUnreadableCache())
            return false;
        m_setAsidePending = false;
    }
    CVxBuffer content(4096);
    content.PutUInt32(kCacheVersion);
    content.PutUInt32(static_cast<uint32_t>(m_infoMap.GetCount()));
    // The map's record of each number, in list order: of two records of one number read from
    // a file, the later one is the one in use.
    for (const auto& info : m_infoList) {
        if (m_infoMap.Lookup(info->GetTransponder()) == info.get())
            info->Serialize(content, false);
    }
    const int error = content.Failed() ? ENOMEM
                                       : ReplaceFileContent(m_cacheFilePath, content.GetData(),
                                                            content.GetLength());
    if (error != 0) {
        Log("The transponder information file " + m_cacheFilePath + " could not be written (" +
                ErrorText(error) + ").",
            kLevelError);
        return false;
    }
    WriteSettings();
    return true;
}
