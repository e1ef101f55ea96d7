#pragma once
// Private to foundation/imaging/: what the picture readers of this folder share of the image
// library, so that it is started once and every reader refuses the same files.

#include <cstddef>
#include <cstdint>
#include <string>

struct _Image; // the image library's picture

// Starts the image library once, with its pixel limit; safe from any thread.
void StartImageLibrary();
// The codec prefix ("PNG:") of a picture file by its extension, without case; none for a file of
// another kind, so that the bytes never choose a codec.
const char* PictureFileCodec(const std::string& path);
// Whether a picture of that many pixels may come from a block of that many bytes: at most the
// library's limit, and no more than the densest packing could describe.
bool PicturePixelsAllowed(uint64_t pixels, size_t blockSize);
// Turns a decoded CMYK picture into sRGB colours before its pixels are read, through the profile
// the file carries where it has one, else by the library's own conversion; other pictures are
// left alone. False when the conversion fails.
bool PictureToSrgb(_Image* image);
