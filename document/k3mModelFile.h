#pragma once
// The older 3D model file (".k3m") of the wizard-style program: a relief with its boundary in a
// compound file.
//
//   "PositionData"/"Position" (optional): int32 1, a material block in its archive form, a byte,
//       a double; read to check the file and then dropped.
//   "VersionData"/"Version": the wizard version record below.
//   "ReliefData"/"ViewData": int32 length, then that many bytes of the packed height grid.
//   "VectorData"/"Boundary": int32 1, then a contour group as an object.
//
// The packed grid is a zlib stream that inflates to exactly 8 + 2 x columns x rows bytes: the
// minimum height (float), the height range (float), then one unsigned 16-bit sample a cell, row
// by row with the column fastest and rows along +y. Sample 0 is a cell without data; any other v
// is ((v - 1) / 65000) x range + minimum in single precision (cmMeshModel::ReadPackedHeights16).
//
// KorvaneCadDoc::ReadK3x_file imports such a file; what is here is shared with the tests and
// with any tool that writes these files.

#include <cstddef>
#include <cstdint>
#include <string>

class Archive;

// In the older layout (layout code 0) every stored byte of the packed grid is the zlib byte
// exclusive-or'ed with this value. The value is this program's own and fixed, so that whatever
// writes such a file and the reader agree; no file of the older program itself can be told from
// damage by it.
constexpr uint8_t kK3mScrambleByte = 0x5A;

// Every byte exclusive-or'ed with kK3mScrambleByte; applied twice it gives the bytes back.
void ScrambleK3mBytes(uint8_t* bytes, size_t count);

// The wizard version record: 32-bit integers and floats, texts in the archive's wide form.
struct k3mVersionRecord {
    int32_t version = 1; // at most 1
    std::string productName;
    int32_t unused3 = 0, unused4 = 0;
    std::string unused5, unused6;
    uint8_t unused7 = 0;
    // 0: the older layout, its grid centred on the origin and its packed bytes scrambled; any
    // other value: the stored origin is used and the bytes are plain zlib.
    int32_t layout = 1;
    // 1: the component combines by MergeLowest; any other value: MergeHighest.
    int32_t combine = 0;
    int32_t unused10 = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    // 0 or less: millimetres; above 0: inches.
    int32_t units = 0;
    float width = 0.0f; // the grid's real extent
    float height = 0.0f;
    float originX = 0.0f; // its minimum corner
    float originY = 0.0f;
    float originZ = 0.0f;

    bool IsOlderLayout() const { return layout == 0; }
    bool IsMetric() const { return units <= 0; }
    // Reads or writes the record; reading a version above 1 throws SerializeError
    // "ChamfrelWizardDoc::SerializeVersionInfo - wrong version", a short stream the archive's
    // end-of-file error.
    void Serialize(Archive& ar);
};

// The stored versions of the "Position" and "Boundary" streams, and the texts a reader throws
// for any other.
constexpr int32_t kK3mPositionVersion = 1;
constexpr int32_t kK3mVectorVersion = 1;
constexpr const char* kK3mWrongPositionVersion = "KorvaneCadDoc::ReadK3x_file - wrong position version";
constexpr const char* kK3mWrongVectorVersion = "KorvaneCadDoc::ReadK3x_file - wrong vector version";

// Why the last ReadK3x_file on this thread failed: the text a stream's reading threw ("Boundary:
// KorvaneCadDoc::ReadK3x_file - wrong vector version"), or what was missing or did not fit; empty
// after one that succeeded. For a diagnosis only: the import tells the user nothing itself.
const std::string& GetLastK3mError();
