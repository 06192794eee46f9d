#pragma once

#include "core/model/PointsSchemeFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Championship {

// One points scheme as the console's points dialogs and points calculation edit and apply it:
// the content of its file in the server's Points folder and the file's path there.
class CPointsScheme {
public:
    // No name and no path, assign type 0, an empty table and the status defaults.
    CPointsScheme();
    virtual ~CPointsScheme();
    CPointsScheme(const CPointsScheme&) = delete;
    CPointsScheme& operator=(const CPointsScheme&) = delete;

    // Sets the path, then reads the scheme file's text over what the scheme holds. Never fails;
    // returns one line for each element skipped, for the caller's log.
    std::vector<std::string> ReadXml(const std::string& path, const std::string& text);
    // The scheme file's bytes: UTF-8 without declaration or byte-order mark.
    std::vector<uint8_t> WriteXml() const;

    double GetPoints(int32_t position, int32_t status, int32_t count, bool classified) const {
        return m_file.GetPoints(position, status, count, classified);
    }

    std::string GetName() const { return m_file.GetName(); }
    void SetName(const std::string& name) { m_file.SetName(name); }
    // The file's path under the data folder: "Points", a backslash and the file name.
    std::string GetPath() const { return m_path; }
    void SetPath(const std::string& path) { m_path = path; }

    int32_t GetAssignType() const { return m_file.GetAssignType(); }
    void SetAssignType(int32_t type) { m_file.SetAssignType(type); }
    // Element i holds the points of position i + 1.
    std::vector<double>& GetTable() { return m_file.GetTable(); }
    const std::vector<double>& GetTable() const { return m_file.GetTable(); }

    // By status (only statuses that have a key) or by key; -1 when the key has no method.
    int32_t GetMethod(int32_t status) const;
    int32_t GetMethod(const std::string& key) const { return m_file.GetMethod(key); }
    void SetMethod(int32_t status, int32_t method);
    void SetMethod(const std::string& key, int32_t method) { m_file.SetMethod(key, method); }
    // 0 when the key has no fixed points.
    double GetOtherPoints(int32_t status) const;
    double GetOtherPoints(const std::string& key) const { return m_file.GetOtherPoints(key); }
    void SetOtherPoints(int32_t status, double points);
    void SetOtherPoints(const std::string& key, double points) {
        m_file.SetOtherPoints(key, points);
    }

    // Whether the scheme's file is on the server as the scheme was read or last stored; a
    // scheme made in the console is not until its first save is answered.
    bool IsOnServer() const { return m_onServer; }
    void SetOnServer(bool onServer) { m_onServer = onServer; }

private:
    std::string m_path;
    CPointsSchemeFile m_file;
    bool m_onServer = false;
};

}  // namespace Championship
