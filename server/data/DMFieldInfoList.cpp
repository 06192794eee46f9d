/*
 * Keeps the competitor field definitions in step with their file and with the clients' field
 * messages. A load runs ReadContent and then CompleteLoad, which falls back to the built-in
 * definitions when nothing was read. The definitions themselves sit in one CDMFieldList, which
 * parses, sends and logs them; the code here adds the version check, the limit on their number and
 * the defaults. Other record messages get no answer, since the list holds definitions and no
 * records.
 */
#include "server/data/DMFieldInfoList.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/Message.h"
#include "server/data/DataManager.h"
#include "server/data/DataVersion.h"

#include <limits>

// The name used in the backup folder, the sixth entry, is not the name of the file itself: it has
// one letter more.
const CDMList::FileForm CDMFieldInfoList::kFileForm = {
    "FieldInfo.data", "Fields",          "Error loading field info data. ", true, true,
    "FieldsInfo.data", "Fields.data",
};

namespace {

// The language keys of the built-in competitor fields' names, in their order.
constexpr const char* kDefaultNames[CDMFieldInfoList::kMaxDefinitions] = {
    "lgHeader_NatState",  "lgHeader_Sponsor",
    "lgHeader_Make",      "lgHeader_Hometown",
    "lgHeader_Club",      "lgHeader_ModelEngine",
    "lgHeader_Tires",     "lgHeader_Email",
    "lgHeader_Starting_Grid_Comment", "lgHeader_Caused_Accident",
};

}  // namespace

CDMFieldInfoList::CDMFieldInfoList(CDataManager& manager)
    : CDMList(kFileForm), m_manager(manager), m_fields(CDMFieldList::kCompetitors, manager) {}

CDMFieldInfoList::~CDMFieldInfoList() = default;

void CDMFieldInfoList::CreateDefaultFieldDefinitions() {
    m_fields.Clear();
    for (size_t i = 0; i < kMaxDefinitions; ++i) {
        // The name is looked up now and kept as text in the language current at this moment, while
        // the caption stays a language key, from "lgHeader_CarAdditional0" to
        // "lgHeader_CarAdditional9".
        m_fields.AddField(CLanguages::CurrentText(kDefaultNames[i]),
                          "lgHeader_CarAdditional" + std::to_string(i), 50, 100, 0, 0);
    }
}

void CDMFieldInfoList::Clear() {
    m_fields.Clear();
}

bool CDMFieldInfoList::ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) {
    // Checked before anything is cleared, so a version that is too old leaves the definitions as
    // they were.
    if (version < DataVersion::kFieldListOldest) {
        reason = kUnknownVersion;
        return false;
    }
    // Load appends to what is there, so without this a second load would double the definitions.
    m_fields.Clear();
    if (!m_fields.Load(block, version, static_cast<unsigned>(m_manager.GetCodePage()), reason)) {
        return false;
    }
    // More than the consoles can show came from elsewhere; the first ones stay.
    m_fields.Truncate(kMaxDefinitions);
    return true;
}

void CDMFieldInfoList::WriteContent(CVxBuffer& block) {
    m_fields.Save(block);
}

void CDMFieldInfoList::CompleteLoad(bool read) {
    if (!read) {
        CreateDefaultFieldDefinitions();
    }
    // This override replaces the base's version without calling it, so it has to set the mark
    // itself.
    SetModified(true);
}

void CDMFieldInfoList::OlderFileRead(uint32_t version) {
    m_manager.WriteLog("fieldsconvert",
                       "Fields.data file converted from version: " +
                           FormatVersion(version, std::numeric_limits<uint64_t>::max()),
                       CDataManager::kLevelInfo, 0);
}

void CDMFieldInfoList::WriteFullData(CVxBuffer& /*buffer*/) {}

bool CDMFieldInfoList::WriteFieldList(CVxBuffer& buffer) {
    m_fields.WriteAll(buffer);
    // True even with no definitions: WriteAll has then written the zero count itself.
    return true;
}

std::unique_ptr<CMessage> CDMFieldInfoList::HandleMessage(CMessage& /*message*/) {
    return nullptr;
}

bool CDMFieldInfoList::HandleFieldMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_AddField:
            return m_fields.AddFromMessage(message) != nullptr;
        case DM_DeleteField:
            // The result is an index and 0 is the first definition, so success is tested with >=
            // 0.
            return m_fields.RemoveFromMessage(message) >= 0;
        case DM_ModifyField:
            return m_fields.ModifyFromMessage(message);
        default:
            return false;
    }
}
