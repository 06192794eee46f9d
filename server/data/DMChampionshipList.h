#pragma once

#include "core/model/BaseChampionship.h"
#include "server/data/DMList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CDataManager;

// The championships: three texts under ids that the list gives, kept in "Championships.data",
// changed by the championship messages and copied to every client. The server never looks into
// the texts; only its deletion log quotes the second as the name. A file of a release before
// UTF-8 texts is rewritten as soon as it was read.
//
// Used only on the data manager's thread.
class CDMChampionshipList : public CDMList {
public:
    static const FileForm kFileForm;

    explicit CDMChampionshipList(CDataManager& manager);
    ~CDMChampionshipList() override;

    void Clear() override;
    bool ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) override;
    void WriteContent(CVxBuffer& block) override;
    // Loaded or not, the list is not written until a championship message arrives; a file read
    // from a release before UTF-8 texts is written at once in the current layout.
    void CompleteLoad(bool read) override;
    // The count and each championship in its message form, ascending ids.
    void WriteFullData(CVxBuffer& buffer) override;
    // DM_AddChampionship (the next id), DM_ModifyChampionship and DM_DeleteChampionship (held
    // ids only): applied, answered and copied to every other client. The list is written at the
    // next save whatever came of the message.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;

    // Holds the championship under its id (replacing one of that id); the next id moves past it.
    void AddChampionshipToMap(std::unique_ptr<CBaseChampionship> championship);
    const CBaseChampionship* Find(uint32_t id) const;
    uint32_t GetNextId() const { return m_nextId; }

private:
    std::unique_ptr<CMessage> Add(CMessage& message);
    std::unique_ptr<CMessage> Modify(CMessage& message, uint32_t id);
    std::unique_ptr<CMessage> Delete(CMessage& message, uint32_t id);
    std::unique_ptr<CMessage> Reply(uint16_t id, CMessage& request, CBaseChampionship* record,
                                    uint32_t recordId);

    CDataManager& m_manager;
    uint32_t m_nextId = 0;
    uint32_t m_readVersion = 0;  // the version word of the file last read; 0 when none was
    std::map<uint32_t, std::unique_ptr<CBaseChampionship>> m_championships;
};
