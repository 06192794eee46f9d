/*
 * Runs one update check as a small state machine. Start sends the request, OnRequestDone hands the
 * answer to EvaluateAnswer, and Download opens the address that was found. Every step stores its
 * result through SetState, which tells the owner; the product, running version and answer are kept
 * so that GetStateText can build its text later. Comparing versions and judging an answer are
 * static and use no object state.
 */
#include "console/app/VersionCheck.h"

#include "core/foundation/Languages.h"
#include "core/foundation/SystemFunctions.h"
#include "platform/ui/IUrlOpener.h"

#include <json/json.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr const char* kPlatformWords[] = {"windows", "mac"};
constexpr std::string_view kSecureScheme = "https://";

// The parts of a dotted number; false when the text is none.
bool SplitVersion(const std::string& text, std::vector<uint32_t>& parts) {
    parts.clear();
    const char* position = text.data();
    const char* const end = text.data() + text.size();
    for (;;) {
        uint32_t part = 0;
        // Reading into an unsigned number refuses signs and blanks. "5.9" gives 5, stops at the
        // dot, then gives 9 at the end; "5." fails because nothing is left to read after the dot.
        const auto [stop, error] = std::from_chars(position, end, part);
        if (error != std::errc() || stop == position) {
            return false;  // empty, not digits, or too large
        }
        parts.push_back(part);
        if (stop == end) {
            return true;
        }
        if (*stop != '.') {
            return false;
        }
        position = stop + 1;
    }
}

bool IsSecureAddress(const std::string& url) {
    // Refuses the bare scheme without a host, and keeps the loop below inside the text.
    if (url.size() <= kSecureScheme.size()) {
        return false;
    }
    for (size_t i = 0; i < kSecureScheme.size(); ++i) {
        const char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kSecureScheme[i]) {
            return false;
        }
    }
    return true;
}

std::string StringMember(const Json::Value& root, const char* name) {
    // Reading a missing name from a constant object yields null and so an empty string. The root
    // must be an object, which EvaluateAnswer checks before calling this.
    const Json::Value& member = root[name];
    return member.isString() ? member.asString() : std::string();
}

}  // namespace

CVersionCheck::CVersionCheck(Notify notify, CHttpRequest::Executor executor, std::string service,
                             IUrlOpener& urlOpener)
    : m_notify(std::move(notify)),
      m_service(std::move(service)),
      m_urlOpener(urlOpener),
      m_request(std::move(executor)) {}

CVersionCheck::~CVersionCheck() = default;

std::string CVersionCheck::FormatVersionWord(uint32_t word) {
    char text[32];
    // For example, 0x05090003 gives "5.9.3".
    std::snprintf(text, sizeof text, "%u.%u.%u", word >> 24, (word >> 16) & 0xFF, word & 0xFFFF);
    return text;
}

bool CVersionCheck::CompareVersions(const std::string& a, const std::string& b, int& order) {
    std::vector<uint32_t> left;
    std::vector<uint32_t> right;
    if (!SplitVersion(a, left) || !SplitVersion(b, right)) {
        return false;
    }
    order = 0;
    // The first differing part decides. "5.10" against "5.9" compares 10 with 9 and gives 1, where
    // comparing the texts would put it lower.
    for (size_t i = 0; i < std::max(left.size(), right.size()) && order == 0; ++i) {
        const uint32_t l = i < left.size() ? left[i] : 0;
        const uint32_t r = i < right.size() ? right[i] : 0;
        order = l < r ? -1 : (l > r ? 1 : 0);
    }
    return true;
}

CVersionCheck::State CVersionCheck::EvaluateAnswer(const std::string& text,
                                                   const std::string& runningVersion,
                                                   Answer& answer) {
    // Clears what an earlier answer left. The members are filled in before they are judged, so a
    // failed check can still leave texts here.
    answer = {};
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const Json::Exception& error) {
        errors = error.what();  // nesting deeper than the reader allows
    }
    if (!parsed) {
        DebugPrint("Error in JSON parser: %s\r\n", errors.c_str());
        return kFailed;
    }
    if (!root.isObject()) {
        DebugPrint("Error in JSON parser: the version answer is no object\r\n");
        return kFailed;
    }
    answer.number = StringMember(root, "number");
    answer.url = StringMember(root, "url");
    answer.md5sum = StringMember(root, "md5sum");
    // The checksum may be absent; the number and the address may not.
    if (answer.number.empty() || answer.url.empty()) {
        return kFailed;
    }
    int order = 0;
    if (!CompareVersions(answer.number, runningVersion, order)) {
        DebugPrint("The version service offered \"%s\", which is no version number\r\n",
                   answer.number.c_str());
        return kFailed;
    }
    // Tested before the order is used, so even an answer that offers nothing newer fails with an
    // unsuitable address.
    if (!IsSecureAddress(answer.url)) {
        DebugPrint("The version service offered an update address that is not https\r\n");
        return kFailed;
    }
    return order > 0 ? kNewVersion : kUpToDate;
}

bool CVersionCheck::Start(const std::string& product, const std::string& runningVersion,
                          int platform) {
    // Relies on the numbering of State: kChecking (5) and kDownloadStarted (7) block a new check,
    // while the lower values allow one. A new state's number decides on which side it falls.
    if (m_state >= kChecking) {
        return false;
    }
    // Set directly, not through SetState, so the owner is told of kChecking but not of this reset.
    m_state = kIdle;
    m_answer = {};
    SetState(kChecking);
    m_product = product;
    m_runningVersion = runningVersion;
    // The result is still true: the check was accepted, and its failure reaches the owner as a
    // state. The same holds when Send returns a negative number.
    if (m_service.empty()) {
        DebugPrint("No version service is set for this build; the check fails.\r\n");
        SetState(kFailed);
        return true;
    }
    // Any value other than kMac counts as Windows, which keeps the index within the table.
    const char* word = kPlatformWords[platform == kMac ? kMac : kWindows];
    if (m_request.Send(this, m_service + "/version/" + product + "/" + word) < 0) {
        SetState(kFailed);
    }
    return true;
}

void CVersionCheck::OnRequestDone(bool success) {
    if (!success) {
        if (m_state == kChecking) {
            SetState(kFailed);
        }
        return;
    }
    const char* response = m_request.GetResponse();
    if (m_request.GetResponseLength() == 0 || response == nullptr || *response == '\0') {
        SetState(kFailed);
        return;
    }
    if (m_state == kChecking) {
        // The answer is evaluated into m_answer before SetState runs, so the owner finds it
        // complete when notified.
        SetState(EvaluateAnswer(std::string(response, m_request.GetResponseLength()),
                                m_runningVersion, m_answer));
    }
}

bool CVersionCheck::Download() {
    if (m_state != kNewVersion) {
        return false;
    }
    m_urlOpener.Open(m_answer.url);
    // From this state both a second Download and another Start are refused.
    SetState(kDownloadStarted);
    return true;
}

std::string CVersionCheck::GetStateText(uint32_t state) const {
    const CLanguages* languages = CLanguages::Current();
    if (languages == nullptr) {
        return {};
    }
    switch (state) {
        case kFailed:
            return languages->GetText("lgLabel_VersionCheckError");
        case kUpToDate:
            return languages->FormatText("lgLabel_VersionCheckOk", m_product);
        case kNewVersion:
            return languages->FormatText("lgLabel_VersionCheckExpired", m_product,
                                         m_answer.number);
        case kChecking:
            return languages->GetText("lgLabel_VersionCheckChecking");
        case kDownloadStarted:
            return languages->FormatText("lgLabel_VersionCheckDownloadStarted", m_product);
        default:
            return languages->GetText("lgLabel_Idle");
    }
}

void CVersionCheck::SetState(uint32_t state) {
    // Stored before the owner is told, so a callback that asks GetState sees the new value.
    m_state = state;
    if (m_notify) {
        m_notify(state);
    }
}
