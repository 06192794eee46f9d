/*
 * Collects what a process knows about itself and its machine, and keeps a clock whose offset and
 * zone bias it shares with other processes. The constructor settles folders, user and system zone
 * bias; Init then joins the shared record, and DiscoverNetwork fills in host names and addresses.
 * A clock read takes the counter, lets RefreshClockCopy renew the process's copy under the mutex
 * when it is old, and combines the counter with what LoadClockCopy returns without a lock.
 * SetSharedClock updates record and copy together. CloseClock leaves the record, both on
 * destruction and at the start of Init.
 */
#include "core/foundation/Package.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/foundation/FileFunctions.h"
#include "core/foundation/SystemFunctions.h"
#include "core/foundation/TextFunctions.h"
#include "platform/process/NetworkInterfaces.h"
#include "platform/process/ProcessEnvironment.h"

namespace {

// Two 64-bit fields, lowest byte first: the offset at byte 0 and the bias at byte 8.
constexpr size_t kClockRecordSize = 16;
// Another process's change to the record can stay unnoticed here for about this long.
constexpr int64_t kClockRefreshUs = 10'000'000;
// Bounds how long a clock read can be held up by the mutex; after that the old copy stays in use.
constexpr auto kClockWait = std::chrono::milliseconds(100);
// Opening waits longer: a process that is just closing the record holds its mutex briefly.
constexpr auto kClockOpenWait = std::chrono::milliseconds(2000);
// Before the first copy, so that the first read always refreshes.
constexpr int64_t kNeverRefreshed = std::numeric_limits<int64_t>::min() / 2;

constexpr uint32_t kLoopback = 0x0100007F;  // 127.0.0.1 in network byte order
constexpr uint32_t kLoopbackMask = 0x000000FF;

// Not owned: the destructor clears it when the package that goes away is still the installed one.
std::atomic<CPackage*> g_current{nullptr};

// Builds the value byte by byte, so neither the alignment of the record nor the host's byte order
// matters. Bytes 01 02 followed by six zeros give 0x0201, which is 513.
int64_t ReadRecordField(const void* record, size_t offset) {
    const auto* bytes = static_cast<const uint8_t*>(record) + offset;
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return static_cast<int64_t>(value);
}

// The counterpart of ReadRecordField: byte i takes the bits from 8 × i upwards. A value of -1
// becomes eight 0xFF bytes and reads back as -1.
void WriteRecordField(void* record, size_t offset, int64_t value) {
    auto* bytes = static_cast<uint8_t*>(record) + offset;
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
}

// The folder of a path, ending in "/".
std::string FolderOf(const std::string& path) {
    // "/opt/app/main" gives "/opt/app/"; a bare file name has no slash and stands for the current
    // folder.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// An empty folder stays empty, because adding the slash would turn it into the root folder.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// The program's own variable wins over the XDG one, and the home folder comes last. Processes must
// arrive at the same text to share a clock, since the lock files and the memory name both derive
// from it.
std::string DataFolder() {
    std::string folder = GetEnvironmentText("TRAMOX_DATA");
    if (folder.empty()) {
        const std::string xdg = GetEnvironmentText("XDG_DATA_HOME");
        folder = !xdg.empty() ? JoinPath(xdg, "tramox")
                              : JoinPath(GetHomeFolder(), ".local/share/tramox");
    }
    return WithSlash(folder);
}

std::string DocumentsFolder() {
    const std::string folder = GetEnvironmentText("TRAMOX_DOCUMENTS");
    return WithSlash(!folder.empty() ? folder : JoinPath(GetHomeFolder(), "Documents/Tramox"));
}

// Changes ASCII letters only, whatever the locale; the bytes of other UTF-8 characters pass
// unchanged.
std::string LowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// 64-bit FNV-1a, with the product wrapping modulo 2^64. The loop takes unsigned chars because a
// negative char would spread its sign into the upper bits. Processes must get equal results for
// equal text, as GetClockMemoryName builds a shared name from it.
uint64_t Fnv1a(const std::string& text) {
    uint64_t hash = 0xCBF29CE484222325;
    for (unsigned char c : text) {
        hash = (hash ^ c) * 0x100000001B3;
    }
    return hash;
}

// A stand-in adapter address when the machine shows none: locally administered, and different
// on every machine so that computer ids don't collide.
std::array<uint8_t, 6> DerivedMacAddress(const std::string& hostName) {
    std::array<uint8_t, 16> id{};
    if (!ReadMachineId(id)) {
        const uint64_t hash = Fnv1a(hostName);
        for (size_t i = 0; i < 8; ++i) {
            id[i] = static_cast<uint8_t>(hash >> (8 * i));
        }
    }
    // Clears the two lowest bits of the first byte, then sets the second: 0xAB becomes 0xA8, then
    // 0xAA. That marks a unicast, locally administered address.
    return {static_cast<uint8_t>((id[0] & 0xFC) | 0x02), id[1], id[2], id[3], id[4], id[5]};
}

}  // namespace

// Runs before the body of a product's subclass constructor, so the product name and number are not
// set yet and nothing here may depend on them. The loopback address and mask stand until
// DiscoverNetwork finds better ones.
CPackage::CPackage()
    : m_processId(GetCurrentProcessId()),
      m_address(kLoopback),
      m_netmask(kLoopbackMask),
      m_lastRefresh(kNeverRefreshed) {
    // Stored without touching the sequence, since no other thread can read the copy during
    // construction.
    m_copyBias.store(GetCurrentTimeZoneBiasUs(), std::memory_order_relaxed);

    const std::string user = GetLoginName();
    if (!user.empty()) {
        m_userName = user;
    }

    const std::string program = GetExecutablePath();
    m_folders[0] = program.empty() ? std::string("./") : FolderOf(program);
    m_folders[1] = DataFolder();
    m_folders[2] = DocumentsFolder();

    std::error_code error;
    // A failure is only reported and construction goes on.
    std::filesystem::create_directories(m_folders[1], error);
    if (error) {
        DebugPrint("Failed to create the data folder %s, error: %d\r\n", m_folders[1].c_str(),
                   error.value());
    }
}

CPackage::~CPackage() {
    CloseClock();
    CPackage* self = this;
    // Exchanges only if this package is still the installed one, so destroying an old package
    // doesn't uninstall its successor. The clock below gets the same test.
    g_current.compare_exchange_strong(self, nullptr);
    CClock* clock = this;
    if (&CClock::Current() == clock) {
        CClock::SetCurrent(nullptr);
    }
}

CPackage* CPackage::Current() {
    return g_current.load(std::memory_order_acquire);
}

void CPackage::SetCurrent(CPackage* package) {
    // The release pairs with the acquire in Current: a thread that sees the pointer also sees the
    // finished package. The caller keeps ownership.
    g_current.store(package, std::memory_order_release);
    CClock::SetCurrent(package);
}

std::string CPackage::GetPath(uint8_t folder) const {
    // Uses find so that asking for an unknown number doesn't add an empty folder.
    const auto found = m_folders.find(folder);
    return found != m_folders.end() ? found->second : std::string();
}

std::string CPackage::GetRunFolder() const {
    std::string folder = JoinPath(GetPath(1), "run/");
    std::error_code error;
    // The error is dropped on purpose of returning the path regardless; Init notices a missing
    // folder when a lock file in it can't be opened.
    std::filesystem::create_directories(folder, error);
    return folder;
}

std::string CPackage::GetConsoleFileName() const {
    return LowerCase(m_productName + m_productSuffix) + "-console";
}

std::string CPackage::GetServerFileName() const {
    return LowerCase(m_productName + m_productSuffix) + "-server";
}

std::string CPackage::GetMutexName() const {
    return "Zel_" + m_productName + "_MUTEX";
}

std::string CPackage::GetProgramObjectName(int number) const {
    return "Zel_" + m_productName + "_PROGRAM" + std::to_string(number);
}

std::string CPackage::GetClockMemoryName() const {
    // Scoped to the data folder like the lock files that guard it.
    char name[64];
    // The longest result is 39 characters and the terminator: 14 for the stem, 8 hex digits, the
    // dot and 16 more digits.
    std::snprintf(name, sizeof name, "/ZelTimeMemory%X.%016llx", m_productNumber,
                  static_cast<unsigned long long>(Fnv1a(GetPath(1))));
    return name;
}

std::string CPackage::GetClockMutexName() const {
    char name[32];
    std::snprintf(name, sizeof name, "ZelTimeMutex%X", m_productNumber);
    return name;
}

int CPackage::GetConnectionPort(int processKind, uint8_t productNumber) const {
    // Product 3 with kind 2 gives 2 + 12 + 51650 = 51664. The step of 4 leaves room for kinds 0 to
    // 3; kind 4 would land on kind 0 of the next product.
    const int product = productNumber == 255 ? (m_productNumber & 0xFF) : productNumber;
    return processKind + product * 4 + 51650;
}

int CPackage::GetTimeServicePort() const {
    // Takes the whole product number, where GetConnectionPort keeps the low byte of the own one:
    // 300 gives 52950 here but counts as 44 there.
    return m_productNumber + 52650;
}

// Holds the mutex while it decides who is the creator, opens the memory and clears the record, so
// that another process can't join halfway through.
bool CPackage::Init() {
    CloseClock();
    const std::string run = GetRunFolder();
    if (m_clockMutex.Open(JoinPath(run, GetClockMutexName())) != 0 ||
        !m_clockMutex.Lock(kClockOpenWait)) {
        return false;
    }
    // Whoever finds no other user holding the users' lock is the first: the record is new to
    // this set of processes, even if a crashed process left the memory behind.
    char users[32];
    std::snprintf(users, sizeof users, "ZelTimeMemory%X", m_productNumber);
    bool opened = m_clockUsers.Open(JoinPath(run, users)) == 0;
    if (opened) {
        // Exclusive access is granted only while no other process holds the lock shared, which is
        // what makes this one the creator.
        m_clockCreator = m_clockUsers.TryLock(CLockFile::Mode::kExclusive);
        // Nobody else can test the lock while the mutex is held, so the change is safe.
        opened = m_clockUsers.TryLock(CLockFile::Mode::kShared);
    }
    // Opened after the users' lock is held, so a process that is leaving can't get that lock
    // exclusively and remove the memory in between.
    opened = opened && m_clockMemory.Open(GetClockMemoryName(), kClockRecordSize) == 0;
    if (opened && m_clockCreator) {
        // Zero in both fields means "not set yet" to RefreshClockCopy. A process that isn't the
        // creator leaves the fields alone.
        WriteRecordField(m_clockMemory.Data(), 0, 0);
        WriteRecordField(m_clockMemory.Data(), 8, 0);
    }
    m_clockMutex.Unlock();
    // Comes after the unlock because CloseClock takes the same mutex itself.
    if (!opened) {
        CloseClock();
        return false;
    }
    // Makes the next clock read fetch the new record at once instead of trusting the age of an
    // earlier copy.
    m_lastRefresh.store(kNeverRefreshed, std::memory_order_relaxed);
    return true;
}

// May be called when nothing is open. If the mutex can't be had in time, the process still leaves
// but doesn't remove the memory; the next creator clears the old values.
void CPackage::CloseClock() {
    if (!m_clockUsers.IsOpen()) {
        m_clockMemory.Close();
        return;
    }
    const bool locked = m_clockMutex.Lock(kClockOpenWait);
    m_clockUsers.Unlock();
    // The last user removes the memory, as the system removes a named object with its last
    // handle.
    if (locked && m_clockUsers.TryLock(CLockFile::Mode::kExclusive)) {
        CSharedMemory::Remove(GetClockMemoryName());
        m_clockUsers.Unlock();
    }
    m_clockUsers.Close();
    m_clockMemory.Close();
    m_clockCreator = false;
    if (locked) {
        m_clockMutex.Unlock();
    }
}

int64_t CPackage::GetCounterTimeUs() {
    return GetMonotonicTimeUs();
}

int64_t CPackage::GetClockTimeUs() {
    // Read once, so the age test and the result use the same instant. With offset 5000, counter
    // 200 and bias 3000 the result is 2200; a zone ahead of universal time therefore has a
    // negative bias.
    const int64_t counter = GetCounterTimeUs();
    RefreshClockCopy(counter);
    int64_t offset = 0;
    int64_t bias = 0;
    LoadClockCopy(offset, bias);
    return offset + counter - bias;
}

int64_t CPackage::GetTimeZoneBiasUs() {
    int64_t offset = 0;
    int64_t bias = 0;
    // Doesn't refresh the copy, so a changed bias shows only after a clock read has renewed it.
    LoadClockCopy(offset, bias);
    return bias;
}

int64_t CPackage::GetSharedClockUs(bool withCounter) {
    const int64_t counter = GetCounterTimeUs();
    if (!m_clockMemory.IsOpen()) {
        return withCounter ? counter : 0;
    }
    RefreshClockCopy(counter);
    int64_t offset = 0;
    int64_t bias = 0;
    LoadClockCopy(offset, bias);
    return withCounter ? offset + counter : offset;
}

// This process sees the new values at once, others at their next refresh. Passing 0 for both
// leaves the others on their old copy, because that looks like a record nobody has set.
bool CPackage::SetSharedClock(int64_t offset, int64_t bias) {
    if (!m_clockMemory.IsOpen() || !m_clockMutex.Lock(kClockWait)) {
        return false;
    }
    WriteRecordField(m_clockMemory.Data(), 0, offset);
    WriteRecordField(m_clockMemory.Data(), 8, bias);
    StoreClockCopy(offset, bias);
    m_clockMutex.Unlock();
    return true;
}

void CPackage::RefreshClockCopy(int64_t counter) {
    if (!m_clockMemory.IsOpen() ||
        counter - m_lastRefresh.load(std::memory_order_relaxed) <= kClockRefreshUs) {
        return;
    }
    if (m_clockMutex.Lock(kClockWait)) {
        const int64_t offset = ReadRecordField(m_clockMemory.Data(), 0);
        const int64_t bias = ReadRecordField(m_clockMemory.Data(), 8);
        // A record nobody has set yet leaves the process on its own zone bias.
        if (offset != 0 || bias != 0) {
            StoreClockCopy(offset, bias);
        }
        m_clockMutex.Unlock();
    }
    // Also set when the mutex timed out, so that not every following clock read waits again; the
    // next attempt comes after the full interval.
    m_lastRefresh.store(counter, std::memory_order_relaxed);
}

// Needs one writer at a time, which the callers ensure by holding m_clockMutex. The sequence goes
// from, say, 4 to 5 during the change and then to 6.
void CPackage::StoreClockCopy(int64_t offset, int64_t bias) {
    // A reader that sees either new value also sees the odd sequence before it, and retries.
    const uint32_t sequence = m_copySequence.load(std::memory_order_relaxed);
    m_copySequence.store(sequence + 1, std::memory_order_relaxed);
    m_copyOffset.store(offset, std::memory_order_release);
    m_copyBias.store(bias, std::memory_order_release);
    m_copySequence.store(sequence + 2, std::memory_order_release);
}

// Spins instead of sleeping, as a writer needs just a few stores. A reader that began at 4 and
// finds 6 at the end may hold one old and one new value, so it reads both again.
void CPackage::LoadClockCopy(int64_t& offset, int64_t& bias) const {
    for (;;) {
        const uint32_t before = m_copySequence.load(std::memory_order_acquire);
        offset = m_copyOffset.load(std::memory_order_acquire);
        bias = m_copyBias.load(std::memory_order_acquire);
        if ((before & 1) == 0 && m_copySequence.load(std::memory_order_relaxed) == before) {
            return;
        }
    }
}

// When the interfaces can't be listed, the addresses and the MAC address keep their earlier
// values, though the host names are already replaced.
bool CPackage::DiscoverNetwork() {
    m_hostName = GetLocalHostName();
    uint32_t wanted = 0;
    // A host name that doesn't resolve is common on Linux machines; the name then stands for
    // itself and the first interface that isn't the loopback is taken.
    if (!ResolveHostName(m_hostName, m_fullHostName, wanted)) {
        m_fullHostName = m_hostName;
    }

    std::vector<NetworkInterface> interfaces;
    if (const int error = ListIpv4Interfaces(interfaces); error != 0) {
        DebugPrint("Failed calling WSAIoctl, Error: %d\r\n", error);
        return false;
    }
    // The interface of the resolved address; else the first one that isn't a loopback (a host
    // name may resolve to a loopback address of its own); else the last one listed.
    const bool wantedIsLoopback = (ntohl(wanted) >> 24) == 127;
    const NetworkInterface* matched = nullptr;
    const NetworkInterface* firstOther = nullptr;
    m_addresses.clear();
    for (const NetworkInterface& item : interfaces) {
        if (matched == nullptr && !wantedIsLoopback && item.address == wanted) {
            matched = &item;
        }
        if (firstOther == nullptr && (item.flags & IFF_LOOPBACK) == 0) {
            firstOther = &item;
        }
        if (item.address != kLoopback) {
            m_addresses.push_back(item.address);
        }
    }
    const NetworkInterface* chosen = matched != nullptr      ? matched
                                     : firstOther != nullptr ? firstOther
                                     : interfaces.empty()    ? nullptr
                                                             : &interfaces.back();
    // With no interface at all the previous address, at first the loopback, remains and the call
    // still succeeds.
    if (chosen != nullptr) {
        m_address = chosen->address;
        m_netmask = chosen->netmask;
        m_broadcast = chosen->broadcast;
        m_interfaceFlags = chosen->flags;
    }

    std::array<uint8_t, 6> mac{};
    if (!GetFirstAdapterMac(mac)) {
        DebugPrint("Error: unable to get the MAC address (using test format).\r\n");
        mac = DerivedMacAddress(m_hostName);
    }
    m_macAddress = 0;
    for (size_t i = 0; i < mac.size(); ++i) {
        // Widened before the shift, which reaches 40 bits. 02:11:22:33:44:55 becomes
        // 0x554433221102.
        m_macAddress |= static_cast<uint64_t>(mac[i]) << (8 * i);
    }
    return true;
}

std::string CPackage::GetIpAddressText() const {
    return FormatIpAddress(m_address);
}

std::string CPackage::GetNetmaskText() const {
    return FormatIpAddress(m_netmask);
}

bool CPackage::IsInLocalSubnet(uint32_t address) const {
    return ((address ^ m_address) & m_netmask) == 0;
}

bool CPackage::IsFeatureEnabled(int feature) const {
    const auto found = m_features.find(feature);
    // A feature that was never set counts as disabled, the same as one set to 0.
    return found != m_features.end() && found->second != 0;
}
