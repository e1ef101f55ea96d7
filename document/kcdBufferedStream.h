#pragma once
// Private to document/: the buffered stream the job file and the older-file readers share.
//
// Every stream goes through a buffer of 4096 bytes, so that the archive's many small values
// reach the compound file in blocks; the archive takes reads from the buffer and puts writes
// into it in place. Reading
// knows how much of the stream is left, so that a stored count can be checked against it before
// anything is allocated for it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/Archive.h"
#include "platform/CompoundFile.h"

class kcdBufferedStream : public ArchiveStream {
public:
    static constexpr size_t kSize = 4096;

    explicit kcdBufferedStream(CompoundStreamFile& stream)
        : m_stream(stream), m_left(stream.IsOpen() ? stream.GetLength() : 0)
    {
    }

    size_t Read(void* data, size_t size) override
    {
        auto* out = static_cast<uint8_t*>(data);
        size_t done = 0;
        while (done < size) {
            if (m_ready == m_readyEnd) {
                if (size - done >= kSize) { // large reads go straight through
                    const size_t got = m_stream.Read(out + done, size - done);
                    m_left -= std::min<uint64_t>(m_left, got);
                    return done + got;
                }
                const size_t got = m_stream.Read(m_buffer, kSize);
                m_left -= std::min<uint64_t>(m_left, got);
                m_ready = m_buffer;
                m_readyEnd = m_buffer + got;
                if (got == 0)
                    return done;
            }
            const size_t take = std::min(size - done, static_cast<size_t>(m_readyEnd - m_ready));
            std::memcpy(out + done, m_ready, take);
            m_ready += take;
            done += take;
        }
        return done;
    }

    // Called by the archive only for what does not fit the room left in the buffer.
    void Write(const void* data, size_t size) override
    {
        const auto* in = static_cast<const uint8_t*>(data);
        Flush();
        if (size >= kSize) {
            m_stream.Write(in, size);
            return;
        }
        std::memcpy(m_buffer, in, size);
        m_room = m_buffer + size;
    }

    std::optional<size_t> Remaining() const override
    {
        return static_cast<size_t>(m_left) + static_cast<size_t>(m_readyEnd - m_ready);
    }

    void Flush()
    {
        if (m_room && m_room != m_buffer)
            m_stream.Write(m_buffer, static_cast<size_t>(m_room - m_buffer));
        m_room = m_buffer;
        m_roomEnd = m_buffer + kSize;
    }

private:
    CompoundStreamFile& m_stream;
    uint64_t m_left; // in the stream, past the buffer
    // Read: m_ready to m_readyEnd are the bytes not yet taken. Written: the bytes before m_room
    // wait to be passed on; the room is set up by the first write.
    uint8_t m_buffer[kSize];
};
