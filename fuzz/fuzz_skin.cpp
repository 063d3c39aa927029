// Fuzz target: the skin reader on arbitrary bytes. Whatever it is given, it gives either
// an image no larger than a skin may be and no message, or a message and no image.
#include <cstdlib>

#include "fuzz/input_file.h"
#include "util/bitmap_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tavro::fuzz::InputFile input(data, size, ".bmp");
  const tavro::util::BitmapFile read = tavro::util::readBitmapFile(QString::fromStdString(input.path()));
  if (read.image.isNull() == read.error.isEmpty()) std::abort();
  if (!read.image.isNull() && (read.image.width() > 4096 || read.image.height() > 4096 ||
                               read.image.format() != QImage::Format_RGB32))
    std::abort();
  return 0;
}
