// Fuzz target: the request line a start hands to the running player, as the player
// reads it. Every file it names is an absolute path without a NUL, and writing those
// files as a request again reads back the same files.
#include <QByteArray>
#include <QByteArrayList>
#include <QStringList>
#include <cstdlib>

#include "desktop/single_instance.h"
#include "util/file_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray request(reinterpret_cast<const char*>(data), qsizetype(size));
  const QStringList files = tavro::desktop::SingleInstance::filesOfRequest(request);
  QByteArrayList urls;
  for (const QString& file : files) {
    const QByteArray bytes = tavro::util::fileNameBytes(file);
    if (!bytes.startsWith('/') || bytes.contains('\0')) std::abort();
    urls << "file://" + bytes.toPercentEncoding("/");
  }
  if (!files.isEmpty() && tavro::desktop::SingleInstance::filesOfRequest(urls.join(' ')) != files)
    std::abort();
  return 0;
}
