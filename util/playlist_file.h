// Playlists people keep (m3u, m3u8 and pls files): the local files they name, in their
// order. Entries may be paths relative to the list's folder, absolute paths or file: URLs
// of this machine; other URLs, entries that name no regular file (missing, a folder) and
// file: URLs of another host or with an encoded NUL are left out. Names are bytes, as
// the system has them: an m3u8 holds UTF-8, an m3u whatever its writer's system used,
// and either is taken byte for byte.
#pragma once

#include <QByteArray>
#include <QList>

namespace tavro::util {

// Whether `path` (bytes) ends in .m3u, .m3u8 or .pls, in any case.
bool isPlaylistFile(const QByteArray& path);

// The files the playlist at `path` (bytes) names, as absolute paths (bytes); empty when
// it cannot be read or names none.
QList<QByteArray> readPlaylistFile(const QByteArray& path);

}  // namespace tavro::util
