// Reading a bitmap (BMP) file for use as a skin sheet. The file's own headers are checked
// against its length before the image is decoded, so that a file cut off inside its pixel
// data, or an RLE bitmap whose stream ends early, is refused rather than shown with
// whatever memory held where its pixels should have been.
#pragma once

#include <QImage>
#include <QString>

namespace tavro::util {

// What reading a bitmap file gave: the image, or the message that says why there is none.
struct BitmapFile {
  QImage image;   // RGB32; null when the file was refused
  QString error;  // for the user, in the program's language; empty when there is an image
};

// Reads the regular file at `path` as a Windows bitmap, whatever its name says. Refused,
// with a message: a file that cannot be opened; anything that is not a bitmap the
// decoder reads (another image format, a header it does not know, a compression other
// than none, RLE4, RLE8 or bit fields); a picture wider or higher than 4096 pixels, far
// beyond any skin, before it is decoded; a file shorter than its header's pixel data
// needs (whole rows of the computed stride, or the header's compressed size); an RLE
// stream that ends before its end-of-bitmap mark, or whose runs or moves leave the
// image. Pixels an RLE stream legitimately skips (moves, early line and bitmap ends)
// take colour 0 of the palette.
BitmapFile readBitmapFile(const QString& path);

}  // namespace tavro::util
