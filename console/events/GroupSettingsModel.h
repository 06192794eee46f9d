#pragma once

#include <cstdint>
#include <string>

class CRMComm;

// The group dialog's rules: the group's name and description, changed in one commit.
class GroupSettingsModel {
public:
    // In characters, kept by the edits.
    static constexpr int kNameLimit = 100;
    static constexpr int kDescriptionLimit = 200;

    // The store is not owned and outlives the model.
    GroupSettingsModel(CRMComm& comm, uint32_t groupId);

    // Whether the store holds the group.
    bool Exists() const;
    std::string GetName() const;
    std::string GetDescription() const;
    // The dialog's header: "&Modify %s" in the language with the group's name.
    std::string HeaderText() const;
    // Writes the name (an empty one too) and the description and commits them; false, with
    // nothing sent, when the group is gone.
    bool Apply(const std::string& name, const std::string& description);

private:
    CRMComm& m_comm;
    uint32_t m_groupId;
};
