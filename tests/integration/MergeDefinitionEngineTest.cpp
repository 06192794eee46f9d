// A merge defined and saved in the console, calculated by the result manager: the merge record a
// console's CMergeDefinition commits is handed to the result engine as the data manager would
// pass it on, and the engine applies the definition's requirement.
#include "console/championship/MergeDefinition.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/ModifyMerge.h"
#include "server/results/MergeCellFields.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/server/results/MergeEngineFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Championship::CMergeDefinition;

class MergeDefinitionEngineTest : public MergeEngineFixture {
protected:
    // The merge record the console commits for the definition.
    std::unique_ptr<CModifyMerge> SavedByConsole(CMergeDefinition& definition) {
        RMCommFixture console;
        console.Load();
        definition.SetData(&console.Comm());
        EXPECT_TRUE(definition.Save(true, 0));
        for (CMessage* message : console.Sent()) {
            if (message->GetId() == DM_AddMerge) {
                message->Rewind();
                auto merge = std::make_unique<CModifyMerge>();
                uint32_t id = 0;
                message->GetUInt32(id);
                merge->Serialize(*message, true);
                return merge;
            }
        }
        return nullptr;
    }

    // A race merge of the first run requiring 10 laps, saved by the console and calculated: the
    // published rows.
    std::vector<std::string> CalculateMinimumLaps(int32_t keepNotQualified) {
        Enter(kRun1, 1, "A", 0, 0, 12);
        Enter(kRun1, 2, "B", 0, 0, 9);
        Enter(kRun1, 3, "C", 0, 0, 10);
        CMergeDefinition definition;
        EXPECT_TRUE(definition.Load(CMergeDefinition::kNewMerge, static_cast<int32_t>(kEvent)));
        definition.SetMergeKind(CMergeDefinition::kKindRace);
        definition.SetGroupBy(0);
        definition.AddResult(kRun1);
        definition.SetRequirementKind(CMergeDefinition::kRequireMinimumLaps);
        definition.SetMinimumLaps(10);
        definition.SetKeepNotQualified(keepNotQualified);
        const std::unique_ptr<CModifyMerge> saved = SavedByConsole(definition);
        if (saved == nullptr) {
            ADD_FAILURE() << "the console saved no merge";
            return {};
        }
        EXPECT_EQ(saved->GetFlags() & CMergeDefinition::kFlagCalculate,
                  CMergeDefinition::kFlagCalculate);
        m_sent.clear();
        SendMerge(DM_AddMerge, kMerge, saved->GetType(), saved->GetFlags(),
                  saved->GetParameters().GetStringValue("XML"));
        return Published();
    }

    // The registrations of the published rows, with "-" after those not qualified.
    std::vector<std::string> Published() {
        std::vector<std::string> rows;
        for (const PublishedRow& row : PublishedRows()) {
            rows.push_back(row.row->GetRegistration() +
                           (MergeCellFields::IsQualified(*row.row) ? "" : "-"));
        }
        return rows;
    }
};

// Competitors of 12, 9 and 10 laps under a requirement of 10 laps at least.
TEST_F(MergeDefinitionEngineTest, AMinimumLapsRequirementDropsTheCompetitorBelowTheLimit) {
    EXPECT_EQ(CalculateMinimumLaps(0), (std::vector<std::string>{"A", "C"}));
}

TEST_F(MergeDefinitionEngineTest, AMinimumLapsRequirementThatKeepsMarksTheCompetitorBelowIt) {
    EXPECT_EQ(CalculateMinimumLaps(1), (std::vector<std::string>{"A", "C", "B-"}));
}

}  // namespace
