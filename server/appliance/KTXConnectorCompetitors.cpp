// The appliance's own lists of competitors and transponders: read for the consoles and the data
// manager, written from transponder translations and exported competitors (the master only).
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "server/appliance/KTXConnector.h"
#include "server/appliance/SdkAccessors.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <utility>

using namespace DecoderManagerMessageIds;

namespace {

// Translations the data manager reads from module 3.
constexpr uint16_t kAddTranslation = 0x0080;
constexpr uint16_t kModifyTranslation = 0x0081;
// User-data values are read into this many characters, terminator included.
constexpr size_t kUserDataWidth = 128;

// HandleReadCompetitors sends these values in array order, and HandleExportCompetitors pairs
// exported.additional[i] with the key at index i. Reordering the array would therefore move values
// to other fields on both paths.
const char* const kAdditionalKeys[] = {
    "tramox_Additional1", "tramox_Additional2", "tramox_Additional3", "tramox_Additional4",
    "tramox_Additional5", "tramox_Additional6", "tramox_Additional7", "tramox_Additional8"};

// Parses leading decimal digits and ignores the rest: "1234x" gives 1234. Empty text, a leading
// space or minus sign, or a number beyond 32 bits leaves the initial 0, because from_chars does
// not touch the value on failure.
uint32_t ParseTransponder(const std::string& text) {
    uint32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

// The number of competitors is not known until the list has been walked, so a zero is written
// first and overwritten at the end. Each record is the transponder as a 32-bit number followed by
// 19 strings in a fixed order, and a reader has to consume them in that same order.
void CKTXConnector::HandleReadCompetitors(CMessage& /*request*/) {
    std::unique_ptr<CMessage> message = NewMessage(VDM_CompetitorList);
    message->PutUInt32(0);
    uint32_t count = 0;
    const auto userData = [this](const SdkCompetitor& competitor, const char* key) {
        std::string value = GetUserData(SdkList::kCompetitor, competitor.id, key);
        // Leaves room for the terminator: a value of 127 characters passes unchanged, one of 200
        // is cut to 127.
        if (value.size() >= kUserDataWidth) {
            value.resize(kUserDataWidth - 1);
        }
        return value;
    };
    for (const SdkCompetitor& competitor : CopyList<SdkCompetitor>(SdkList::kCompetitor)) {
        message->PutUInt32(competitor.transponder)
            .PutString(GetSdkText(competitor.number))
            .PutString(GetSdkText(competitor.firstName))
            .PutString(GetSdkText(competitor.lastName))
            .PutString(GetSdkText(competitor.className))
            .PutString(GetSdkText(competitor.text))
            .PutString(userData(competitor, "tramox_DriverReg"))
            .PutString(std::to_string(competitor.secondTransponder))
            .PutString(userData(competitor, "tramox_ThirdTransponder"))
            .PutString(userData(competitor, "tramox_Points"));
        for (const char* key : kAdditionalKeys) {
            message->PutString(userData(competitor, key));
        }
        message->PutString(userData(competitor, "tramox_Label")).PutString(std::string());
        ++count;
    }
    // The end is remembered before going back to position 0, so that after the count is filled in
    // the position is again behind the last record.
    const uint32_t end = message->GetLength();
    message->SetPosition(0);
    message->PutUInt32(count);
    message->SetPosition(end);
    Broadcast(*message);
}

// Sends two messages per translated transponder rather than one list. A translatedNumber of -1
// marks a transponder without a translation, which is skipped.
void CKTXConnector::HandleReadTransponders(CMessage& /*request*/) {
    for (const SdkTransponder& transponder : CopyList<SdkTransponder>(SdkList::kTransponder)) {
        if (transponder.translatedNumber == -1) {
            continue;
        }
        // Added when the data manager has none for the transponder, then set to this number.
        const std::string number = std::to_string(transponder.translatedNumber);
        for (const uint16_t id : {kAddTranslation, kModifyTranslation}) {
            std::unique_ptr<CMessage> message = NewMessage(id);
            message->PutUInt32(transponder.code).PutString(number);
            Broadcast(*message);
        }
    }
}

// The answer carries 0 when this server may not write or has no SDK, and 1 after the changes have
// been committed. A request too short to hold the count is left to RefuseShort and gets no answer
// from here.
void CKTXConnector::HandleWriteTransponders(CMessage& request) {
    const auto answer = [this](int32_t written) {
        std::unique_ptr<CMessage> message = NewMessage(VDM_TranspondersWritten);
        message->PutInt32(written);
        Broadcast(*message);
    };
    if (!IsMaster() || m_sdk == nullptr) {
        answer(0);
        return;
    }
    uint32_t count = 0;
    request.GetUInt32(count);
    if (RefuseShort(request)) {
        return;
    }
    // Only the pairs present are read, whatever the count claims.
    constexpr uint32_t kPairSize = 8;
    // A pair is two 32-bit numbers. With a claimed count of 1000 but 20 bytes left, 20 / 8 gives 2
    // pairs, and the last 4 bytes stay unread.
    count = std::min(count, (request.GetLength() - request.GetPosition()) / kPairSize);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t code = 0;
        uint32_t number = 0;
        request.GetUInt32(code).GetUInt32(number);
        // Update yields the existing record for editing; a null result means the code is not in
        // the list yet, so a record is inserted under it. The same update-or-insert pattern serves
        // both records in HandleExportCompetitors.
        SdkObject* object = m_sdk->Update(m_applianceHandle, SdkList::kTransponder, code);
        if (object == nullptr) {
            object = m_sdk->Insert(m_applianceHandle, SdkList::kTransponder, code);
        }
        if (auto* transponder = SdkAs<SdkTransponder>(object)) {
            // The cast keeps the bits, so a number sent as 0xFFFFFFFF is stored as -1, the value
            // HandleReadTransponders treats as no translation.
            transponder->translatedNumber = static_cast<int32_t>(number);
        }
    }
    // One commit after the loop covers the whole batch, so the edits are not committed pair by
    // pair.
    m_sdk->ChangesCommit(m_applianceHandle);
    answer(1);
}

// Writes one exported competitor to two records, first the transponder and then the competitor,
// each with its own commit. The request is read completely before the first SDK call, so a
// truncated one changes nothing.
void CKTXConnector::HandleExportCompetitors(CMessage& request) {
    if (!IsMaster() || m_sdk == nullptr) {
        return;
    }
    J6CompetitorExport exported;
    if (!exported.ReadFrom(request)) {
        RefuseShort(request);
        return;
    }
    const int64_t code = exported.transponder;
    SdkObject* object = m_sdk->Update(m_applianceHandle, SdkList::kTransponder, code);
    if (object == nullptr) {
        object = m_sdk->Insert(m_applianceHandle, SdkList::kTransponder, code);
    }
    // User data of the record: the named texts, then the eight additional ones.
    using Texts = std::initializer_list<std::pair<const char*, const std::string*>>;
    // Serves both records, which differ in their named texts but share the additional ones. The
    // pairs hold pointers into exported, so the lambda must not be used after that object is gone.
    const auto addUserData = [this, &exported](SdkList list, int64_t id, Texts values) {
        for (const auto& [key, value] : values) {
            m_sdk->AddUserData(m_applianceHandle, list, id, key, *value);
        }
        for (size_t i = 0; i < std::size(kAdditionalKeys); ++i) {
            m_sdk->AddUserData(m_applianceHandle, list, id, kAdditionalKeys[i],
                               exported.additional[i]);
        }
    };
    if (auto* transponder = SdkAs<SdkTransponder>(object)) {
        addUserData(SdkList::kTransponder, code,
                    {{"tramox_FirstName", &exported.firstName},
                     {"tramox_LastName", &exported.lastName},
                     {"tramox_No", &exported.number},
                     {"tramox_Class", &exported.className},
                     {"tramox_CarBikeReg", &exported.carRegistration},
                     {"tramox_DriverReg", &exported.driverRegistration},
                     {"tramox_SecondTransponder", &exported.secondTransponder},
                     {"tramox_ThirdTransponder", &exported.thirdTransponder},
                     {"tramox_Points", &exported.points}});
        // An empty label leaves the label already stored on the transponder as it is.
        if (!exported.label.empty()) {
            SetSdkText(transponder->label, exported.label);
        }
        // Committed before the competitor is looked up, so the early return below cannot lose it.
        m_sdk->ChangesCommit(m_applianceHandle);
    }

    // The appliance knows a competitor by the car registration.
    object = m_sdk->Update(m_applianceHandle, SdkList::kCompetitor, exported.carRegistration);
    if (object == nullptr) {
        object = m_sdk->Insert(m_applianceHandle, SdkList::kCompetitor, exported.carRegistration);
    }
    auto* competitor = SdkAs<SdkCompetitor>(object);
    if (competitor == nullptr) {
        return;  // the transponder part stays written
    }
    SetSdkText(competitor->number, exported.number);
    SetSdkText(competitor->firstName, exported.firstName);
    SetSdkText(competitor->lastName, exported.lastName);
    SetSdkText(competitor->className, exported.className);
    // The last argument says whether there is a transponder at all: number 0 counts as none here,
    // while the second transponder counts as given as soon as its text is not empty.
    SetCompetitorTransponder(*competitor, exported.transponder, exported.transponder != 0);
    SetCompetitorSecondTransponder(*competitor, ParseTransponder(exported.secondTransponder),
                                   !exported.secondTransponder.empty());
    // Holds what was not set as a field of the competitor above. HandleReadCompetitors reads these
    // same keys back, so a renamed key has to change in both places.
    addUserData(SdkList::kCompetitor, competitor->id,
                {{"tramox_DriverReg", &exported.driverRegistration},
                 {"tramox_ThirdTransponder", &exported.thirdTransponder},
                 {"tramox_Points", &exported.points},
                 {"tramox_Label", &exported.label}});
    m_sdk->ChangesCommit(m_applianceHandle);
}
