/*
 * Checks the table of modules that the server registers: ids, names and order, and that every
 * entry has a factory. Two further tests look up one entry by its id, call the factory and check
 * the type of the object that comes back. No kernel is started; the modules are just built, inside
 * a test environment, and destroyed again.
 */
#include "server/app/ServerModules.h"

#include "server/app/VirtualDecoderManager.h"
#include "server/results/ResultManager.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Entries are collected into a vector, so the comparison covers the order as well as the contents.
// Adding, moving or renaming a module means changing the expected list too.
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
        {5, "Result Manager"},
        {3, "Virtual Decoder Manager"},
        {19, "J6 Data Manager"},
        {8, "2-way Manager"},
        {32, "Sorvane feed"},
    };
    EXPECT_EQ(registered, expected);
}

TEST(ServerModulesTest, DecoderManagerIsMadeWithItsApplianceConnector) {
    // Created before the module and destroyed after it, because the module lives inside the loop.
    CKernelTestEnvironment environment;
    for (const ModuleDefinition& definition : GetServerModules()) {
        if (definition.moduleId != CVirtualDecoderManager::kModuleId) {
            continue;
        }
        const auto module = definition.factory();
        // The cast gives null for any other type, so the ASSERT has to come before the pointer is
        // used.
        const auto* manager = dynamic_cast<const CVirtualDecoderManager*>(module.get());
        ASSERT_NE(manager, nullptr);
        EXPECT_TRUE(manager->HasConnector());
        // Its settings hold the appliance login's password.
        EXPECT_TRUE(definition.ownerOnlySettings);
        // Leaves the test, not just the loop, so the failure after the loop is reached only when
        // no entry matched.
        return;
    }
    ADD_FAILURE() << "no decoder manager registered";
}

TEST(ServerModulesTest, ResultManagerIsMadeByItsFactory) {
    CKernelTestEnvironment environment;
    for (const ModuleDefinition& definition : GetServerModules()) {
        if (definition.moduleId != CResultManager::kModuleId) {
            continue;
        }
        const auto module = definition.factory();
        EXPECT_NE(dynamic_cast<const CResultManager*>(module.get()), nullptr);
        return;
    }
    // Without this a table that lacks the module would pass, since the loop would simply check
    // nothing.
    ADD_FAILURE() << "no result manager registered";
}

}  // namespace
