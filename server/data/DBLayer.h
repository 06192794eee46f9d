#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CDBTable;
class CParameters;
class CVxBuffer;
class CVxLogWriter;
class CXmlDocument;

// What a key-value operation came to. NoRow and Failed are kept apart so that a caller never
// takes a value it could not read for one that doesn't exist.
enum class DBStatus {
    Done,    // the row was read, written or deleted
    NoRow,   // no row under the key (read, delete)
    Failed,  // the database could not be read or written; the failure was reported
};

// The server's database layer: a factory that picks the implementation by type name, error
// reports into the owner's log, and an SQL dictionary that turns statement labels into SQL text
// with optional parts and named parameters. A layer belongs to its owner's thread.
class CDBLayer {
public:
    // Report levels of the layers.
    static constexpr uint8_t kLevelLayerError = 10;
    static constexpr uint8_t kLevelDatabaseError = 100;
    static constexpr uint8_t kLevelProfile = 240;

    // A connected layer of the type ("sqlite" or "sqlite3", exactly), or null: for another type
    // without a report, for a failed connection after the layer reported it.
    static std::unique_ptr<CDBLayer> Create(CVxLogWriter* owner, const std::string& type,
                                            const std::string& database,
                                            const std::string& user,
                                            const std::string& password,
                                            const std::string& name, uint32_t number);

    // The owner receives the reports; without one nothing is reported.
    explicit CDBLayer(CVxLogWriter* owner);
    virtual ~CDBLayer();
    CDBLayer(const CDBLayer&) = delete;
    CDBLayer& operator=(const CDBLayer&) = delete;

    virtual void Close() = 0;
    // Runs a statement text or dictionary label into the table (its parameters fill the
    // placeholders); false on failure, with the error text in the table's header.
    virtual bool Exec(CDBTable& table, const std::string& statement) = 0;
    virtual bool IsConnected() const = 0;
    virtual bool Connect(const std::string& database, const std::string& user,
                         const std::string& password, const std::string& name,
                         uint32_t number) = 0;
    // The text with every single quote doubled.
    virtual std::string EscapeString(std::string_view text) const = 0;
    // A column's definition for a CREATE TABLE statement; empty for an unknown type number.
    virtual std::string ColumnDefinition(const std::string& name, int type, bool autoIncrement,
                                         bool notNull) const = 0;
    // `name` = 'value' with the value's single quotes doubled.
    virtual std::string FormatAssignment(const std::string& name,
                                         const std::string& value) const = 0;
    virtual std::string FormatAssignmentInt64(const std::string& name, int64_t value) const = 0;
    virtual std::string FormatAssignmentUInt(const std::string& name, uint32_t value) const = 0;
    // Six decimals with a decimal point whatever the locale.
    virtual std::string FormatAssignmentDouble(const std::string& name, double value) const = 0;
    // Each true when the statement ran; a failure is reported.
    virtual bool BeginTransaction() = 0;
    virtual bool CommitTransaction() = 0;
    virtual bool RollbackTransaction() = 0;
    // The table of a TEXT primary key "key" and a BLOB "value", made when missing. The table
    // name must be an identifier (letters, digits, underscores, not starting with a digit).
    virtual bool CreateKeyValueTable(const std::string& table) = 0;
    // Stores the buffer's content, zero-padded to the next multiple of 4096 bytes above its
    // length, under the key (replacing an earlier value). Done or Failed.
    virtual DBStatus PutValue(const std::string& table, const std::string& key,
                              const CVxBuffer& value) = 0;
    // Done: the stored bytes are at the start of the output and its cursor is at the start.
    // NoRow and Failed leave the output unchanged.
    virtual DBStatus GetValue(const std::string& table, const std::string& key,
                              CVxBuffer& output) = 0;
    // Done when a row was deleted, NoRow when there was none.
    virtual DBStatus DeleteValue(const std::string& table, const std::string& key) = 0;

    // Passes the report to the owner's log.
    void ReportError(const std::string& category, const std::string& message, uint8_t level,
                     uint32_t code) const;

    // SQL dictionary.

    // Replaces the dictionary by the one in the text; a text that isn't well formed leaves it
    // as it was. An entry without a label is skipped and reported. True when it was replaced.
    bool LoadSqlDictionary(const std::string& xmlUtf8);
    void ClearSqlDictionary();
    // Walk the labels in ascending order; the empty text at the end.
    std::string GetFirstLabel();
    std::string GetNextLabel();
    // The statement stored under exactly that label, or the empty text.
    std::string GetDictionaryEntry(const std::string& label) const;

    // The SQL text to run. A text that is no label of the dictionary comes back as it is (only
    // the lookup ignores case); one that begins with "sql" is reported as a missing label. A
    // label's statement comes back with its optional parts and placeholders filled from the
    // parameters, which are then emptied; when a placeholder outside the optional parts has no
    // value the result is empty, the parameters stay and the statement is reported.
    std::string GetStatement(const std::string& text, CParameters& parameters) const;
    // Replaces each "{{name}}" by the parameter's value with its single quotes doubled; a value
    // is never searched for placeholders itself. A missing value becomes "->name<-" with report,
    // else nothing. True when every placeholder had a value.
    bool SubstituteParameters(std::string& text, const CParameters& parameters,
                              bool report) const;

protected:
    // True for a table name that may be written into a statement: letters, digits and
    // underscores, not starting with a digit, at most 128 characters. Reports a refused name.
    bool CheckTableName(const std::string& table) const;

private:
    void ParseSqlDictionary(CXmlDocument& document);

    CVxLogWriter* m_owner;
    std::map<std::string, std::string> m_dictionary;        // lower-case label -> statement
    std::multimap<std::string, std::string> m_parameterMarks;  // label -> child texts
    std::optional<std::string> m_labelCursor;               // label last returned by the walk
};
