#pragma once
// The vector texture file (".ktexture"): the stroke settings of the texture form as a short text
// file of "Name: value" lines in a fixed order, so that a texture can be loaded again with
// another tool or in a job of other units. Lengths are kept together with the tool radius they
// were made for and are scaled to the tool in use when read.
//
// Written (version 1):
//   Korvane Vector Texture Definition / Version: 1 / Type: 1 / Units: 1 or 2 /
//   ToolRadius: %4.5f / Length: %4.5f %d / Depth: %4.5f %d / Stepover: %4.5f %d /
//   Overlap: %4.5f %d / Angle: %4.5f %d
// Version 2 (read only) adds "Length Formula:|...|", "Depth Formula:|...|" and
// "Stepover Formula:|...|" after the Length, Depth and Stepover lines.
//
// The reader takes the text line by line (at most 999 characters a line, LF or CR LF line
// ends, blank lines between items skipped). A blank in a line's pattern matches any run of white
// space, numbers may have leading white space; every line must match whole, and a number that is
// not finite is refused. Only the version line may be missing (the file then reads as 1).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class mcTextureParameterData;

struct kcTextureFileData {
    int32_t Version = 1;
    int32_t Type = 1;
    int32_t Units = 1; // 1 millimetres, 2 inches: the job's units when written
    double ToolRadius = 0.0;
    double Length = 0.0;
    int32_t LengthSlider = 50;
    double Depth = 0.0;
    int32_t DepthSlider = 50;
    double Stepover = 0.0;
    int32_t StepoverSlider = 50;
    double Overlap = 0.0;
    int32_t OverlapSlider = 50;
    double Angle = 0.0;
    int32_t AngleValue = 0; // written as 0, never used
    // Version 2 only; empty otherwise.
    std::string LengthFormula;
    std::string DepthFormula;
    std::string StepoverFormula;
};

enum class kcTextureReadError {
    None,
    CannotOpen,         // string 151
    LineMissing,        // string 337: a line is missing or does not match
    NotTextureFile,     // "Not a Korvane texture file!"
    UnsupportedVersion, // "unsupported Korvane texture file version!"
    InvalidUnits,       // "Invalid units specified in file"
    InvalidRadius,      // "Invalid radius in file"
};

// The message of a refused read: a string id (0 when the text is given) and the text.
struct kcTextureMessage {
    int StringId = 0;
    const char* Text = "";
};
kcTextureMessage TextureReadMessage(kcTextureReadError error);

inline constexpr size_t kTextureLineLimit = 999;
inline constexpr std::string_view kTextureHeader = "Korvane Vector Texture Definition";

// The file's text for the data (version 1 is always written), independent of the C locale.
std::string FormatTextureFile(const kcTextureFileData& data);

// Writes the file whole or not at all: an earlier file stays as it was when the write fails.
bool WriteTextureFile(const std::filesystem::path& path, const kcTextureFileData& data, int* error = nullptr);

// Parses the file's text into out; out is changed only when the read succeeds.
kcTextureReadError ParseTextureFile(std::string_view text, kcTextureFileData& out);

// Reads and parses the file (CannotOpen when it cannot be read).
kcTextureReadError ReadTextureFile(const std::filesystem::path& path, kcTextureFileData& out);

// Length, depth and stepover taken from the file's tool radius to toolRadius (in the job's
// units); overlap and angle stay as they are.
void ScaleTextureToTool(kcTextureFileData& data, double toolRadius);

// The file's values for the texture form's record: the base values of its random values and its
// slider positions, with the tool radius (job units) and the job's units.
kcTextureFileData TextureFileFromRecord(const mcTextureParameterData& record, double toolRadius, bool inchJob);

// A read file into the record: the base values (the ratios stay), the formulas of length, depth
// and stepover (empty for version 1, so that plain values show) and the four slider positions.
void ApplyTextureFile(const kcTextureFileData& data, mcTextureParameterData& record);
