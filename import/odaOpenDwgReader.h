#pragma once
// The DXF and DWG reader behind the job document's drawing import (odaDwgImporter,
// document/kcdFileImporters.h).
//
// odaOpenDwgReader reads one file: a DXF file through dxflib, a DWG file through node and
// LibreDWG's WebAssembly build (resources/dwg/readdwg.mjs, one child process a file within the
// setting "ReadDwgSeconds" of section "DxfDwgReader", default 60 s, under a progress window whose
// Cancel ends it, within 64 MB of output and kDwgConverterMemory of memory), which hands back the
// drawing as DXF text; then it copies the layer table and vectorises model space into the layer
// manager (ExSimpleView.h). Without the audit flag the read is strict; with it, lenient, and what
// it left out becomes the audit reports.
//
// odaDxfDwgImporter::ReadFile asks the question it is given (the document passes 714) after a
// strict read failed and reads again leniently on Yes; Shift held reads leniently at once. A
// lenient read with reports shows them in the audit dialog (odaAuditDialog.h) through the
// application shell. A file refused outright (binary DXF, a DWG file the converter could not
// read, node or its package missing) asks nothing: GetError says why.

#include <string>
#include <vector>

#include "document/kcdFileImporters.h"
#include "import/DxfDrawing.h"

class kcCadLayerManager;
struct ChildProcessResult;

class odaOpenDwgReader {
public:
    // Reads the file into the layer manager; false on failure (the manager may hold part of it).
    bool ReadDrawing(const std::string& path, kcCadLayerManager* layers, bool audit);
    // Copies the drawing's layer table (every layer, whatever its state) to the end of the manager.
    bool ImportLayers(const DxfDrawing& drawing, kcCadLayerManager& layers);

    const std::vector<odaAuditReport>& GetReports() const { return m_reports; }
    // Set when the file was refused outright: no question is asked, and the refusal's message
    // is shown in place of the document's own.
    bool IsRefused() const { return m_refused; }
    const std::string& GetRefusal() const { return m_refusal; }
    // Why the last read failed, for a diagnosis.
    const std::string& GetFailure() const { return m_failure; }
    // The user ended the conversion of a DWG file from its progress window.
    bool IsCancelled() const { return m_cancelled; }

    // What the DWG converter answered for the file: how node ended, what it said, and the DXF
    // text it wrote (none when it wrote no file), read into the layer manager. A converter that
    // failed is a refusal naming the file with its reason (the last lines of its printable
    // errors); one that ended well but wrote no drawing says so.
    bool ReadConverterAnswer(const std::string& path, const ChildProcessResult& run, const std::string* dxfText,
                             kcCadLayerManager& layers, bool audit);

    // The memory the converter (node and its WebAssembly module) may hold: the shared sample
    // drawings take at most a quarter of a gigabyte.
    static constexpr unsigned long long kDwgConverterMemory = 4ull << 30;

private:
    bool ReadDxfText(std::istream& in, kcCadLayerManager& layers, bool audit);
    bool ConvertDwg(const std::string& path, kcCadLayerManager& layers, bool audit);
    bool Refuse(const std::string& path, const std::string& why);

    std::vector<odaAuditReport> m_reports;
    bool m_refused = false;
    bool m_cancelled = false;
    std::string m_refusal;
    std::string m_failure;
};

class odaDxfDwgImporter : public odaDwgImporter {
public:
    bool ReadFile(const std::string& path, bool audit, unsigned questionTextId) override;
    std::string GetError() const override { return m_error; }
    bool WasCancelled() const override { return m_cancelled; }
    // The reports of the last lenient read.
    const std::vector<odaAuditReport>& GetReports() const { return m_reports; }

private:
    std::string m_error;
    std::vector<odaAuditReport> m_reports;
    bool m_cancelled = false;
};

// The reader's assertion report: "ODA Assertion Failed: " and the expression, with "\nfile:  "
// and the file when one is named, in a plain message box. dxflib has no assertion hook, so
// nothing calls it yet; it is the program's answer for a reader that has one.
void ReportKitAssertion(const std::string& expression, const std::string& file);

// Text of a binary DXF file's refusal.
constexpr unsigned kTextBinaryDxf = 9103;
