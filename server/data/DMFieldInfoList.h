#pragma once

#include "server/data/DMFieldList.h"
#include "server/data/DMList.h"

#include <cstdint>
#include <memory>
#include <string>

class CDataManager;

// The competitor field definitions, the only ones kept in a file ("FieldInfo.data"): the ten
// built-in definitions when nothing can be read, at most ten after a load. The event, run and
// merge lists share them for the competitors they hold. Any field message marks the list for
// the next save, whatever came of it (the data manager sees to that).
//
// Used only on the data manager's thread.
class CDMFieldInfoList : public CDMList {
public:
    static const FileForm kFileForm;
    static constexpr size_t kMaxDefinitions = 10;
    // The oldest field definition file that is read.
    static constexpr const char* kUnknownVersion = "Unknown Version";

    explicit CDMFieldInfoList(CDataManager& manager);
    ~CDMFieldInfoList() override;

    CDMFieldList& GetFields() { return m_fields; }

    // Replaces the definitions by the ten built-in ones.
    void CreateDefaultFieldDefinitions();

    void Clear() override;
    // The definitions of the file, the first ten of them.
    bool ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) override;
    void WriteContent(CVxBuffer& block) override;
    // Nothing read: the built-in definitions, to be written at the next save.
    void CompleteLoad(bool read) override;
    void OlderFileRead(uint32_t version) override;
    // The definitions travel as the fourth field list of the full data set, not as records.
    void WriteFullData(CVxBuffer& buffer) override;
    bool WriteFieldList(CVxBuffer& buffer) override;
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    bool HandleFieldMessage(CMessage& message) override;

private:
    CDataManager& m_manager;
    CDMFieldList m_fields;
};
