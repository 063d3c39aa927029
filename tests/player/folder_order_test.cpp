// The browser's order of a folder's files, the steps through a folder and through the
// files chosen together, and the files the command line names.
#include "player/logic/folder_order.h"

#include <gtest/gtest.h>

#include <QSet>

#include "player/logic/track_list.h"
#include "tests/util/qt_print.h"

namespace tavro::player {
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

TEST(TrackListTest, ChosenFilesAndThePlaceAmongThem) {
  TrackList list;
  list.choose(Names({"/m/a.xm"}));
  EXPECT_FALSE(list.active());  // one file is no list
  EXPECT_FALSE(list.neighbour(1));

  list.choose(Names({"/m/c.xm", "/m/a.xm", "/m/b.xm"}));
  ASSERT_TRUE(list.active());
  list.loaded(QStringLiteral("/m/c.xm"));  // the first, loaded by the choice itself
  EXPECT_TRUE(list.active());
  EXPECT_EQ(list.current(), 0);
  EXPECT_FALSE(list.neighbour(-1));
  EXPECT_EQ(list.neighbour(1), 1);

  list.expect(2);
  list.loaded(QStringLiteral("/m/b.xm"));
  EXPECT_EQ(list.current(), 2);
  EXPECT_EQ(list.currentFile(), QStringLiteral("/m/b.xm"));
  EXPECT_FALSE(list.neighbour(1));
  EXPECT_EQ(list.neighbour(-1), 1);

  // A step whose load did not go ahead leaves the place; the next load on its own ends the list.
  list.expect(1);
  list.loaded(QStringLiteral("/m/other.xm"));
  EXPECT_FALSE(list.active());
  EXPECT_EQ(list.current(), -1);
  EXPECT_EQ(list.currentFile(), QStringLiteral("/m/other.xm"));
  list.loaded(QStringLiteral("/m/a.xm"));
  EXPECT_FALSE(list.active());
}

TEST(TrackListTest, ATrackEndsByItselfOnlyAfterPlaying) {
  struct Look {
    DWORD activity;
    bool stoppedByUser;
    bool ended;
  };
  const struct {
    int line;
    std::vector<Look> looks;
  } cases[] = {
      {__LINE__,
       {{CHANNEL_PLAYING, false, false}, {CHANNEL_STOPPED, false, true}, {CHANNEL_STOPPED, false, false}}},
      {__LINE__, {{CHANNEL_STOPPED, false, false}}},  // never heard: a failed load
      {__LINE__,
       {{CHANNEL_PLAYING, false, false}, {CHANNEL_PAUSED, false, false}, {CHANNEL_PLAYING, false, false}}},
      {__LINE__,
       {{CHANNEL_PLAYING, false, false},
        {CHANNEL_STOPPED, true, false},  // the user's Stop
        {CHANNEL_STOPPED, false, false},
        {CHANNEL_PLAYING, false, false},
        {CHANNEL_STOPPED, false, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TrackList list;
    list.choose(Names({"/m/a.xm", "/m/b.xm"}));
    for (const Look& look : c.looks)
      EXPECT_EQ(list.endedByItself(look.activity, look.stoppedByUser), look.ended);
  }
  // A new load starts the watch again.
  TrackList list;
  list.choose(Names({"/m/a.xm", "/m/b.xm"}));
  list.endedByItself(CHANNEL_PLAYING, false);
  list.expect(1);
  list.loaded(QStringLiteral("/m/b.xm"));
  EXPECT_FALSE(list.endedByItself(CHANNEL_STOPPED, false));
}

}  // namespace
}  // namespace tavro::player
