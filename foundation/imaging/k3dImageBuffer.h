#pragma once
// The 3D view's pixel image: width x height pixels of four bytes, red, green, blue and alpha, row
// by row from the bottom row of the window up. The reliefs are rendered into it and the view shows
// it under what OpenGL draws. An image whose memory could not be had has no data (IsEmpty).

#include <cstdint>
#include <memory>
#include <new>

class k3dImageBuffer {
public:
    k3dImageBuffer() = default;
    // A width x height image of zero bytes; empty when a size is 0 or less or memory is short.
    k3dImageBuffer(int width, int height) { Create(width, height); }
    k3dImageBuffer(const k3dImageBuffer&) = delete;
    k3dImageBuffer& operator=(const k3dImageBuffer&) = delete;
    virtual ~k3dImageBuffer() = default;

    // Replaces the pixels by width x height zero bytes; false, and empty, when a size is 0 or less,
    // the image would reach 2^31 bytes or memory is short.
    bool Create(int width, int height)
    {
        m_data.reset();
        m_width = m_height = m_stride = 0;
        if (width <= 0 || height <= 0 || int64_t(width) * height >= (int64_t(1) << 29))
            return false;
        m_data.reset(new (std::nothrow) uint8_t[size_t(width) * size_t(height) * 4]());
        if (!m_data)
            return false;
        m_width = width;
        m_height = height;
        m_stride = width * 4;
        return true;
    }

    bool IsEmpty() const { return !m_data; }
    int GetWidth() const { return m_width; }
    // Bytes from one row to the next (width x 4).
    int GetStride() const { return m_stride; }
    int GetHeight() const { return m_height; }
    uint8_t* GetData() { return m_data.get(); }
    const uint8_t* GetData() const { return m_data.get(); }
    // The four bytes of pixel (x, y), row y counted from the bottom; the caller keeps inside.
    uint8_t* GetPixel(int x, int y) { return m_data.get() + int64_t(y) * m_stride + int64_t(x) * 4; }
    const uint8_t* GetPixel(int x, int y) const { return m_data.get() + int64_t(y) * m_stride + int64_t(x) * 4; }
    size_t GetByteCount() const { return size_t(m_stride) * size_t(m_height); }

private:
    int m_width = 0;
    int m_stride = 0;
    int m_height = 0;
    std::unique_ptr<uint8_t[]> m_data;
};
