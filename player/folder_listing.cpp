// A folder's tracks, listed by the browser's own routine.
#include "player/folder_listing.h"

#include "browser/file_list_model.h"
#include "browser/playlist_browser.h"

namespace tavro::player {

QStringList browserListing(const QString& folder) {
  QStringList extensions;
  for (const QString& pattern : tavro::browser::PlaylistBrowser::audioMask())
    extensions << pattern.mid(2).toLower();  // "*.xm"
  QStringList names;
  for (const browser::ListedFile& file : browser::listAudioFiles(folder, extensions).files)
    names << file.pathName;
  return names;
}

}  // namespace tavro::player
