#pragma once

#include "core/model/BaseTxTranslation.h"
#include "server/data/DMList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CDataManager;

// The transponder translations: texts under ids that the consoles (or the appliance link)
// choose, kept in "TxTranslations.data", changed by the translation messages and copied to
// every client. A file of an older release ("TxTranslationSetup.dat") is read when the current
// one is missing.
//
// Used only on the data manager's thread.
class CDMTxTranslationList : public CDMList {
public:
    static const FileForm kFileForm;

    explicit CDMTxTranslationList(CDataManager& manager);
    ~CDMTxTranslationList() override;

    void Clear() override;
    bool ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) override;
    void WriteContent(CVxBuffer& block) override;
    // TxTranslationSetup.dat was read (the current file was missing).
    void OlderFileRead(uint32_t version) override;
    // The count and each translation in its message form.
    void WriteFullData(CVxBuffer& buffer) override;
    // DM_AddTxTranslation (a new id only), DM_ModifyTxTranslation and DM_DeleteTxTranslation
    // (held ids only): applied, answered and copied to every other client. The list is written
    // at the next save whatever came of the message.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;

    const CBaseTxTranslation* Find(uint32_t id) const;
    size_t GetCount() const { return m_translations.size(); }

private:
    std::unique_ptr<CMessage> Reply(uint16_t id, CMessage& request, CBaseTxTranslation* record,
                                    uint32_t recordId);

    CDataManager& m_manager;
    std::map<uint32_t, std::unique_ptr<CBaseTxTranslation>> m_translations;
};
