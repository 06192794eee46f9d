#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "server/data/DBLayer.h"

struct sqlite3;

// The database layer on one SQLite connection: statements into result tables, transactions and
// the key-value table in which the data manager keeps its object blobs.
//
// The connection keeps a rollback journal (after each commit the file alone is the whole
// database), syncs fully and waits for another connection's lock up to a busy time-out. Values
// are always bound, never written into SQL text. Every failure is reported through the owner and
// returned; nothing throws. Belongs to its owner's thread.
class CSQLiteLayer : public CDBLayer {
public:
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};
    // Stored values are zero-padded to a multiple of this.
    static constexpr uint32_t kValueGranule = 4096;

    explicit CSQLiteLayer(CVxLogWriter* owner);
    ~CSQLiteLayer() override;

    void Close() override;
    bool Exec(CDBTable& table, const std::string& statement) override;
    bool IsConnected() const override;
    // Opens the file for reading and writing, making it when missing, and checks that it is a
    // database. The other values are not used by SQLite.
    bool Connect(const std::string& database, const std::string& user,
                 const std::string& password, const std::string& name,
                 uint32_t number) override;
    std::string EscapeString(std::string_view text) const override;
    std::string ColumnDefinition(const std::string& name, int type, bool autoIncrement,
                                 bool notNull) const override;
    std::string FormatAssignment(const std::string& name, const std::string& value) const override;
    std::string FormatAssignmentInt64(const std::string& name, int64_t value) const override;
    std::string FormatAssignmentUInt(const std::string& name, uint32_t value) const override;
    std::string FormatAssignmentDouble(const std::string& name, double value) const override;
    bool BeginTransaction() override;
    bool CommitTransaction() override;
    bool RollbackTransaction() override;
    bool CreateKeyValueTable(const std::string& table) override;
    DBStatus PutValue(const std::string& table, const std::string& key,
                      const CVxBuffer& value) override;
    DBStatus GetValue(const std::string& table, const std::string& key,
                      CVxBuffer& output) override;
    DBStatus DeleteValue(const std::string& table, const std::string& key) override;

    // Copies the open database, as one consistent state, into a new file at the path (which is
    // replaced) through SQLite's online backup; the copy keeps no journal beside it. The caller
    // syncs and renames it. False, reported, when there is no connection or the copy fails.
    bool BackupTo(const std::string& path);

    // Whether the file, as it stands on its own (a journal beside it is not played), is a sound
    // database: it opens read-only and passes SQLite's integrity check. False with SQLite's
    // words in why. Any thread; no connection of a layer is used.
    static bool VerifyFile(const std::string& path, std::string& why);
    // How long a statement waits for another connection's lock before it fails; applies to the
    // open connection and to later ones.
    void SetBusyTimeout(std::chrono::milliseconds timeout);

    // Reports a result other than success, row and done with SQLite's message, the operation
    // letter, the step and the key (category "database"); true when it reported.
    bool ReportSQLiteError(int result, const char* operation, const char* step,
                           const std::string& key) const;
    // Reports the time since the start mark with the statement (category "SQLitelayerProfile")
    // and makes now the start mark.
    void WriteProfile(const std::string& statement);

private:
    struct ConnectionCloser {
        void operator()(sqlite3* connection) const;
    };

    // Sets the table's header to the failure and reports it; returns false.
    bool FailStatement(CDBTable& table, const std::string& sql, const std::string& message);
    void WriteLastRowId(CDBTable& table, const std::string& sql);
    void WriteAffectedRows(CDBTable& table, const std::string& sql);
    bool RunTransactionStatement(const char* statement);
    std::string ErrorMessage() const;

    std::unique_ptr<sqlite3, ConnectionCloser> m_connection;
    std::chrono::milliseconds m_busyTimeout = kDefaultBusyTimeout;
    int64_t m_profileStartUs = 0;  // process clock counter
};
