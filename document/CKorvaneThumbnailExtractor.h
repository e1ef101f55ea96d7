#pragma once
// CKorvaneThumbnailExtractor: the preview picture of a job file or of a tagged file (3D clipart
// and the like) taken out without loading the file, for the thumbnails of the file browsers. A
// job file keeps its previews in the "PreviewData" storage ("Preview3D_PNG" when it had a
// composite relief, "Preview2D_GIF" always); a tagged file keeps one as a record of tag 6, id 1.
//
// Each request makes its own extractor; extractors share nothing, so that several may work on
// several threads at once (the image library is started once for the whole process). A file is
// only read.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KorvaneImage;
class utSSFile;

class CKorvaneThumbnailExtractor {
public:
    // What Extract answers. The tagged file's codes are its reader's; the compound file's failures
    // and a picture that does not decode have codes of this program's own, all below 0.
    enum Status : int {
        StatusOk = 0,
        StatusImageFailed = 1,       // the tagged file's picture did not decode or could not be drawn
        StatusBufferFailed = 2,      // the picture's bytes could not be copied for decoding
        StatusNoBuffer = 3,          // no buffer for the bytes could be made
        StatusNotIdentified = 7,     // the first record is not the tagged file's identifier
        StatusNotTagged = 10,        // neither a compound file nor a readable tagged file
        StatusNoThumbnail = 12,      // a tagged file without a preview record
        StatusCannotOpen = -1,       // the path opens as neither kind of file
        StatusNoPreviewStorage = -2, // a job file without "PreviewData" (saved without previews)
        StatusNoPreviewStream = -3,  // "PreviewData" without the preview stream
        StatusDecodeFailed = -4,     // a job file's preview stream is no picture
        StatusTooLarge = -5,         // the picture states a side above kMaxPreviewSide (refused undecoded)
    };

    // The longest side a preview may state. The sizes a picture's header states are looked at
    // before it is decoded: a damaged preview may state any size, and decoding would allocate for
    // it.
    static constexpr int kMaxPreviewSide = 4096;
    // The largest width and height the picture's header states (PNG, GIF with every frame, BMP);
    // false when the bytes are too short to state them or are none of the three.
    static bool StatedSize(const std::vector<uint8_t>& bytes, int& width, int& height);

    // A picture as 32-bit words of alpha (highest byte), red, green and blue; row 0 at the top.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels; // width x height, row by row
        bool operator==(const Picture&) const = default;
    };

    CKorvaneThumbnailExtractor();
    virtual ~CKorvaneThumbnailExtractor();
    CKorvaneThumbnailExtractor(const CKorvaneThumbnailExtractor&) = delete;
    CKorvaneThumbnailExtractor& operator=(const CKorvaneThumbnailExtractor&) = delete;

    // Forgets the picture of an earlier call, then takes the path's picture: of a job file its 3D
    // preview unless prefer2d or it has none, else its 2D preview. The picture is held only on
    // StatusOk.
    int Extract(const std::string& path, bool prefer2d);
    // The picture held, or none.
    const Picture* GetPicture() const { return m_picture.get(); }
    // The picture laid over the background (20, 20, 20) as a 24-bit image; none without one.
    std::unique_ptr<KorvaneImage> GetBitmap() const;

    static constexpr uint8_t kBackground = 20;

private:
    int ExtractFromJob(utSSFile& file, bool prefer2d);
    int ExtractFromTagged(const std::string& path, int compoundStatus);

    std::unique_ptr<Picture> m_picture;
};
