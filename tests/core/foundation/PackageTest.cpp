/*
 * Exercises the package object, which supplies folders, ports, object names, network facts and a
 * clock shared between processes. The clock adds an offset from a shared memory record to a local
 * counter and subtracts a time zone bias; Init creates the record or attaches to it, and must come
 * before SetSharedClock. The record's name depends on the data folder, so the fixture's temporary
 * folder gives each of its tests a clock of its own. Checks that need a second process or a
 * changed environment can run in a child, whose exit code tells which of them failed.
 */
#include "core/foundation/Package.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/process/ProcessEnvironment.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

// Clock values, offsets and biases are all in microseconds.
constexpr int64_t kSecond = 1'000'000;

// A package of product 22 whose counter the test moves by hand.
class CCounterPackage : public CPackage {
public:
    // The expected ports in ConnectionPortTest depend on this number wherever a case passes 255 as
    // the product.
    CCounterPackage() { m_productNumber = 22; }
    int64_t GetCounterTimeUs() override { return m_counter.load(); }
    void Advance(int64_t us) { m_counter += us; }

private:
    // Atomic because ReadersNeverSeeHalfAnUpdate reads the clock from several threads at once.
    // With a start other than zero, a result that leaves out the counter is visibly different.
    std::atomic<int64_t> m_counter{1000 * kSecond};
};

// Opens without O_CREAT, so the probe cannot bring the object into being itself. Closing the
// descriptor does not remove the object.
bool ClockMemoryExists(const std::string& name) {
    const int fd = shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TRAMOX_DATA", (m_dir.Path() / "data").c_str(), 1);
        setenv("TRAMOX_DOCUMENTS", (m_dir.Path() / "docs").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TRAMOX_DATA");
        unsetenv("TRAMOX_DOCUMENTS");
    }
    // Outlives the packages made in a test body, since the fixture is destroyed after the body's
    // local variables.
    TempDir m_dir;
};

TEST_F(PackageTest, FoldersComeFromTheEnvironment) {
    CCounterPackage package;
    const std::string exe = GetExecutablePath();
    // The + 1 keeps the slash, because the folder paths end in one.
    EXPECT_EQ(package.GetPath(0), exe.substr(0, exe.rfind('/') + 1));
    EXPECT_EQ(package.GetPath(1), (m_dir.Path() / "data").string() + "/");
    EXPECT_EQ(package.GetPath(2), (m_dir.Path() / "docs").string() + "/");
    EXPECT_EQ(package.GetPath(7), "");
    // SetUp only names this folder, so its existence shows that the package creates it.
    EXPECT_TRUE(std::filesystem::is_directory(package.GetPath(1)));
    EXPECT_EQ(package.GetRunFolder(), package.GetPath(1) + "run/");
    EXPECT_TRUE(std::filesystem::is_directory(package.GetRunFolder()));
}

struct FallbackCase {
    bool xdg;  // with XDG_DATA_HOME set
    const char* data;
};

class PackageFallbackTest : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(PackageFallbackTest, DataAndDocumentsFolders) {
    TempDir dir;
    const FallbackCase c = GetParam();
    const std::string root = dir.Path().string();
    // HOME and the XDG variable are changed in the child alone, which leaves the environment of
    // later tests as it was.
    EXPECT_EQ(RunInChildProcess([&] {
                  unsetenv("TRAMOX_DATA");
                  unsetenv("TRAMOX_DOCUMENTS");
                  setenv("HOME", root.c_str(), 1);
                  c.xdg ? setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1)
                        : unsetenv("XDG_DATA_HOME");
                  CPackage package;
                  return package.GetPath(1) == root + c.data &&
                                 package.GetPath(2) == root + "/Documents/Tramox/"
                             ? 0
                             : 1;
              }),
              0);
}

// Without XDG_DATA_HOME the data folder falls back to .local/share under HOME. The documents
// folder is the same in both cases.
INSTANTIATE_TEST_SUITE_P(Cases, PackageFallbackTest,
                         ::testing::Values(FallbackCase{true, "/xdg/tramox/"},
                                           FallbackCase{false, "/.local/share/tramox/"}));

TEST_F(PackageTest, DefaultsBeforeDiscovery) {
    CPackage package;
    EXPECT_EQ(package.GetProductNumber(), 0);
    EXPECT_EQ(package.GetProcessKind(), 3);
    EXPECT_EQ(package.GetProcessId(), static_cast<uint32_t>(getpid()));
    EXPECT_FALSE(package.IsRemote());
    EXPECT_EQ(package.GetAddress(), 0x0100007Fu);
    EXPECT_EQ(package.GetBroadcastAddress(), 0xFFFFFFFFu);
    EXPECT_FALSE(package.GetUserName().empty());
    EXPECT_FALSE(package.IsClockCreator());
}

TEST_F(PackageTest, AFeatureIsEnabledWhileItsValueIsNotZero) {
    CPackage package;
    EXPECT_FALSE(package.IsFeatureEnabled(8201)) << "an empty table";
    package.SetFeature(8201, 1);
    package.SetFeature(8202, 0);
    EXPECT_TRUE(package.IsFeatureEnabled(8201));
    EXPECT_FALSE(package.IsFeatureEnabled(8202));
    package.SetFeature(8201, 0);
    EXPECT_FALSE(package.IsFeatureEnabled(8201));
}

struct PortCase {
    int kind;
    uint8_t product;
    int port;
};

class ConnectionPortTest : public ::testing::TestWithParam<PortCase> {};

TEST_P(ConnectionPortTest, FollowsKindAndProduct) {
    TempDir dir;
    setenv("TRAMOX_DATA", dir.Path().c_str(), 1);
    CCounterPackage package;
    EXPECT_EQ(package.GetConnectionPort(GetParam().kind, GetParam().product), GetParam().port);
    EXPECT_EQ(package.GetTimeServicePort(), 52672);
    unsetenv("TRAMOX_DATA");
}

// The ports fit 51650 + 4 * product + kind, where product 255 stands for the package's own number,
// 22. Kind 3 with 255 gives 51650 + 88 + 3 = 51741, and kind 3 with product 7 gives 51650 + 28 + 3
// = 51681.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectionPortTest,
                         ::testing::Values(PortCase{0, 255, 51738}, PortCase{1, 255, 51739},
                                           PortCase{3, 255, 51741}, PortCase{3, 7, 51681},
                                           PortCase{0, 0, 51650}));

TEST_F(PackageTest, NamesOfObjects) {
    CCounterPackage package;
    EXPECT_EQ(package.GetClockMutexName(), "ZelTimeMutex16");
    // With a start position of 0, rfind can match only at the very beginning, so this tests the
    // prefix.
    EXPECT_EQ(package.GetClockMemoryName().rfind("/ZelTimeMemory16.", 0), 0u);
    // The memory belongs to the data folder.
    const std::string name = package.GetClockMemoryName();
    setenv("TRAMOX_DATA", (m_dir.Path() / "other").c_str(), 1);
    CCounterPackage other;
    EXPECT_NE(other.GetClockMemoryName(), name);
}

TEST_F(PackageTest, ClockWithoutSharedRecordRunsOnTheCounter) {
    CCounterPackage package;
    const int64_t bias = package.GetTimeZoneBiasUs();
    EXPECT_EQ(bias, GetCurrentTimeZoneBiasUs());
    // Init was not called, so there is no record and the offset counts as 0: the clock is the
    // counter less the bias.
    EXPECT_EQ(package.GetClockTimeUs(), 1000 * kSecond - bias);
    // The argument true adds the counter to the offset, while false gives the offset alone.
    EXPECT_EQ(package.GetSharedClockUs(true), 1000 * kSecond);
    EXPECT_EQ(package.GetSharedClockUs(false), 0);
    EXPECT_FALSE(package.SetSharedClock(1, 2));
}

TEST_F(PackageTest, ZoneBiasAndClockOfAZoneAheadOfUniversalTime) {
    EXPECT_EQ(RunInChildProcess([] {
                  // POSIX counts zone offsets westward, so UTC-1 lies one hour ahead of universal
                  // time and its bias is -3600 seconds.
                  setenv("TZ", "UTC-1", 1);
                  CPackage package;
                  if (package.GetTimeZoneBiasUs() != -3600 * kSecond || !package.Init()) {
                      return 1;
                  }
                  const int64_t utc = GetUniversalTimeUs();
                  package.SetSharedClock(utc - package.GetCounterTimeUs(),
                                         package.GetTimeZoneBiasUs());
                  // The clock shows the universal time of an instant between the setting and
                  // the read after it, an hour ahead, however long the process waited between
                  // them; a microsecond either way is the rounding of the two clocks.
                  const int64_t clock = package.GetClockTimeUs();
                  const int64_t after = GetUniversalTimeUs();
                  const int64_t shown = clock - 3600 * kSecond;
                  return shown >= utc - 1 && shown <= after + 1 ? 0 : 2;
              }),
              0);
}

TEST_F(PackageTest, SecondProcessSeesTheClockAndDoesNotResetIt) {
    CCounterPackage package;
    ASSERT_TRUE(package.Init());
    EXPECT_TRUE(package.IsClockCreator());
    const int64_t offset = 1'700'000'000 * kSecond;
    const int64_t bias = -3600 * kSecond;
    ASSERT_TRUE(package.SetSharedClock(offset, bias));
    // Subtracting the negative bias moves the clock forward: 1,700,000,000 + 1000 + 3600 =
    // 1,700,004,600 seconds.
    EXPECT_EQ(package.GetClockTimeUs(), offset + 1000 * kSecond - bias);

    // The child attaches, finds the values, and changes them.
    EXPECT_EQ(RunInChildProcess([&] {
                  // The parent's package still uses the record, so Init here must attach to it and
                  // not become the creator.
                  CCounterPackage attached;
                  if (!attached.Init() || attached.IsClockCreator()) {
                      return 1;
                  }
                  if (attached.GetSharedClockUs(false) != offset ||
                      attached.GetTimeZoneBiasUs() != bias) {
                      return 2;
                  }
                  return attached.SetSharedClock(offset + 5 * kSecond, bias) ? 0 : 3;
              }),
              0);

    // This process copies the record again only after 10 seconds of its counter.
    package.Advance(10 * kSecond);
    // At exactly 10 seconds the earlier copy is still in use; one microsecond more makes the
    // package fetch the child's values.
    EXPECT_EQ(package.GetSharedClockUs(false), offset);
    package.Advance(1);
    EXPECT_EQ(package.GetSharedClockUs(false), offset + 5 * kSecond);
    // The counter now stands at 1000 s + 10 s + 1 us, which is added to the new offset.
    EXPECT_EQ(package.GetSharedClockUs(true), offset + 5 * kSecond + 1010 * kSecond + 1);
    EXPECT_TRUE(package.IsClockCreator());
}

TEST_F(PackageTest, LastUserRemovesTheRecord) {
    std::string name;
    {
        CCounterPackage first;
        ASSERT_TRUE(first.Init());
        // Kept outside the block because the name is needed after both packages are gone.
        name = first.GetClockMemoryName();
        ASSERT_TRUE(first.SetSharedClock(42 * kSecond, 0));
        {
            CCounterPackage second;  // a second user in this process counts as another user
            ASSERT_TRUE(second.Init());
            EXPECT_FALSE(second.IsClockCreator());
        }
        // The second user has gone, but the first still holds the record, so it must not be
        // removed yet.
        EXPECT_TRUE(ClockMemoryExists(name));
    }
    EXPECT_FALSE(ClockMemoryExists(name));

    CCounterPackage next;
    ASSERT_TRUE(next.Init());
    EXPECT_TRUE(next.IsClockCreator());
    // The new record starts at 0 and not at the 42 seconds set by the earlier users.
    EXPECT_EQ(next.GetSharedClockUs(false), 0);
}

// A process that ends without its destructors cannot give up the record in the normal way. The
// next Init must still see that nobody uses it, become the creator and drop the offset of 99
// seconds.
TEST_F(PackageTest, CreatorAfterACrashedUserStartsAfresh) {
    std::string name;
    EXPECT_EQ(RunInChildProcess([&] {
                  CCounterPackage crashed;
                  crashed.Init();
                  crashed.SetSharedClock(99 * kSecond, 7);
                  _exit(crashed.IsClockCreator() ? 0 : 1);  // no destructor runs
                  return 1;
              }),
              0);
    CCounterPackage package;
    ASSERT_TRUE(package.Init());
    EXPECT_TRUE(package.IsClockCreator());
    EXPECT_EQ(package.GetSharedClockUs(false), 0);
}

TEST_F(PackageTest, ReadersNeverSeeHalfAnUpdate) {
    CCounterPackage package;
    ASSERT_TRUE(package.Init());
    // Offset and bias always change together, so every whole copy gives the counter itself.
    std::atomic<bool> stop{false};
    // The readers only count mismatches, and the test checks the sum once they have been joined.
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (package.GetClockTimeUs() != 1000 * kSecond) {
                    ++torn;
                }
            }
        });
    }
    // Offset and bias are equal in every update and cancel out. An offset from update 5 paired
    // with a bias from update 4 would put the clock 1,000,003 us off.
    for (int64_t value = 1; value <= 20'000; ++value) {
        package.SetSharedClock(value * 1'000'003, value * 1'000'003);
    }
    // Must come before the joins, since the readers loop until they see it.
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(PackageTest, InstalledPackageIsTheProcessClock) {
    // Holds only if no package is installed in this process when the test begins.
    EXPECT_EQ(CPackage::Current(), nullptr);
    {
        CCounterPackage package;
        CPackage::SetCurrent(&package);
        EXPECT_EQ(CPackage::Current(), &package);
        // A counter of 1000 seconds is the one CCounterPackage starts with, so the process clock
        // is now the package.
        EXPECT_EQ(CClock::Current().GetCounterTimeUs(), 1000 * kSecond);
    }
    // A package that goes away uninstalls itself.
    EXPECT_EQ(CPackage::Current(), nullptr);
    EXPECT_NE(CClock::Current().GetCounterTimeUs(), 1000 * kSecond);
}

TEST_F(PackageTest, NetworkDiscovery) {
    CPackage package;
    ASSERT_TRUE(package.DiscoverNetwork());
    EXPECT_FALSE(package.GetHostName().empty());
    EXPECT_FALSE(package.GetFullHostName().empty());
    EXPECT_NE(package.GetMacAddress(), 0u);
    // A MAC address has six bytes and so stays below 2^48.
    EXPECT_LT(package.GetMacAddress(), uint64_t{1} << 48);
    for (uint32_t address : package.GetAddresses()) {
        EXPECT_NE(address, 0x0100007Fu);
    }
    EXPECT_EQ(package.GetIpAddressText().empty(), false);

    // Addresses that differ from the own one only outside the netmask are local.
    const uint32_t own = package.GetAddress();
    const uint32_t mask = package.GetNetmask();
    EXPECT_TRUE(package.IsInLocalSubnet(own));
    EXPECT_TRUE(package.IsInLocalSubnet(own ^ (~mask & 0x80000000u)) || mask == 0xFFFFFFFF);
    if (mask != 0) {
        // Isolates the lowest set bit of the mask: 0x00FFFFFF gives 1. Flipping that bit changes
        // the network part of the address, so it must no longer be local. A mask of 0 has no such
        // bit, hence the condition.
        const uint32_t lowestMaskBit = mask & (~mask + 1);
        EXPECT_FALSE(package.IsInLocalSubnet(own ^ lowestMaskBit));
    }
}

}  // namespace
