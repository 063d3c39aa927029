// The media-player service's reading of URIs and relative seeks.
#include "desktop/media_player_requests.h"

#include <QUrl>
#include <algorithm>
#include <limits>

#include "util/file_names.h"

namespace tavro::desktop {

std::optional<QString> localFileOfUri(const QString& uri) {
  const QUrl url(uri);
  if (!url.isValid() || url.scheme() != QStringLiteral("file")) return std::nullopt;
  const QString host = url.host();
  if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
    return std::nullopt;
  // The path's own bytes, as the file system holds them: a name that is no UTF-8 (an old
  // collection's Latin-1 names) comes percent-encoded byte by byte.
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (!bytes.startsWith('/') || bytes.contains('\0')) return std::nullopt;
  return util::fileNameFromBytes(bytes);
}

std::int64_t seekedPlace(std::int64_t position, std::int64_t offset) {
  std::int64_t place = 0;
  if (__builtin_add_overflow(position, offset, &place)) {
    place = offset > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
  }
  return std::max<std::int64_t>(0, place);
}

}  // namespace tavro::desktop
