// The browser's order of a folder's files, the steps through a folder, and the files the
// command line names.
#include "util/folder_order.h"

#include <gtest/gtest.h>

#include <QSet>

#include "tests/util/qt_print.h"

namespace tavro::util {
namespace {

// A list as one string, for readable failures.
QString Joined(const QStringList& list) { return list.join(QStringLiteral(" | ")); }

QStringList Names(std::initializer_list<const char*> names) {
  QStringList out;
  for (const char* n : names) out << QString::fromUtf8(n);
  return out;
}

TEST(FolderOrderTest, BrowserOrderFollowsTheLocalesCollation) {
  const QStringList names =
      Names({"a10.xm", "b.xm", "é.xm", "a2.xm", "B.xm", "A1.xm", "f.xm", "_x.xm", "a.xm"});
  const struct {
    int line;
    QLocale locale;
    QStringList order;
  } cases[] = {
      // Code points with case ignored; equal names in plain code-point order.
      {__LINE__, QLocale::c(),
       Names({"_x.xm", "a.xm", "A1.xm", "a10.xm", "a2.xm", "B.xm", "b.xm", "f.xm", "é.xm"})},
      // Numbers by value, accented letters beside their base letter.
      {__LINE__, QLocale(QLocale::Spanish, QLocale::Spain),
       Names({"_x.xm", "a.xm", "A1.xm", "a2.xm", "a10.xm", "B.xm", "b.xm", "é.xm", "f.xm"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Joined(inBrowserOrder(names, c.locale)), Joined(c.order));
  }
}

TEST(FolderOrderTest, NeighbourInTheFolder) {
  const QStringList listed = Names({"a.xm", "b.xm", "c.xm"});
  const struct {
    int line;
    const char* current;
    int step;
    const char* neighbour;
  } cases[] = {
      {__LINE__, "b.xm", 1, "c.xm"},    {__LINE__, "b.xm", -1, "a.xm"},
      {__LINE__, "c.xm", 1, ""},        // no wrap at the end
      {__LINE__, "a.xm", -1, ""},       // nor at the start
      {__LINE__, "bb.txt", 1, "c.xm"},  // a file outside the mask stands where it sorts
      {__LINE__, "bb.txt", -1, "b.xm"}, {__LINE__, "0.txt", -1, ""},
      {__LINE__, "z.txt", 1, ""},       {__LINE__, "z.txt", -1, "c.xm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(folderNeighbour(listed, QString::fromUtf8(c.current), c.step, QLocale::c()),
              QString::fromUtf8(c.neighbour));
  }
  EXPECT_EQ(folderNeighbour({}, QStringLiteral("a.xm"), 1, QLocale::c()), QString());
}

TEST(FolderOrderTest, FilesOnTheCommandLine) {
  const QSet<QString> files{QStringLiteral("/m/My Song.xm"), QStringLiteral("/m/a.xm"),
                            QStringLiteral("/m/b.xm"), QStringLiteral("/m/a.xm /m/b.xm")};
  const auto isFile = [&files](const QString& path) { return files.contains(path); };
  const struct {
    int line;
    QStringList words;
    QStringList chosen;
  } cases[] = {
      {__LINE__, Names({"/m/My", "Song.xm"}), Names({"/m/My Song.xm"})},  // a path with a space, unquoted
      {__LINE__, Names({"/m/a.xm"}), Names({"/m/a.xm"})},
      {__LINE__, Names({"/m/b.xm", "/m/a.xm"}),
       Names({"/m/b.xm", "/m/a.xm"})},                                        // several files, in their order
      {__LINE__, Names({"/m/a.xm", "/m/b.xm"}), Names({"/m/a.xm /m/b.xm"})},  // the joined form wins
      {__LINE__, Names({"/m/a.xm", "/m/none.xm"}), {}},
      {__LINE__, Names({"/m/none.xm"}), {}},
      {__LINE__, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Joined(filesOnCommandLine(c.words, isFile)), Joined(c.chosen));
  }
}

}  // namespace
}  // namespace tavro::util
