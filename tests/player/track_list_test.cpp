// The files chosen together: the place among them, and a track's end by itself that
// steps on.
#include "player/logic/track_list.h"

#include <gtest/gtest.h>

#include "audio/layer.h"
#include "tests/util/qt_print.h"

namespace tavro::player {
namespace {

QStringList Names(std::initializer_list<const char*> names) {
  QStringList out;
  for (const char* n : names) out << QString::fromUtf8(n);
  return out;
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
