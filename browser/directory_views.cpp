// The browser's view pieces (see directory_views.h).
#include "browser/directory_views.h"

#include <QFileSystemModel>

namespace tavro::browser {

bool isInside(const QString& path, const QString& dir) {
  // The root already ends in the separator, so the general test below would reject "/home", whose
  // character at index 1 is 'h'.
  if (dir == u'/') return path.size() > 1 && path.startsWith(u'/');
  return path.size() > dir.size() && path.startsWith(dir) && path[dir.size()] == u'/';
}

bool DirBranchModel::filterAcceptsRow(int row, const QModelIndex& parent) const {
  const auto* fs = static_cast<const QFileSystemModel*>(sourceModel());
  const QString path = fs->filePath(fs->index(row, 0, parent));
  // By default the proxy hides everything below a rejected row, so ancestors must pass too.
  return path == drive_ || isInside(path, drive_) || isInside(drive_, path);
}

}  // namespace tavro::browser
