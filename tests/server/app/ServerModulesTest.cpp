#include "server/app/ServerModules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(ServerModulesTest, ModulesAreRegisteredInStartOrderEachWithAFactory) {
    std::vector<std::pair<uint16_t, std::string>> registered;
    for (const ModuleDefinition& definition : GetServerModules()) {
        registered.emplace_back(definition.moduleId, definition.name);
        EXPECT_TRUE(definition.factory) << definition.name;
        EXPECT_FALSE(definition.withoutThread) << definition.name;
    }
    // The file server comes first, the decoder manager after the data and result managers.
    const std::vector<std::pair<uint16_t, std::string>> expected = {
        {1, "File Server"},
        {4, "Data Manager"},
        {3, "Virtual Decoder Manager"},
    };
    EXPECT_EQ(registered, expected);
}

}  // namespace
