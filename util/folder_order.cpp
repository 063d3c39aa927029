// The browser's order of a folder's files and the steps through it.
#include "util/folder_order.h"

#include <QCollator>
#include <algorithm>

namespace tavro::util {

QStringList inBrowserOrder(QStringList names, const QLocale& locale) {
  // The file system model behind the browser's list compares names with this collator.
  QCollator collator(locale);
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(names.begin(), names.end());
  std::stable_sort(names.begin(), names.end(),
                   [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  return names;
}

QString folderNeighbour(const QStringList& listed, const QString& current, int step, const QLocale& locale) {
  const QStringList all =
      listed.contains(current) ? listed : inBrowserOrder(listed + QStringList{current}, locale);
  const qsizetype at = all.indexOf(current) + step;
  return at >= 0 && at < all.size() ? all[at] : QString();
}

QStringList filesOnCommandLine(const QStringList& words, const std::function<bool(const QString&)>& isFile) {
  const QString joined = words.join(u' ');
  if (!joined.isEmpty() && isFile(joined)) return {joined};
  if (words.size() < 2 || !std::all_of(words.begin(), words.end(), isFile)) return {};
  return words;
}

}  // namespace tavro::util
