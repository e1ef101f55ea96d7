#pragma once
// The list of files the start page offers as commands (tutorial videos, job files, programs
// found by a utDirRead), each with the command id that opens it. When memory runs short while
// adding, the whole list is emptied.

#include <memory>
#include <string>
#include <vector>

#include "foundation/files/utDirRead.h"

struct utFFL_FileData {
    std::string name;      // file name without folder and extension
    std::string fullName;  // name and extension
    std::string extension; // from the last ".", dot included; empty when there is none
    std::string path;      // the full path as found
    int commandId = 0;
};

class utFFL {
public:
    // Appends the found file with its command id and returns the new entry; null, with the list
    // emptied, when memory is short.
    utFFL_FileData* AddFile(const utDirRead::Entry& found, int commandId);
    // The first entry with the command id, else null.
    utFFL_FileData* FindByCommandId(int commandId) const;
    void RemoveAll() { m_files.clear(); }

    size_t GetCount() const { return m_files.size(); }
    utFFL_FileData* GetAt(size_t i) const { return i < m_files.size() ? m_files[i].get() : nullptr; }

private:
    std::vector<std::unique_ptr<utFFL_FileData>> m_files;
};
