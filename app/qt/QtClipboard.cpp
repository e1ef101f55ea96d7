// The system clipboard over QClipboard.
#include "app/qt/QtClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QThread>

namespace {

// Null while there is no application object, so each caller here tests the result before using it.
QClipboard* System() { return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr; }

// Puts four bytes together low byte first, so 28 00 00 00 (hex) gives 40. Nothing checks the
// range: the caller must make sure that at + 3 lies inside b.
std::uint32_t U32(const std::vector<uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// A device-independent bitmap is a BMP file without its 14-byte file header: the picture other
// programs see is read through Qt's BMP reader, and a picture they offer written by its writer.
QImage ImageOfDib(const std::vector<uint8_t>& dib)
{
    // The fixed fields read below end at byte 35, so 40 bytes cover them all.
    if (dib.size() < 40)
        return {};
    const std::uint32_t headerSize = U32(dib, 0);
    if (headerSize < 40 || headerSize > dib.size())
        return {};
    const unsigned bits = unsigned(dib[14]) | unsigned(dib[15]) << 8;
    const std::uint32_t compression = U32(dib, 16);
    std::uint64_t colours = U32(dib, 32);
    // A zero count at 8 bits or fewer stands for a full palette: 8 bits give 256 entries of 4
    // bytes.
    if (colours == 0 && bits <= 8)
        colours = 1u << bits;
    // Three masks follow a plain header when the pixels are bit fields.
    const std::uint64_t masks = headerSize == 40 && compression == 3 ? 12 : 0;
    // A 24-bit picture with a 40-byte header and no palette has its pixels at 54; an 8-bit one
    // with a full palette at 14 + 40 + 1024 = 1078. The sum is 64-bit, so a huge colour count
    // cannot wrap round and pass the next test.
    const std::uint64_t offset = 14 + std::uint64_t(headerSize) + masks + colours * 4;
    if (offset > 14 + dib.size())
        return {};
    QByteArray file;
    file.reserve(static_cast<qsizetype>(14 + dib.size()));
    const std::uint64_t size = 14 + dib.size();
    file.append("BM", 2);
    // The file's size, its two reserved words, then where the pixels start.
    for (std::uint64_t value : {size, std::uint64_t(0), offset})
        for (int i = 0; i < 4; ++i)
            file.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    file.append(reinterpret_cast<const char*>(dib.data()), static_cast<qsizetype>(dib.size()));
    QImage image;
    // If the reader rejects the data the image stays null, which SetData tests for.
    image.loadFromData(file, "BMP");
    return image;
}

// Saves the picture as a BMP file in memory and drops the 14-byte file header. Converting to
// RGB888 first fixes the result at 24 bits without alpha, whatever the source format. An empty
// vector means failure.
std::vector<uint8_t> DibOfImage(const QImage& image)
{
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP") || file.size() <= 14)
        return {};
    return std::vector<uint8_t>(file.begin() + 14, file.end());
}

} // namespace

uint16_t QtClipboard::RegisterFormat(const std::string& name) { return m_formats.Register(name); }

std::string QtClipboard::MimeType(uint16_t format) const { return m_formats.MimeType(format); }

bool QtClipboard::Open()
{
    // Sessions do not nest: a second Open before Close fails and leaves the first one's state
    // alone.
    if (m_open || !System())
        return false;
    m_open = true;
    m_changed = false;
    m_read.clear();
    m_pending.reset();
    return true;
}

void QtClipboard::Close()
{
    if (!m_open)
        return;
    m_open = false;
    m_read.clear();
    // A session that only read leaves the system clipboard untouched. Empty and SetData both
    // create m_pending when they set m_changed, so there is an object to hand over here.
    if (m_changed && System())
        System()->setMimeData(m_pending.release()); // the clipboard takes it over
    m_pending.reset();
    m_changed = false;
}

// Only the pending data is emptied; the system clipboard keeps its contents until Close replaces
// them.
bool QtClipboard::Empty()
{
    if (!m_open)
        return false;
    m_pending = std::make_unique<QMimeData>();
    m_changed = true;
    return true;
}

bool QtClipboard::IsFormatAvailable(uint16_t format) const
{
    // Once this session has changed something, queries see the pending data, otherwise the
    // system's. GetData chooses the same way.
    const QMimeData* data = m_changed && m_pending ? m_pending.get() : (System() ? System()->mimeData() : nullptr);
    if (!data)
        return false;
    if (format == kClipboardFormatText)
        return data->hasText();
    // Another program's picture counts as a bitmap because GetData can convert it.
    if (format == kClipboardFormatDib && data->hasImage())
        return true;
    return data->hasFormat(QString::fromStdString(MimeType(format)));
}

bool QtClipboard::SetData(uint16_t format, std::vector<uint8_t> bytes)
{
    if (!m_open)
        return false;
    // Without a prior Empty the set still starts blank: formats already on the system clipboard
    // are not merged in, and Close replaces them all.
    if (!m_pending)
        m_pending = std::make_unique<QMimeData>();
    const QByteArray block(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    if (format == kClipboardFormatText) {
        m_pending->setText(QString::fromUtf8(block));
    } else {
        m_pending->setData(QString::fromStdString(MimeType(format)), block);
        // Other programs take the picture; the program itself reads back the bytes it gave.
        if (format == kClipboardFormatDib) {
            const QImage image = ImageOfDib(bytes);
            // A bitmap Qt cannot read still travels as bytes under its own MIME type, only without
            // the picture.
            if (!image.isNull())
                m_pending->setImageData(image);
        }
    }
    m_changed = true;
    return true;
}

// The result points into m_read, so it lasts until Close or the next Open clears that map; reading
// the same format again rewrites the block.
const std::vector<uint8_t>* QtClipboard::GetData(uint16_t format)
{
    if (!m_open)
        return nullptr;
    const QMimeData* data = m_changed && m_pending ? m_pending.get() : (System() ? System()->mimeData() : nullptr);
    if (!data)
        return nullptr;
    QByteArray block;
    if (format == kClipboardFormatText) {
        if (!data->hasText())
            return nullptr;
        block = data->text().toUtf8();
    } else {
        const QString type = QString::fromStdString(MimeType(format));
        // Exact bytes come before a converted picture, so a bitmap set by the program comes back
        // unchanged.
        if (data->hasFormat(type)) {
            block = data->data(type);
        } else if (format == kClipboardFormatDib && data->hasImage()) {
            std::vector<uint8_t>& held = m_read[format];
            held = DibOfImage(qvariant_cast<QImage>(data->imageData()));
            // A failed conversion gives null, whereas an empty block stored under the MIME type
            // gives a pointer to an empty vector.
            return held.empty() ? nullptr : &held;
        } else {
            return nullptr;
        }
    }
    std::vector<uint8_t>& held = m_read[format];
    held.assign(block.begin(), block.end());
    return &held;
}

// Needs no Open and ignores pending data: it reads what the system clipboard holds now.
std::string QtClipboard::PeekText() const { return System() ? System()->text().toStdString() : std::string(); }

// Blocks the calling thread without handling events; zero or less returns at once.
void QtClipboard::Wait(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

QtClipboard& GetQtClipboard()
{
    static QtClipboard clipboard;
    return clipboard;
}
