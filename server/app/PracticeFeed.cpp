/*
 * Turns changes of two server views into text lines for the TCP clients. Start opens the views and
 * then the port; after that the view notices drive everything. OnViewColumnsChanged stores where
 * each column stands, and OnViewRowsChanged uses those positions to format rows and publish them
 * as one text. Until the columns have been reported every index is -1, and the lines carry empty
 * values. Notices are matched to a view by comparing pointers with m_practice and m_practiceInfo.
 */
#include "server/app/PracticeFeed.h"

#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewList.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/BaseModule.h"
#include "feeds/transport/TCPIPServer.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

int PortFromEnvironment(int fallback) {
    const char* value = std::getenv(CPracticeFeed::kPortVariable);
    if (value == nullptr || *value == '\0') {
        return fallback;
    }
    const char* end = value + std::strlen(value);
    int port = 0;
    const auto [stop, error] = std::from_chars(value, end, port);
    // The whole text must be a number from 0 to 65535. "50021" is taken; "50021x", " 50021" and
    // "70000" give the fallback, the first because parsing stops before the end. 0 is valid and
    // leaves the choice of port to the system.
    if (error != std::errc() || stop != end || port < 0 || port > 0xFFFF) {
        return fallback;
    }
    return port;
}

// The cell's text in that column, or the empty text.
const std::string& CellText(const CVxViewRow& row, int32_t column) {
    // Static because a reference to it is returned and has to outlive the call.
    static const std::string kEmpty;
    if (column < 0) {
        return kEmpty;
    }
    const CVxViewCell* cell = row.GetCell(column);
    return cell != nullptr ? cell->GetText() : kEmpty;
}

// name="value" and the space that ends every attribute. The value is XML-escaped; control
// characters, which would end the line early, become character references.
void AppendAttribute(std::string& line, const char* name, const std::string& value) {
    line += name;
    line += "=\"";
    const bool plain = std::none_of(value.begin(), value.end(), [](char c) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative and
        // pass for a control character.
        return static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == '&' ||
               c == '"' || c == '\'';
    });
    if (plain) {
        line += value;
        line += "\" ";
        return;
    }
    // Escaping comes first. Were the references made before it, the ampersand of "&#10;" would
    // itself be escaped and readers would see the reference as text.
    for (const char c : EscapeXml(value)) {
        if (static_cast<unsigned char>(c) < 0x20) {
            line += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        } else {
            line += c;
        }
    }
    line += "\" ";
}

}  // namespace

CPracticeFeed::CPracticeFeed(CBaseModule& module, CVxViewList& views, CClientList& clients,
                             int port)
    : m_module(module),
      m_views(views),
      m_clients(clients),
      m_server(std::make_unique<CTCPIPServer>(module, "Practice feed", kMaximumClients, 0)),
      m_port(port >= 0 ? port : PortFromEnvironment(kDefaultPort)) {}

CPracticeFeed::~CPracticeFeed() {
    // The server goes first, so its thread has no part in what follows.
    m_server.reset();
    DetachView(m_practice);
    DetachView(m_practiceInfo);
}

int CPracticeFeed::GetListeningPort() const {
    return m_server->IsListening() ? m_server->GetPort() : 0;
}

bool CPracticeFeed::IsListening() const {
    return m_server->IsListening();
}

size_t CPracticeFeed::GetClientCount() const {
    return m_server->GetClientCount();
}

void CPracticeFeed::Start() {
    // The pointer is stored before attaching, because a notice for a view that matches neither
    // pointer is ignored.
    m_practice = m_views.GetView(kPracticeView, false, CParameters(), 0);
    AttachView(m_practice);
    m_practiceInfo = m_views.GetView(kPracticeInfoView, false, CParameters(), 0);
    AttachView(m_practiceInfo);
    // The setting keeps the configured port. With port 0 it holds 0, and only GetListeningPort
    // tells the port in use.
    m_module.KernelSetSettingInt(kPortSetting, m_port);
    m_server->Start(m_port);
}

void CPracticeFeed::Stop() {
    DetachView(m_practice);
    DetachView(m_practiceInfo);
    // Cleared after detaching, which needs the pointers. The server object is kept and only
    // stopped; the destructor frees it.
    m_practice = nullptr;
    m_practiceInfo = nullptr;
    m_module.KernelSetSettingInt(kPortSetting, m_port);
    m_server->Stop();
}

void CPracticeFeed::OnViewColumnsChanged(CVxView* view) {
    if (view == nullptr) {
        return;
    }
    if (view == m_practice) {
        // The order must follow PracticeColumn, as the enum value is the index into both this
        // table and m_practiceColumns. A new column needs its place in the enum, its key here and
        // an attribute in FormatPracticeLine.
        static constexpr const char* kKeys[kCount] = {
            "lgHeader_DisplayName", "lgHeader_Transponder", "lgHeader_BestTm",
            "lgHeader_LastTm",      "lgHeader_Laps",        "lgHeader_TotalTm",
            "lgHeader_LastPassingTime"};
        for (int i = 0; i < kCount; ++i) {
            m_practiceColumns[i] = view->FindColumnIndex(kKeys[i]);
        }
    } else if (view == m_practiceInfo) {
        m_timeOfDayColumn = view->FindColumnIndex("lgHeader_TimeOfDay");
        m_infoBestColumn = view->FindColumnIndex("lgHeader_BestTm");
    }
}

// Only forgets the pointer, so that Stop and the destructor do not detach from a view that is
// gone.
void CPracticeFeed::OnViewDestroyed(CVxView* view) {
    if (view == m_practice) {
        m_practice = nullptr;
    }
    if (view == m_practiceInfo) {
        m_practiceInfo = nullptr;
    }
}

std::string CPracticeFeed::FormatPracticeLine(const CVxView& /*view*/,
                                              const CVxViewRow& row) const {
    std::string line;
    line.reserve(256);
    // All seven attributes are written in a fixed order, even when a column is missing; its value
    // is then empty. Each attribute ends in a space and the closing adds another, so two spaces
    // stand before the slash.
    line += "<practice ";
    AppendAttribute(line, "name", CellText(row, m_practiceColumns[kName]));
    AppendAttribute(line, "transponder", CellText(row, m_practiceColumns[kTransponder]));
    AppendAttribute(line, "besttime", CellText(row, m_practiceColumns[kBest]));
    AppendAttribute(line, "lasttime", CellText(row, m_practiceColumns[kLast]));
    AppendAttribute(line, "laps", CellText(row, m_practiceColumns[kLaps]));
    AppendAttribute(line, "totaltime", CellText(row, m_practiceColumns[kTotal]));
    AppendAttribute(line, "passingtime", CellText(row, m_practiceColumns[kPassing]));
    line += " />\r\n";
    return line;
}

std::string CPracticeFeed::FormatStatusLine(const CVxView& /*view*/,
                                            const CVxViewRow& row) const {
    std::string line = "<status ";
    AppendAttribute(line, "besttime", CellText(row, m_infoBestColumn));
    AppendAttribute(line, "timeofday", CellText(row, m_timeOfDayColumn));
    line += " />\r\n";
    return line;
}

void CPracticeFeed::OnViewRowsChanged(int32_t kind, CVxView* view) {
    // Removed rows produce no line, so clients are not told that a competitor left the view.
    if (view == nullptr || kind == kRowsRemoved) {
        return;
    }
    // A full update sends the visible rows, any other kind only the changed ones: three changed
    // practice rows become three lines in one text.
    const std::vector<CVxViewRow*>& rows =
        kind == kAllRows ? view->GetVisibleRows() : view->GetChangedRows();
    std::string text;
    if (view == m_practice) {
        // An estimate of the line length that spares repeated growth; longer lines still fit.
        text.reserve(rows.size() * 200);
        for (const CVxViewRow* row : rows) {
            text += FormatPracticeLine(*view, *row);
        }
    } else if (view == m_practiceInfo) {
        // The status comes from the first row alone; without rows no status line is sent.
        if (!rows.empty()) {
            text = FormatStatusLine(*view, *rows.front());
        }
    }
    // One publication for the whole update: the clients receive the same lines in the same
    // order, and the server thread is woken once.
    if (!text.empty()) {
        m_server->SendToClients(text);
    }
}
