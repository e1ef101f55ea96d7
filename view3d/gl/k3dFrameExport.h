#pragma once
// Saving the 3D view's frame as a picture: the save command's dialog and checks (before the paint)
// and the writing of the captured frame (during the paint). Plain code, no GL: the frame comes as
// the renderer captured it.

#include <cstdint>
#include <string>

class KorvaneImage;
class k3dGraphicsView;

// The frame's formats by the imaging kit's numbering.
enum k3dImageFormat : int { kImageNone = 0, kImageBmp = 1, kImageGif = 2, kImageJpeg = 3, kImagePng = 4 };

// The format a file's extension names, without regard to case; none for any other.
k3dImageFormat ImageFormatOfPath(const std::string& path);
// The save dialog's filter: bitmap, JPEG, PNG and GIF, in that order.
std::string SaveImageFilter();
// The default extension of a filter index (1 "bmp" to 4 "gif"); empty outside 1 to 4.
std::string SaveImageExtension(int filterIndex);

// The save-image command: the dialog (the last file type chosen first), a path of another type
// refused with its message, else the request stored in the view for its next paint and the file
// type kept. False when nothing was requested.
bool RunSaveImageCommand(k3dGraphicsView& view);

// The captured frame written to the path in the format: GIF reduced to 256 colours, PNG with the
// background colour transparent when flatBackground. The file is replaced only by a complete
// picture; a failure shows its message with the path and answers false.
bool SaveFrameImage(KorvaneImage frame, const std::string& path, int format, bool flatBackground,
                    uint32_t backgroundColour);
