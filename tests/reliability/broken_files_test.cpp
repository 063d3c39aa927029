// Broken files through the real window: every fixture kind (the tiny module of each
// format, a wav and an mp3) cut at eight points of its length and with bytes flipped at
// random (fixed seeds), each loaded with loadTrack under a watchdog. Each copy either
// plays or shows the error box; nothing crashes or hangs, and the settings file changes
// in nothing but LastDir.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "audio/layer.h"
#include "player/tray.h"
#include "tests/common/fixtures.h"
#include "tests/player/fixture.h"
#include "tests/reliability/reliability.h"
#include "tests/util/qt_print.h"

namespace tavro::reliability {
namespace {

using testing::inside;

using tavro::fixtures::Format;

// Longest a load may take, however broken the file.
constexpr double kLoadSeconds = 5.0;

struct Kind {
  std::string ext;
  // Writes the intact fixture into `dir` and returns its path.
  std::function<std::string(const std::string& dir)> write;
};

std::vector<Kind> Kinds() {
  std::vector<Kind> kinds;
  for (Format fmt : fixtures::AllFormats()) {
    const std::string ext = fixtures::Extension(fmt);
    kinds.push_back(
        {ext, [fmt](const std::string& dir) { return fixtures::WriteModule(dir, fmt, "Intact", 4, 16); }});
  }
  kinds.push_back({".wav", [](const std::string& dir) {
                     return fixtures::WriteTone(dir + "/intact.wav", 22050, 2, 0.5, 0.5,
                                                SF_FORMAT_WAV | SF_FORMAT_PCM_16);
                   }});
  kinds.push_back({".mp3", [](const std::string& dir) {
                     return fixtures::WriteTone(dir + "/intact.mp3", 44100, 2, 0.5, 0.5,
                                                SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
                   }});
  return kinds;
}

struct Variant {
  std::string label;
  std::vector<std::uint8_t> bytes;
};

// Eight cuts, from one byte to all but the last, and six copies with bytes flipped:
// three over the whole file, three in its first 128 bytes, where the headers are.
std::vector<Variant> Damaged(const std::vector<std::uint8_t>& whole) {
  std::vector<Variant> out;
  const std::size_t n = whole.size();
  const std::size_t cuts[] = {1, n / 8, n / 4, 3 * n / 8, n / 2, 5 * n / 8, 3 * n / 4, n - 1};
  for (std::size_t cut : cuts) {
    out.push_back({"cut" + std::to_string(cut), {whole.begin(), whole.begin() + std::ptrdiff_t(cut)}});
  }
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes = whole;
    const std::size_t span = seed <= 3 ? n : std::min<std::size_t>(n, 128);
    const std::size_t flips = seed <= 3 ? std::max<std::size_t>(1, n / 100) : 8;
    for (std::size_t i = 0; i < flips; ++i) bytes[rng() % span] ^= std::uint8_t(1 + rng() % 255);
    out.push_back({"flip" + std::to_string(seed), std::move(bytes)});
  }
  return out;
}

// A settings file with every key set away from its default, a comment and a section of
// another program's.
const QByteArray kIni =
    "; kept as it is\r\n"
    "[Tavro]\r\nLastDir=/nowhere/\r\nLoop=1\r\n"
    "[GUI]\r\nColor1=16711680\r\nColor2=65535\r\nDark=30\r\nPiel=Sin Piel\r\nBarraPiel=1\r\n"
    "[Other]\r\nKey=value\r\n";

class BrokenFiles : public testing::PlayerTest, public ::testing::WithParamInterface<std::size_t> {
 protected:
  DWORD Channel() const { return d->playback().channel(); }

  // Loads `path` from a stopped player and checks that it either plays or shows the
  // error box. Returns true when it plays.
  bool LoadAndCheck(const QString& path) {
    SCOPED_TRACE(path.toStdString());
    d->stop();  // so that only a channel that started turns the animation on
    const std::size_t boxes = ui.boxes.size();
    {
      const Deadline deadline("loadTrack(" + path.toStdString() + ")", kLoadSeconds);
      d->loadTrack(path);
    }
    const bool plays = Channel() != 0;
    if (plays) {
      EXPECT_EQ(ui.boxes.size(), boxes);
      EXPECT_TRUE(inside(*d).tray()->isAnimated());
      EXPECT_NE(inside(*d).playback().trackTitle(), QStringLiteral("Mini Tavro"));
      const Deadline deadline("playing " + path.toStdString(), kLoadSeconds);
      RunFor(120);
    } else {
      EXPECT_EQ(ui.boxes.size(), boxes + 1);
      if (ui.boxes.size() <= boxes) return plays;
      EXPECT_EQ(ui.boxes.back().text, path + QStringLiteral(":\r\nBass.dll no reconoce el archivo"));
      EXPECT_TRUE(QRegularExpression(QStringLiteral("^Error Nº[1-9][0-9]*$"))
                      .match(ui.boxes.back().caption)
                      .hasMatch())
          << ui.boxes.back().caption.toStdString();
      EXPECT_EQ(inside(*d).playback().trackTitle(), QStringLiteral("Mini Tavro"));
      EXPECT_FALSE(inside(*d).tray()->isAnimated());
    }
    return plays;
  }
};

TEST_P(BrokenFiles, EachCopyPlaysOrShowsTheErrorBox) {
  const Kind kind = Kinds()[GetParam()];
  const QString folder = Path(QStringLiteral("broken"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const std::vector<std::uint8_t> whole = fixtures::ReadBytes(kind.write(dir.path().toStdString()));
  ASSERT_GT(whole.size(), 64u);

  WriteIni(kIni);
  {
    const Deadline deadline("the first show", kLoadSeconds);
    Start();
  }
  const QByteArray iniBefore = ReadIni();

  const QString intact = folder + QStringLiteral("/intact") + QString::fromStdString(kind.ext);
  fixtures::WriteBytes(intact.toStdString(), whole);
  ASSERT_TRUE(LoadAndCheck(intact)) << "the intact fixture does not play";

  int plays = 0, refusals = 0;
  for (const Variant& v : Damaged(whole)) {
    const QString path = folder + u'/' + QString::fromStdString(v.label + kind.ext);
    fixtures::WriteBytes(path.toStdString(), v.bytes);
    (LoadAndCheck(path) ? plays : refusals) += 1;
  }
  std::cout << kind.ext << ": " << plays << " damaged copies played, " << refusals << " were refused\n";
  // The one-byte cut cannot play; the cut of the last byte still holds the whole header.
  EXPECT_GT(refusals, 0);
  EXPECT_GT(plays, 0);

  EXPECT_EQ(reliability::LinesWithout(ReadIni(), "LastDir"), reliability::LinesWithout(iniBefore, "LastDir"));
  EXPECT_EQ(inside(*d).settings().file()->readString(QStringLiteral("Tavro"), QStringLiteral("LastDir"), {}),
            folder + u'/');
}

std::string KindName(const ::testing::TestParamInfo<std::size_t>& info) {
  return Kinds()[info.param].ext.substr(1);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, BrokenFiles, ::testing::Range<std::size_t>(0, Kinds().size()), KindName);

}  // namespace
}  // namespace tavro::reliability
