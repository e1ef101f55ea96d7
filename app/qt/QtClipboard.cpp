// The system clipboard over QClipboard.
#include "app/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

namespace {

// Ids of the program's own named formats: above the standard ones, in order of registration.
constexpr uint16_t kFirstNamedFormat = 0xC000;

QClipboard* System() { return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr; }

} // namespace

uint16_t QtClipboard::RegisterFormat(const std::string& name)
{
    if (name.empty())
        return 0;
    auto found = m_formats.find(name);
    if (found != m_formats.end())
        return found->second;
    const uint16_t id = static_cast<uint16_t>(kFirstNamedFormat + m_formats.size());
    m_formats.emplace(name, id);
    return id;
}

std::string QtClipboard::MimeType(uint16_t format) const
{
    if (format == kClipboardFormatText)
        return "text/plain";
    for (const auto& [name, id] : m_formats)
        if (id == format)
            return "application/x-calvora-" + name;
    return "application/x-calvora-format-" + std::to_string(format);
}

bool QtClipboard::Open()
{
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
    if (m_changed && System())
        System()->setMimeData(m_pending.release()); // the clipboard takes it over
    m_pending.reset();
    m_changed = false;
}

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
    if (m_changed && m_pending)
        return m_pending->hasFormat(QString::fromStdString(MimeType(format)));
    const QMimeData* data = System() ? System()->mimeData() : nullptr;
    if (!data)
        return false;
    return format == kClipboardFormatText ? data->hasText() : data->hasFormat(QString::fromStdString(MimeType(format)));
}

bool QtClipboard::SetData(uint16_t format, std::vector<uint8_t> bytes)
{
    if (!m_open)
        return false;
    if (!m_pending)
        m_pending = std::make_unique<QMimeData>();
    const QByteArray block(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    if (format == kClipboardFormatText)
        m_pending->setText(QString::fromUtf8(block));
    else
        m_pending->setData(QString::fromStdString(MimeType(format)), block);
    m_changed = true;
    return true;
}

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
        if (!data->hasFormat(type))
            return nullptr;
        block = data->data(type);
    }
    std::vector<uint8_t>& held = m_read[format];
    held.assign(block.begin(), block.end());
    return &held;
}

std::string QtClipboard::PeekText() const { return System() ? System()->text().toStdString() : std::string(); }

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
