/*
 * Carries one compound file from start to end. Open and Create first close what was open and then
 * share Start, which puts the root storage on the stack; storage and stream calls act on the last
 * entry of that stack. Close commits and Discard abandons, and both run Release first so that the
 * stack holds no storage when the file ends.
 */
#include "foundation/files/utSSFile.h"

#include <exception>

utSSFile::~utSSFile()
{
    // The count is compared with the one taken in Start, so a file begun and finished inside a
    // destructor during another unwinding is still committed.
    if (m_file && m_file->IsWriting() && std::uncaught_exceptions() > m_uncaughtAtStart)
        Discard();
    else
        Close();
}

bool utSSFile::Start(std::unique_ptr<CompoundFile> file, const std::string& path)
{
    if (!file)
        return false;
    m_file = std::move(file);
    m_temporaryPath = m_file->GetTemporaryPath();
    m_closeError = 0;
    m_stack.push_back(m_file->Root());
    m_path = path;
    m_open = true;
    m_uncaughtAtStart = std::uncaught_exceptions();
    return true;
}

bool utSSFile::Open(const std::string& path, unsigned mode)
{
    Close();
    m_openError.clear();
    if (HasWriteAccess(mode)) {
        m_openError = "a stored file is opened for reading only";
        return false;
    }
    return Start(CompoundFile::Open(path, &m_openError), path);
}

bool utSSFile::Create(const std::string& path, unsigned mode)
{
    Close();
    if (!HasWriteAccess(mode))
        return false;
    return Start(CompoundFile::Create(path, (mode & STGM_CREATE) != 0), path);
}

void utSSFile::Release()
{
    // Popped one by one because clearing a vector promises no order of destruction.
    while (!m_stack.empty())
        m_stack.pop_back();
    m_open = false;
    m_path.clear();
}

bool utSSFile::Close()
{
    if (!m_open)
        return true;
    Release();
    const bool ok = m_file->Commit();
    // Read before the reset, which destroys the object that is asked.
    m_closeError = ok ? 0 : m_file->GetCommitError();
    m_file.reset();
    return ok;
}

void utSSFile::Discard()
{
    if (!m_open)
        return;
    Release();
    m_file->Discard();
    m_file.reset();
}

bool utSSFile::OpenStorage(const std::string& name, unsigned mode)
{
    if (!m_open)
        return false;
    CompoundStorage storage = m_stack.back().OpenStorage(name, mode);
    if (!storage)
        return false;
    m_stack.push_back(std::move(storage));
    return true;
}

bool utSSFile::CreateStorage(const std::string& name, bool makeCurrent, unsigned mode)
{
    if (!m_open)
        return false;
    CompoundStorage storage = m_stack.back().CreateStorage(name, mode);
    if (!storage)
        return false;
    if (makeCurrent)
        m_stack.push_back(std::move(storage));
    return true;
}

bool utSSFile::CloseStorage()
{
    // Covers the closed object too, whose stack is empty.
    if (m_stack.size() <= 1)
        return false;
    m_stack.pop_back();
    return true;
}

bool utSSFile::OpenStream(const std::string& name, CompoundStreamFile& stream, unsigned mode)
{
    // Closed so the caller cannot go on with a stream left from an earlier call.
    if (!m_open) {
        stream.Close();
        return false;
    }
    return m_stack.back().OpenStream(name, stream, mode);
}

bool utSSFile::CreateStream(const std::string& name, CompoundStreamFile& stream, unsigned mode)
{
    if (!m_open) {
        stream.Close();
        return false;
    }
    return m_stack.back().CreateStream(name, stream, mode);
}
