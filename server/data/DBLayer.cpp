/*
 * Picks and connects a database layer by type name, passes its reports to the owner's log, and
 * turns statement labels into SQL text. LoadSqlDictionary fills a map of lower-case labels and
 * marks the entries that have child elements; GetStatement looks a text up there and sends marked
 * statements through SubstituteParameters. The dictionary, the marks and the cursor of the label
 * walk belong together and are cleared together. Quoting comes from the derived layer's
 * EscapeString.
 */
#include "server/data/DBLayer.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/XmlDocument.h"
#include "core/kernel/VxLogWriter.h"
#include "server/data/SQLiteLayer.h"

namespace {

constexpr size_t kMaxTableNameLength = 128;

// Compares plain ASCII ranges, so the answer doesn't depend on the locale and the bytes of a UTF-8
// letter such as "é" are refused.
bool IsIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentifierChar(char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

}  // namespace

std::unique_ptr<CDBLayer> CDBLayer::Create(CVxLogWriter* owner, const std::string& type,
                                           const std::string& database, const std::string& user,
                                           const std::string& password, const std::string& name,
                                           uint32_t number) {
    if (type != "sqlite" && type != "sqlite3") {
        return nullptr;
    }
    std::unique_ptr<CDBLayer> layer = std::make_unique<CSQLiteLayer>(owner);
    // On failure the unique_ptr destroys the layer on return, so a caller never holds an
    // unconnected one.
    if (!layer->Connect(database, user, password, name, number)) {
        return nullptr;
    }
    return layer;
}

CDBLayer::CDBLayer(CVxLogWriter* owner) : m_owner(owner) {}

CDBLayer::~CDBLayer() = default;

void CDBLayer::ReportError(const std::string& category, const std::string& message, uint8_t level,
                           uint32_t code) const {
    if (m_owner != nullptr) {
        m_owner->WriteLog(category, message, level, code);
    }
}

bool CDBLayer::LoadSqlDictionary(const std::string& xmlUtf8) {
    CXmlDocument document;
    document.SetDocumentUtf8(xmlUtf8);
    // Checked before ParseSqlDictionary, which clears the old dictionary as its first step; a
    // malformed text has to be refused while the old entries still exist.
    if (!document.IsDocumentWellFormed()) {
        return false;
    }
    ParseSqlDictionary(document);
    return true;
}

void CDBLayer::ParseSqlDictionary(CXmlDocument& document) {
    ClearSqlDictionary();
    // The old entries are already gone here, so a well-formed document without this element leaves
    // the dictionary empty.
    if (!document.FindElement(u"sqldictionary") || !document.EnterElement()) {
        return;
    }
    while (document.FindElement(u"entry")) {
        std::string label = document.GetAttributeUtf8("label");
        MakeLower(label);
        // The empty text ends the label walk and runs as written: an entry without a label
        // would hide every label after it from the walk and turn the empty text into its SQL.
        if (label.empty()) {
            ReportError("DBLayerLabelMissing",
                        "Entry without a label skipped: " +
                            EscapeString(document.GetAttributeUtf8("sql")),
                        kLevelLayerError, 0);
            continue;
        }
        m_dictionary[label] = document.GetAttributeUtf8("sql");
        // A later entry of the same label replaces the earlier one, marks included.
        m_parameterMarks.erase(label);
        // GetStatement asks only whether a label has marks, so a single child element of any name
        // is enough to turn on the filling of placeholders for this entry.
        while (document.FindChildElement(nullptr)) {
            m_parameterMarks.emplace(
                label, WStringToUtf8(document.GetElementTextAt(document.GetChildPosition())));
        }
    }
}

void CDBLayer::ClearSqlDictionary() {
    m_dictionary.clear();
    m_parameterMarks.clear();
    // Without this a walk begun on the old dictionary would go on from its last label and pass
    // over new labels that sort before it.
    m_labelCursor.reset();
}

std::string CDBLayer::GetFirstLabel() {
    m_labelCursor.reset();
    return GetNextLabel();
}

std::string CDBLayer::GetNextLabel() {
    // The cursor is a label, not an iterator, and upper_bound finds the first label above it. With
    // labels "a" and "b" the calls give "a", "b", then the empty text.
    const auto next =
        m_labelCursor ? m_dictionary.upper_bound(*m_labelCursor) : m_dictionary.begin();
    if (next == m_dictionary.end()) {
        m_labelCursor = m_dictionary.empty() ? std::string() : m_dictionary.rbegin()->first;
        return std::string();
    }
    m_labelCursor = next->first;
    return next->first;
}

// Labels are stored in lower case and this lookup doesn't convert, so a label with capitals finds
// nothing here although GetStatement would find it.
std::string CDBLayer::GetDictionaryEntry(const std::string& label) const {
    const auto found = m_dictionary.find(label);
    return found != m_dictionary.end() ? found->second : std::string();
}

std::string CDBLayer::GetStatement(const std::string& text, CParameters& parameters) const {
    // Only the lookup ignores case: the text that runs keeps its string literals as written.
    std::string label = text;
    MakeLower(label);
    const auto found = m_dictionary.find(label);
    if (found == m_dictionary.end()) {
        // rfind from position 0 tests only the beginning. The label is already in lower case, so
        // "SQLGetUser" is reported too; the text is returned all the same.
        if (label.rfind("sql", 0) == 0) {
            ReportError("DBLayerLabelNotFound", "Label [" + label + "] not found.",
                        kLevelLayerError, 0);
        }
        return text;
    }
    const std::string& statement = found->second;
    // An entry without child elements is returned as stored: its brackets and braces are plain
    // SQL, and the parameters are not touched.
    if (m_parameterMarks.find(label) == m_parameterMarks.end()) {
        return statement;
    }

    // One pass from left to right: an optional part "[...]" stays, without its brackets, when
    // every placeholder in it has a value, else it goes; placeholders outside the parts must
    // all have values. Inserted values are never scanned again.
    std::string result;
    bool complete = true;
    size_t position = 0;
    // With only a=1 set, "WHERE a='{{a}}'[ AND b='{{b}}']" becomes "WHERE a='1'": the plain text
    // is filled, the part lacks b and is dropped. Parts don't nest, as the first "]" ends one, and
    // a "[" without "]" counts as plain text.
    while (position < statement.size()) {
        const size_t open = statement.find('[', position);
        const size_t close =
            open == std::string::npos ? std::string::npos : statement.find(']', open + 1);
        const size_t plainEnd = close == std::string::npos ? statement.size() : open;
        std::string plain = statement.substr(position, plainEnd - position);
        // The call stands left of && so that it also runs after an earlier gap; the report then
        // shows each missing name outside the parts.
        complete = SubstituteParameters(plain, parameters, true) && complete;
        result += plain;
        if (close == std::string::npos) {
            break;
        }
        std::string part = statement.substr(open + 1, close - open - 1);
        if (SubstituteParameters(part, parameters, false)) {
            result += part;
        }
        position = close + 1;
    }
    if (!complete) {
        ReportError("DBLayerParamMissing", "\"" + label + "\"->SQL: " + EscapeString(result),
                    kLevelLayerError, 0);
        return std::string();
    }
    // Emptied only on success, so that these values can't slip into the next statement filled from
    // the same parameters.
    parameters.RemoveAll();
    return result;
}

// Goes on behind each inserted value, so braces inside a value stay text. For "x={{n}}" with n =
// O'B, open is 2 and close 5; five characters give way to the four of O''B and the search resumes
// at 6. A "{{" without "}}" stays as it is and doesn't count as missing.
bool CDBLayer::SubstituteParameters(std::string& text, const CParameters& parameters,
                                    bool report) const {
    bool complete = true;
    size_t position = 0;
    while (true) {
        const size_t open = text.find("{{", position);
        if (open == std::string::npos) {
            break;
        }
        const size_t close = text.find("}}", open + 2);
        if (close == std::string::npos) {
            break;
        }
        const std::string name = text.substr(open + 2, close - open - 2);
        std::string replacement;
        if (parameters.HasValue(name)) {
            replacement = EscapeString(parameters.GetStringValue(name));
        } else {
            complete = false;
            if (report) {
                replacement = "->" + name + "<-";
            }
        }
        text.replace(open, close + 2 - open, replacement);
        position = open + replacement.size();
    }
    return complete;
}

bool CDBLayer::CheckTableName(const std::string& table) const {
    // The test for empty comes first because front() must not be called on an empty string.
    // "users_2" passes; "2users" and a name of 129 characters are refused.
    bool valid =
        !table.empty() && table.size() <= kMaxTableNameLength && IsIdentifierStart(table.front());
    for (const char c : table) {
        valid = valid && IsIdentifierChar(c);
    }
    if (!valid) {
        ReportError("database", "Table name refused [" + EscapeString(table) + "]",
                    kLevelLayerError, 0);
    }
    return valid;
}
