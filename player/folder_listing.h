// A folder's tracks as the playlist browser's file list shows them: the same listing, so
// that Next, Previous and a dropped folder go by what the user sees there.
#pragma once

#include <QString>
#include <QStringList>

namespace tavro::player {

// The names of the files of `folder` that the browser lists, in its order, each as a
// path holds it (every byte of a name that is no valid UTF-8 kept); none when the folder
// cannot be read.
QStringList browserListing(const QString& folder);

}  // namespace tavro::player
