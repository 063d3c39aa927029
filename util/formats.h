// The files the player offers to play: one list for the open dialog's filters, the
// browser's mask and the desktop entry's MIME types. The tracker modules and sample
// streams the player was made for come first, in the order the dialog shows them; the
// other formats that libopenmpt and libsndfile play follow.
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

namespace tavro::util {

enum class FormatKind {
  Module,  // rendered by libopenmpt
  Stream,  // decoded by libsndfile
};

struct PlayableFormat {
  std::string_view extension;  // lower case, without the dot
  std::string_view mimeType;   // shared-mime-info's own name of its type; empty where it has none
  FormatKind kind;
  bool original;  // one of the formats the player was made for
};

inline constexpr PlayableFormat kPlayableFormats[] = {
    // The formats the player was made for, in the order the open dialog shows them.
    {"mo3", "audio/x-mo3", FormatKind::Module, true},
    {"xm", "audio/x-xm", FormatKind::Module, true},
    {"mod", "audio/x-mod", FormatKind::Module, true},
    {"s3m", "audio/x-s3m", FormatKind::Module, true},
    {"it", "audio/x-it", FormatKind::Module, true},
    {"mtm", "audio/x-mod", FormatKind::Module, true},
    {"wav", "audio/x-wav", FormatKind::Stream, true},
    {"mp1", "", FormatKind::Stream, true},
    {"mp2", "audio/mp2", FormatKind::Stream, true},
    {"mp3", "audio/mpeg", FormatKind::Stream, true},
    // Other tracker modules libopenmpt renders (its extensions that name nothing else:
    // not ppm, mus, fmt or sfx, nor the packers xpk and mmcmp).
    {"mptm", "", FormatKind::Module, false},
    {"669", "audio/x-mod", FormatKind::Module, false},
    {"amf", "", FormatKind::Module, false},
    {"ams", "", FormatKind::Module, false},
    {"dbm", "", FormatKind::Module, false},
    {"digi", "", FormatKind::Module, false},
    {"dmf", "", FormatKind::Module, false},
    {"dsm", "", FormatKind::Module, false},
    {"far", "", FormatKind::Module, false},
    {"gdm", "", FormatKind::Module, false},
    {"imf", "", FormatKind::Module, false},
    {"j2b", "", FormatKind::Module, false},
    {"m15", "audio/x-mod", FormatKind::Module, false},
    {"mdl", "", FormatKind::Module, false},
    {"med", "audio/x-mod", FormatKind::Module, false},
    {"mt2", "", FormatKind::Module, false},
    {"okt", "", FormatKind::Module, false},
    {"plm", "", FormatKind::Module, false},
    {"psm", "", FormatKind::Module, false},
    {"ptm", "", FormatKind::Module, false},
    {"stk", "", FormatKind::Module, false},
    {"stm", "audio/x-stm", FormatKind::Module, false},
    {"stx", "", FormatKind::Module, false},
    {"ult", "audio/x-mod", FormatKind::Module, false},
    {"umx", "", FormatKind::Module, false},
    // Other sample streams libsndfile decodes.
    {"flac", "audio/flac", FormatKind::Stream, false},
    {"ogg", "audio/x-vorbis+ogg", FormatKind::Stream, false},
    {"oga", "audio/ogg", FormatKind::Stream, false},
    {"opus", "audio/x-opus+ogg", FormatKind::Stream, false},
    {"aiff", "audio/x-aiff", FormatKind::Stream, false},
    {"aif", "audio/x-aiff", FormatKind::Stream, false},
    {"aifc", "audio/x-aifc", FormatKind::Stream, false},
    {"au", "audio/basic", FormatKind::Stream, false},
    {"snd", "audio/basic", FormatKind::Stream, false},
    {"voc", "audio/x-voc", FormatKind::Stream, false},
    {"caf", "", FormatKind::Stream, false},
    {"w64", "", FormatKind::Stream, false},
    {"rf64", "", FormatKind::Stream, false},
};

// The playlists the player reads (util/playlist_file.h): offered by the open dialog's
// "Listas" filter and declared by the desktop entry, not listed by the browser.
inline constexpr PlayableFormat kPlaylistFormats[] = {
    {"m3u", "audio/x-mpegurl", FormatKind::Stream, false},
    {"m3u8", "application/vnd.apple.mpegurl", FormatKind::Stream, false},
    {"pls", "audio/x-scpls", FormatKind::Stream, false},
};

inline QStringList playlistMimeTypes() {
  QStringList out;
  for (const PlayableFormat& f : kPlaylistFormats)
    out << QString::fromLatin1(f.mimeType.data(), qsizetype(f.mimeType.size()));
  return out;
}

inline QStringList playlistWildcards() {
  QStringList out;
  for (const PlayableFormat& f : kPlaylistFormats)
    out << QStringLiteral("*.") + QString::fromLatin1(f.extension.data(), qsizetype(f.extension.size()));
  return out;
}

// The MIME types of the formats, each once, in the order of the list: the types the
// desktop entry declares (with the playlists').
inline QStringList playableMimeTypes() {
  QStringList out;
  for (const PlayableFormat& f : kPlayableFormats) {
    const QString type = QString::fromLatin1(f.mimeType.data(), qsizetype(f.mimeType.size()));
    if (!type.isEmpty() && !out.contains(type)) out << type;
  }
  return out;
}

// Wildcards ("*.mo3", ...) of every format, or of the original ones only.
inline QStringList playableWildcards(bool originalOnly = false) {
  QStringList out;
  for (const PlayableFormat& f : kPlayableFormats) {
    if (!originalOnly || f.original)
      out << QStringLiteral("*.") + QString::fromLatin1(f.extension.data(), qsizetype(f.extension.size()));
  }
  return out;
}

// Wildcards of the formats of one kind.
inline QStringList playableWildcards(FormatKind kind) {
  QStringList out;
  for (const PlayableFormat& f : kPlayableFormats) {
    if (f.kind == kind)
      out << QStringLiteral("*.") + QString::fromLatin1(f.extension.data(), qsizetype(f.extension.size()));
  }
  return out;
}

}  // namespace tavro::util
