#pragma once

#include <cstdint>
#include <string>

class CMain;
class CRMComm;
class CZelListCtrl;

// What the result and passing exports are given: the caller's list, the run or merge it shows,
// the file to write and whether the list's current columns are written. None of the pointers is
// owned; the list must outlive the export.
class ExportTarget {
public:
    // What an export came to: nothing is written for a run or merge that is gone.
    enum class Outcome { kWritten, kNotWritten, kSubjectMissing };

    void SetData(CMain* main, CRMComm* comm) {
        m_main = main;
        m_comm = comm;
    }
    CRMComm* GetComm() const { return m_comm; }
    void SetList(CZelListCtrl* list) { m_list = list; }
    CZelListCtrl* GetList() const { return m_list; }
    void SetId(uint32_t id) { m_id = id; }
    uint32_t GetId() const { return m_id; }
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    const std::string& GetFileName() const { return m_fileName; }
    void SetCurrentColumns(bool current) { m_currentColumns = current; }

protected:
    CMain* m_main = nullptr;
    CRMComm* m_comm = nullptr;
    CZelListCtrl* m_list = nullptr;
    std::string m_fileName;
    bool m_currentColumns = false;
    uint32_t m_id = 0;
};
