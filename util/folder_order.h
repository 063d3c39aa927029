// The order in which the playlist browser lists a folder's files, the step from one of
// them to the next or the one before, and the files the command line names: pure
// functions a test calls without a window or a disk.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavro::util {

// `names` in the order the browser's file list shows them: compared by the collation of
// `locale`, numbers by their value and case ignored (in the C locale: code points, case
// ignored). Names that compare equal keep their plain code-point order.
QStringList inBrowserOrder(QStringList names, const QLocale& locale = QLocale());

// The name after (`step` 1) or before (`step` -1) `current` among `listed`, which is in
// the browser's order. `current` need not be listed (a file outside the mask, or gone):
// it then stands where the order puts it. Empty at either end.
QString folderNeighbour(const QStringList& listed, const QString& current, int step,
                        const QLocale& locale = QLocale());

// The files the command line's words name: the words joined with single spaces when
// that is a file (a path with spaces given without quotes); otherwise, when there are
// several words and each is a file, the words in their order; otherwise none.
QStringList filesOnCommandLine(const QStringList& words, const std::function<bool(const QString&)>& isFile);

}  // namespace tavro::util
