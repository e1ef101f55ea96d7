#pragma once
// kcIClipboard: the system clipboard as the job document uses it. It holds blocks of bytes by
// format id: the program's own format (registered by name, once for the process), a
// device-independent bitmap (an information header, the palette and the rows, as
// KorvaneImage::GetDib gives them) and text. Data is read and written only between a successful
// Open and Close; Open fails while another program holds the clipboard.
//
// The shell installs the system's clipboard (InstallClipboard); until it does, an in-memory
// clipboard of the process serves, so that copy and paste work between documents of one run and
// in tests. Its clock and its refusals are set by the caller, and it counts what it is asked.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Format ids of the standard formats.
inline constexpr uint16_t kClipboardFormatText = 13; // text, UTF-8 here
inline constexpr uint16_t kClipboardFormatDib = 8;   // a device-independent bitmap

// The names of registered formats and their ids, the first at 0xC000 as the system's are, each
// name once. Both the in-memory and the system's clipboard keep one.
class kcClipboardFormatNames {
public:
    // The id of the name, made on its first use; 0 for an empty name.
    uint16_t Register(const std::string& name);
    // The name of an id; empty when no name has it.
    std::string NameOf(uint16_t id) const;
    // The MIME type a toolkit's clipboard carries the format under: "text/plain" for text, the
    // program's own type for the others, its subtype made of the name's letters and digits
    // (lower case, every other character a '-'), for an unnamed id its number.
    std::string MimeType(uint16_t id) const;
    size_t Count() const { return m_ids.size(); }

private:
    std::map<std::string, uint16_t> m_ids;
};

class kcIClipboard {
public:
    virtual ~kcIClipboard() = default;
    // The id of a format of that name, the same for every call with the name; 0 when the system
    // refuses to register it.
    virtual uint16_t RegisterFormat(const std::string& name) = 0;
    // False while the clipboard is held by another program.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Drops every format; false when the clipboard is not open.
    virtual bool Empty() = 0;
    virtual bool IsFormatAvailable(uint16_t format) const = 0;
    // Hands the block over; false when the clipboard refuses it (it then holds nothing of it).
    virtual bool SetData(uint16_t format, std::vector<uint8_t> bytes) = 0;
    // The block of that format, borrowed until Close; none when the format is not offered or the
    // clipboard is not open.
    virtual const std::vector<uint8_t>* GetData(uint16_t format) = 0;
    // The text the clipboard offers, read without opening it (empty when none).
    virtual std::string PeekText() const = 0;
    // The pause before trying to open the clipboard again.
    virtual void Wait(int milliseconds) = 0;
};

// The clipboard of the process while no system clipboard is installed.
class kcMemoryClipboard : public kcIClipboard {
public:
    uint16_t RegisterFormat(const std::string& name) override;
    // Refused while the clock is before busyUntil, or while refusals are left (each refusal
    // uses one up); counts every try.
    bool Open() override;
    void Close() override;
    bool Empty() override;
    bool IsFormatAvailable(uint16_t format) const override;
    bool SetData(uint16_t format, std::vector<uint8_t> bytes) override;
    const std::vector<uint8_t>* GetData(uint16_t format) override;
    std::string PeekText() const override;
    // Moves the clock on; nothing sleeps.
    void Wait(int milliseconds) override { clock += milliseconds; }

    // Puts data on the clipboard directly, as another program would.
    void Offer(uint16_t format, std::vector<uint8_t> bytes) { m_data[format] = std::move(bytes); }
    void OfferText(const std::string& text) { m_data[kClipboardFormatText].assign(text.begin(), text.end()); }
    void Clear() { m_data.clear(); }
    bool IsOpen() const { return m_open; }

    int64_t clock = 0;              // milliseconds
    int64_t busyUntil = 0;          // opening fails before this time
    int refusals = 0;               // opens still to refuse
    bool refuseData = false;        // SetData refuses every block
    int openTries = 0;              // every call of Open
    int registrations = 0;          // names registered
    std::vector<int64_t> openTimes; // the clock at each try

private:
    kcClipboardFormatNames m_formats;
    std::map<uint16_t, std::vector<uint8_t>> m_data;
    bool m_open = false;
};

// The installed clipboard, or the process's in-memory one.
kcIClipboard& GetClipboard();
// Installs a clipboard (none brings back the in-memory one) and answers the one it replaced.
kcIClipboard* InstallClipboard(kcIClipboard* clipboard);
// The in-memory clipboard of the process (whether or not another one is installed).
kcMemoryClipboard& GetMemoryClipboard();
