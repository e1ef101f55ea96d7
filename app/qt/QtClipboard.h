#pragma once
// The system clipboard as the job document's kcIClipboard, over QClipboard: text as plain text,
// every other format (the program's own, the device-independent bitmap) as bytes under a MIME type
// of the program's. A bitmap the program sets is offered to other programs as a picture too, and a
// picture another program offers reads as a device-independent bitmap (24-bit). What is set between
// Open and Close goes to the system clipboard at Close.

#include <QMimeData>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/kcClipboard.h"

class QtClipboard : public kcIClipboard {
public:
    uint16_t RegisterFormat(const std::string& name) override;
    bool Open() override;
    void Close() override;
    bool Empty() override;
    bool IsFormatAvailable(uint16_t format) const override;
    bool SetData(uint16_t format, std::vector<uint8_t> bytes) override;
    const std::vector<uint8_t>* GetData(uint16_t format) override;
    std::string PeekText() const override;
    void Wait(int milliseconds) override;

    // The MIME type a format travels under.
    std::string MimeType(uint16_t format) const;

private:
    bool m_open = false;
    bool m_changed = false;
    std::unique_ptr<QMimeData> m_pending;
    std::map<uint16_t, std::vector<uint8_t>> m_read; // blocks read since Open
    kcClipboardFormatNames m_formats;
};

// The clipboard of the program, one for the process.
QtClipboard& GetQtClipboard();
