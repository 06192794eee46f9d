#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/foundation/Clock.h"
#include "platform/process/LockFile.h"
#include "platform/process/NamedMutex.h"
#include "platform/process/SharedMemory.h"

// The process and the machine it runs on: product identity, process kind and id, folders, user
// and host, network addresses, and the process's clock. Each program creates one package (its
// product's subclass) first thing at start-up and installs it with SetCurrent.
//
// The clock is shared by all processes that share a data folder: a 16-byte record in shared
// memory holds the offset from the counter to universal time and the time zone bias. The first
// process to open it is its creator (IsClockCreator); a process that only attaches finds the
// values the others set. Named mutexes are lock files in the data folder's "run" folder.
//
// Threads: the constructor, Init, DiscoverNetwork and the setters run during start-up; the
// clock functions may be called from any thread afterwards.
class CPackage : public CClock {
public:
    CPackage();
    ~CPackage() override;
    CPackage(const CPackage&) = delete;
    CPackage& operator=(const CPackage&) = delete;

    // Opens the shared clock; false when it can't be opened, and the process then runs on the
    // counter alone.
    virtual bool Init();

    // The installed package (null before one is installed). Installing also makes the package
    // the process's clock.
    static CPackage* Current();
    static void SetCurrent(CPackage* package);

    // Folder 0: the program folder, 1: the data folder, 2: the documents folder; each ends in
    // "/". A number without a folder gives an empty text.
    std::string GetPath(uint8_t folder) const;
    // The data folder's "run" folder, which holds the lock files of the named mutexes; created
    // when missing.
    std::string GetRunFolder() const;

    std::string GetConsoleFileName() const;
    std::string GetServerFileName() const;
    std::string GetMutexName() const;
    std::string GetProgramObjectName(int number) const;
    // The shared memory object of the clock (one per data folder) and the name of the lock file
    // of its mutex in the run folder.
    std::string GetClockMemoryName() const;
    std::string GetClockMutexName() const;

    // kind + product × 4 + 51650; product number 255 stands for the own product.
    int GetConnectionPort(int processKind, uint8_t productNumber) const;
    int GetTimeServicePort() const;

    int64_t GetCounterTimeUs() override;
    int64_t GetClockTimeUs() override;
    int64_t GetTimeZoneBiasUs() override;
    // The shared offset, plus the counter when asked (universal time); without a shared record
    // the counter or 0.
    int64_t GetSharedClockUs(bool withCounter);
    // Writes both values into the shared record (and this process's copy); false when the record
    // isn't open or its mutex can't be had within 100 ms.
    bool SetSharedClock(int64_t offset, int64_t bias);
    // True when this process opened the shared clock first, so that it initialises the record.
    bool IsClockCreator() const { return m_clockCreator; }

    // Finds host names, addresses and the MAC address; false when the interface list can't be
    // read.
    bool DiscoverNetwork();
    std::string GetIpAddressText() const;
    std::string GetNetmaskText() const;
    // True when the address (network byte order) lies in the own subnet.
    bool IsInLocalSubnet(uint32_t address) const;

    int GetProductNumber() const { return m_productNumber; }
    uint32_t GetVersion() const { return m_version; }
    uint64_t GetBuildNumber() const { return m_buildNumber; }
    uint32_t GetLinkVersion() const { return m_linkVersion; }
    const std::string& GetCompanyName() const { return m_companyName; }
    const std::string& GetProductName() const { return m_productName; }
    const std::string& GetProductSuffix() const { return m_productSuffix; }
    const std::string& GetShortName() const { return m_shortName; }
    const std::string& GetVersionText() const { return m_versionText; }
    const std::string& GetReleaseName() const { return m_releaseName; }

    // The product's feature table: a feature is enabled while its value is not 0. Start-up, or
    // the user interface thread of a console as it connects to a server.
    bool IsFeatureEnabled(int feature) const;
    void SetFeature(int feature, uint32_t value) { m_features[feature] = value; }

    int GetProcessKind() const { return m_processKind; }
    void SetProcessKind(int kind) { m_processKind = kind; }
    uint32_t GetProcessId() const { return m_processId; }
    // Set by a console connected to a server on another machine. Any thread.
    bool IsRemote() const { return m_remote.load(std::memory_order_relaxed); }
    void SetRemote(bool remote) { m_remote.store(remote, std::memory_order_relaxed); }

    const std::string& GetHostName() const { return m_hostName; }
    const std::string& GetFullHostName() const { return m_fullHostName; }
    const std::string& GetUserName() const { return m_userName; }
    uint32_t GetAddress() const { return m_address; }
    uint32_t GetNetmask() const { return m_netmask; }
    uint32_t GetBroadcastAddress() const { return m_broadcast; }
    uint32_t GetInterfaceFlags() const { return m_interfaceFlags; }
    // The first adapter's address, first byte lowest: the machine's computer id.
    uint64_t GetMacAddress() const { return m_macAddress; }
    const std::vector<uint32_t>& GetAddresses() const { return m_addresses; }

protected:
    int m_productNumber = 0;
    uint32_t m_version = 0;
    uint64_t m_buildNumber = 0;
    uint32_t m_linkVersion = 0;
    std::string m_companyName;
    std::string m_productName;
    std::string m_productSuffix;
    std::string m_shortName;
    std::string m_versionText;
    std::string m_releaseName;

private:
    std::map<int, uint32_t> m_features;
    void CloseClock();
    // Copies the shared record when the last copy is older than the refresh interval.
    void RefreshClockCopy(int64_t counter);
    void StoreClockCopy(int64_t offset, int64_t bias);
    void LoadClockCopy(int64_t& offset, int64_t& bias) const;

    std::map<uint8_t, std::string> m_folders;
    int m_processKind = 3;
    uint32_t m_processId = 0;
    std::atomic<bool> m_remote{false};
    std::string m_hostName;
    std::string m_fullHostName;
    std::string m_userName = "unknown";
    uint32_t m_address;
    uint32_t m_netmask;
    uint32_t m_broadcast = 0xFFFFFFFF;
    uint32_t m_interfaceFlags = 0;
    uint64_t m_macAddress = 0;
    std::vector<uint32_t> m_addresses;

    // The shared clock. The record is read and written only while m_clockMutex is held.
    CSharedMemory m_clockMemory;
    CNamedMutex m_clockMutex;
    CLockFile m_clockUsers;  // held shared while this process uses the record
    bool m_clockCreator = false;
    std::atomic<int64_t> m_lastRefresh;
    // The process's copy of the record, written under m_clockMutex and read without a lock: a
    // reader retries while m_copySequence is odd or changes under it.
    std::atomic<uint32_t> m_copySequence{0};
    std::atomic<int64_t> m_copyOffset{0};
    std::atomic<int64_t> m_copyBias{0};
};
