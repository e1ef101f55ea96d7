#pragma once
// The program's small example job, made in code through the document as a user would make it:
// a material block of 300 x 200 x 18 mm with Z zero at the surface; on the first layer a
// rounded-rectangle border, a star and an ellipse; the line of text "Calvora" in DejaVu Sans at
// an anchor; and a round-profile shape of the star, made from the document's own selection over
// a grid of 0.25 mm cells covering the material, added as a component with its preview and undo
// record. The example program, the job-file tests, the benchmark and the fuzz seeds share it.
//
// The caller installs the job hooks (the material block) and registers the stored classes and
// the text block maker, as the program does at start-up.

#include <memory>
#include <string>

#include "document/kcCadView.h"

class KorvaneCadDoc;

namespace samplejob {

inline constexpr double kWidth = 300.0;
inline constexpr double kHeight = 200.0;
inline constexpr double kThickness = 18.0;
inline constexpr double kCellSize = 0.25;
inline constexpr const char* kFontName = "DejaVu Sans";
inline constexpr const char* kText = "Calvora";
inline constexpr const char* kComponentName = "Star";

// A view that draws nothing on screen and gives the job file its 2D preview (kcdDrawJobPreview:
// the material's outline and every vector and text outline of the visible layers, black on
// white). It stands where the 2D view of the program stands, added to the document's views for
// as long as it lives.
class PreviewView : public kcICadView {
public:
    explicit PreviewView(KorvaneCadDoc& document);
    ~PreviewView() override;
    PreviewView(const PreviewView&) = delete;
    PreviewView& operator=(const PreviewView&) = delete;
    std::unique_ptr<KorvaneImage> CreatePreviewImage(int width) override;

    void SetPen(uint32_t, bool, bool) override {}
    void DrawPolyline(const gePoint2*, int, bool) override {}
    void DrawPointArray(const std::vector<gePoint2>&, int, bool) override {}
    double PixelsToWorld(int pixels) override { return pixels; }
    void SetColour(int32_t) override {}
    void DrawPolylineAtHeight(const gePoint2*, double, int) override {}

private:
    KorvaneCadDoc& m_document;
};

// Fills a new document (OnNewDocument is called here) with the job. False, with the reason in
// error, when a step fails.
bool Build(KorvaneCadDoc& document, std::string& error);

// Checks that an opened document holds the job: the material block, the layer with its three
// vectors, the text block with its text, and the component with data. Empty when it does, else
// what is missing or different.
std::string Check(KorvaneCadDoc& document);

} // namespace samplejob
