// The practice table's transponder information file in a test's own data folder: written from
// the layout by hand and read back, damaged in the ways a crash or a disk leaves it, and the
// owner information documents that fill it.
#include "server/results/PracticeTable.h"

#include "core/model/BasePassing.h"
#include "server/results/PracticeObserver.h"
#include "server/results/PracticeRow.h"
#include "server/results/PracticeTransponderInfo.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/server/appliance/LoggingModule.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct OwnerTexts {
    uint32_t transponder;
    // In the file's order: number, class, nickname, first name, last name, picture, colour.
    std::vector<std::string> texts;
};

// The file as the layout has it: little-endian words, texts as a 32-bit length and the bytes.
class CacheBytes {
public:
    CacheBytes& Word(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
        return *this;
    }
    CacheBytes& Text(const std::string& text) {
        Word(static_cast<uint32_t>(text.size()));
        m_bytes += text;
        return *this;
    }
    CacheBytes& Record(const OwnerTexts& owner) {
        Word(owner.transponder);
        for (const std::string& text : owner.texts)
            Text(text);
        return *this;
    }
    const std::string& Get() const { return m_bytes; }

private:
    std::string m_bytes;
};

const OwnerTexts kAnn{10000, {"12", "Rental", "Flash", "Ann", "Lee", "http://pics/ann.png", "red"}};
const OwnerTexts kBob{123456, {"7", "Club", "", "Bob", "Marsh", "", "#00FF00"}};
const OwnerTexts kCyd{0x06000123, {"99", "Junior", "Cyd", "Cydney", "Ito", "", "blue"}};

std::string CacheOf(const std::vector<OwnerTexts>& owners, uint32_t version = 0x01000000) {
    CacheBytes bytes;
    bytes.Word(version).Word(static_cast<uint32_t>(owners.size()));
    for (const OwnerTexts& owner : owners)
        bytes.Record(owner);
    return bytes.Get();
}

std::vector<std::string> TextsOf(const CPracticeTransponderInfo& info) {
    return {info.GetNumber(),   info.GetClass(),          info.GetNickname(), info.GetFirstName(),
            info.GetLastName(), info.GetPictureAddress(), info.GetColour()};
}

class PracticeCacheTest : public ::testing::Test {
protected:
    fs::path CacheFile() const {
        return m_environment.Data().Path() / "Data" / "TransponderInfo.data";
    }
    void WriteCache(const std::string& bytes) {
        fs::create_directories(CacheFile().parent_path());
        WriteFile(CacheFile(), bytes);
    }
    std::unique_ptr<CPracticeTable> MakeTable() {
        return std::make_unique<CPracticeTable>(m_module, nullptr, nullptr);
    }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(CacheFile().parent_path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static CBasePassing FinishPassing(uint32_t transponder, int64_t timeUs) {
        CBasePassing passing(1);
        passing.SetTransponderCode(transponder);
        passing.SetTimelineId(0x0101);
        passing.SetTime(timeUs);
        return passing;
    }

    CKernelTestEnvironment m_environment;
    LoggingModule m_module;
};

class CountingView : public CPracticeObserver {
public:
    void OnPracticeChanged(int32_t kind, CPracticeSubject*, CPracticeRow*, int32_t) override {
        kinds.push_back(kind);
    }
    std::vector<int32_t> kinds;
};

}  // namespace

TEST_F(PracticeCacheTest, AFileWrittenFromTheLayoutIsReadAndSavedBackByteForByte) {
    const std::string fixture = CacheOf({kAnn, kBob, kCyd});
    WriteCache(fixture);
    auto table = MakeTable();
    EXPECT_TRUE(m_module.lines.empty());
    ASSERT_EQ(table->GetInfoCount(), 3U);
    for (const OwnerTexts& owner : {kAnn, kBob, kCyd}) {
        const CPracticeTransponderInfo* info = table->FindInfo(owner.transponder);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(TextsOf(*info), owner.texts);
        // Loaded records are due at once: their next refresh time is not stored.
        EXPECT_EQ(info->GetNextRefreshTime(), 0);
    }
    fs::remove(CacheFile());
    ASSERT_TRUE(table->SaveCache());
    EXPECT_EQ(ReadFile(CacheFile()), fixture);
    // Written through a temporary file that is gone afterwards.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"TransponderInfo.data"});
}

TEST_F(PracticeCacheTest, AMissingFileIsCreatedEmptyAndTheDefaultsSaved) {
    auto table = MakeTable();
    EXPECT_TRUE(fs::exists(CacheFile()));
    EXPECT_EQ(fs::file_size(CacheFile()), 0U);
    EXPECT_TRUE(m_module.lines.empty());
    ASSERT_TRUE(table->SaveCache());
    EXPECT_EQ(ReadFile(CacheFile()), CacheOf({}));
    EXPECT_EQ(m_module.m_settings[CPracticeTable::kCacheTimeoutKey], "14400");
    EXPECT_EQ(m_module.m_settings[CPracticeTable::kMinimumLapTimeKey], "15");
    EXPECT_EQ(m_module.m_settings[CPracticeTable::kTimeoutKey], "3600");
}

TEST_F(PracticeCacheTest, ADamagedFileKeepsTheCompleteRecordsAndIsSetAsideBeforeTheNextSave) {
    const std::string whole = CacheOf({kAnn, kBob, kCyd});
    const std::string twoRecords = CacheOf({kAnn, kBob}).substr(8);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<uint32_t> kept;
    };
    const Case cases[] = {
        {"three bytes", whole.substr(0, 3), {}},
        {"the header alone", whole.substr(0, 8), {}},
        {"cut inside the third record's texts",
         whole.substr(0, whole.size() - 6),
         {kAnn.transponder, kBob.transponder}},
        {"cut inside a text's length",
         whole.substr(0, 8 + twoRecords.size() + 4 + 2),
         {kAnn.transponder, kBob.transponder}},
        {"a count far beyond the records",
         CacheBytes().Word(0x01000000).Word(0x7FFFFFFF).Get() + CacheOf({kAnn}).substr(8),
         {kAnn.transponder}},
        {"a text length beyond the file",
         CacheBytes().Word(0x01000000).Word(1).Word(10000).Word(0xFFFFFFF0).Get(),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(CacheFile().parent_path());
        m_module.Clear();
        m_module.m_settings = {{CPracticeTable::kTimeoutKey, "900"}};
        WriteCache(c.bytes);
        auto table = MakeTable();
        EXPECT_EQ(table->GetInfoCount(), c.kept.size());
        for (uint32_t transponder : c.kept)
            EXPECT_NE(table->FindInfo(transponder), nullptr);
        ASSERT_EQ(m_module.lines.size(), 1U);
        EXPECT_NE(m_module.lines[0].text.find("ends early or is damaged"), std::string::npos)
            << m_module.lines[0].text;
        EXPECT_EQ(m_module.lines[0].level, 10);
        // The settings are still read.
        EXPECT_EQ(table->GetRowTimeout(), 900'000'000);

        // Not overwritten before it was moved aside, whole.
        ASSERT_TRUE(table->SaveCache());
        EXPECT_EQ(ReadFile(CacheFile().string() + ".bad"), c.bytes);
        table.reset();
        auto reread = MakeTable();
        EXPECT_EQ(reread->GetInfoCount(), c.kept.size());
        EXPECT_EQ(FolderEntries(),
                  (std::vector<std::string>{"TransponderInfo.data", "TransponderInfo.data.bad"}));
    }
}

TEST_F(PracticeCacheTest, ANewerFileIsNotReadButTheSettingsAre) {
    const std::string newer = CacheOf({kAnn}, 0x01000001);
    WriteCache(newer);
    WriteFile(CacheFile().string() + ".bad", "an older damaged file");
    m_module.m_settings = {{CPracticeTable::kMinimumLapTimeKey, "20"}};
    auto table = MakeTable();
    EXPECT_EQ(table->GetInfoCount(), 0U);
    EXPECT_EQ(table->GetMinimumLapTime(), 20'000'000);
    ASSERT_EQ(m_module.lines.size(), 1U);
    EXPECT_NE(m_module.lines[0].text.find("0x01000001"), std::string::npos);

    table.reset();  // saves
    EXPECT_EQ(ReadFile(CacheFile().string() + ".bad"), "an older damaged file");
    EXPECT_EQ(ReadFile(CacheFile().string() + ".bad-2"), newer);
    EXPECT_EQ(ReadFile(CacheFile()), CacheOf({}));
}

TEST_F(PracticeCacheTest, ACacheThatCannotBeOpenedLeavesTheDefaultsAndTheStoredSettings) {
    fs::create_directories(CacheFile());  // a folder where the file should be
    m_module.m_settings = {{CPracticeTable::kTimeoutKey, "900"}};
    auto table = MakeTable();
    EXPECT_EQ(table->GetRowTimeout(), CPracticeTable::kDefaultTimeoutUs);
    ASSERT_EQ(m_module.lines.size(), 1U);
    EXPECT_NE(m_module.lines[0].text.find("could not be read"), std::string::npos);

    // What is in the way is moved aside, not removed; the operator's settings stay as stored.
    ASSERT_TRUE(table->SaveCache());
    EXPECT_TRUE(fs::is_directory(CacheFile().string() + ".bad"));
    EXPECT_EQ(ReadFile(CacheFile()), CacheOf({}));
    EXPECT_EQ(m_module.m_settings[CPracticeTable::kTimeoutKey], "900");
    EXPECT_FALSE(m_module.m_settings.count(CPracticeTable::kMinimumLapTimeKey));
}

TEST_F(PracticeCacheTest, OfTwoRecordsOfOneTransponderTheLaterIsUsedAndSaved) {
    OwnerTexts older = kAnn;
    older.texts[2] = "Old nickname";
    WriteCache(CacheOf({older, kBob, kAnn}));
    auto table = MakeTable();
    EXPECT_TRUE(m_module.lines.empty());
    EXPECT_EQ(table->GetInfoCount(), 2U);
    EXPECT_EQ(table->FindInfo(kAnn.transponder)->GetNickname(), "Flash");
    ASSERT_TRUE(table->SaveCache());
    EXPECT_EQ(ReadFile(CacheFile()), CacheOf({kBob, kAnn}));
}

TEST_F(PracticeCacheTest, AnOwnerDocumentFillsKnownTranspondersAndMarksTheirRows) {
    WriteCache(CacheOf({kAnn, kBob}));
    auto table = MakeTable();
    CountingView view;
    table->AddObserver(&view);
    table->AddPassing(FinishPassing(kBob.transponder, 1'000'000));
    view.kinds.clear();

    const std::string document =
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<competitors>)"
        R"(<competitor transponder="123456" nickname="B&amp;B" firstname="Robert" )"
        R"(lastname="Marsh" pictureurl="http://pics/bob.png" color="green"/>)"
        R"(<any transponder="10000" firstname="Anne"/>)"
        R"(<competitor transponder="55555" nickname="Nobody"/>)"
        R"(</competitors>)";
    ASSERT_TRUE(table->ApplyTransponderInfo(document));
    const CPracticeTransponderInfo* bob = table->FindInfo(kBob.transponder);
    EXPECT_EQ(TextsOf(*bob), (std::vector<std::string>{"7", "Club", "B&B", "Robert", "Marsh",
                                                       "http://pics/bob.png", "green"}));
    // Absent attributes empty the texts; number and class come only from the file.
    EXPECT_EQ(TextsOf(*table->FindInfo(kAnn.transponder)),
              (std::vector<std::string>{"12", "Rental", "", "Anne", "", "", ""}));
    EXPECT_EQ(table->FindInfo(55555), nullptr);
    EXPECT_EQ(bob->GetNextRefreshTime(),
              m_environment.Clock().GetClockTimeUs() + CPracticeTable::kDefaultCacheTimeoutUs);
    // Bob has a row, Ann none.
    EXPECT_EQ(view.kinds, std::vector<int32_t>{CPracticeTable::kRowsModified});
    EXPECT_EQ(table->FindRow(kBob.transponder)->GetDisplayName(), "B&B");
    table->RemoveObserver(&view);
}

TEST_F(PracticeCacheTest, AnythingButAnOwnerDocumentChangesNothing) {
    WriteCache(CacheOf({kAnn}));
    auto table = MakeTable();
    const char* documents[] = {
        R"(<competitors><c transponder="10000" nickname="X"></competitors>)",
        R"(<drivers><c transponder="10000" nickname="X"/></drivers>)",
        "",
        "not xml at all",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        EXPECT_FALSE(table->ApplyTransponderInfo(document));
        EXPECT_EQ(TextsOf(*table->FindInfo(kAnn.transponder)), kAnn.texts);
    }
}

TEST_F(PracticeCacheTest, TheTableSavesWhenItGoes) {
    {
        auto table = MakeTable();
        table->AddPassing(FinishPassing(kCyd.transponder, 1'000'000));
        table->AddPassing(FinishPassing(kAnn.transponder, 1'000'000));
    }
    OwnerTexts cyd{kCyd.transponder, std::vector<std::string>(7)};
    OwnerTexts ann{kAnn.transponder, std::vector<std::string>(7)};
    EXPECT_EQ(ReadFile(CacheFile()), CacheOf({cyd, ann}));
}
