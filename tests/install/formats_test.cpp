// The list of playable formats (util/formats.h) against what the libraries and the
// desktop know: every module extension is one libopenmpt renders, every stream
// extension one libsndfile decodes, and every MIME type shared-mime-info's own name for
// files of that extension.
#include "util/formats.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using tavro::util::FormatKind;
using tavro::util::kPlayableFormats;
using tavro::util::PlayableFormat;

// The length is passed along because a string_view need not end in a null character.
QString qstr(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

TEST(PlayableFormats, EachExtensionOnce) {
  std::map<std::string_view, int> seen;
  // A new key starts at 0, so its first increment gives 1; a repeated extension gives 2 and fails
  // under its own name.
  for (const PlayableFormat& f : kPlayableFormats) EXPECT_EQ(++seen[f.extension], 1) << f.extension;
}

TEST(PlayableFormats, ModulesAreLibopenmptFormats) {
  for (const PlayableFormat& f : kPlayableFormats) {
    if (f.kind != FormatKind::Module) continue;
    // The C function needs a terminated string, which the temporary std::string supplies until the
    // call returns.
    EXPECT_TRUE(openmpt_is_extension_supported(std::string(f.extension).c_str())) << f.extension;
  }
}

// The libsndfile container of each stream extension; `write` where libsndfile also
// writes it (with that subtype), so a file of that name is written and read back.
struct StreamCase {
  std::string_view extension;
  int major;
  int subtype;  // 0: libsndfile reads the container but does not write it
};

// Each stream extension in kPlayableFormats needs a row here, or StreamsAreLibsndfileFormats stops
// at it. Extensions may share a container: ogg, oga and opus differ at most in subtype.
const StreamCase kStreamCases[] = {
    {"wav", SF_FORMAT_WAV, SF_FORMAT_PCM_16},
    {"mp1", SF_FORMAT_MPEG, 0},
    {"mp2", SF_FORMAT_MPEG, 0},
    {"mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
    {"flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_16},
    {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {"oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
    {"aiff", SF_FORMAT_AIFF, SF_FORMAT_PCM_16},
    {"aif", SF_FORMAT_AIFF, SF_FORMAT_PCM_16},
    {"aifc", SF_FORMAT_AIFF, SF_FORMAT_ULAW},
    {"au", SF_FORMAT_AU, SF_FORMAT_PCM_16},
    {"snd", SF_FORMAT_AU, SF_FORMAT_ULAW},
    {"voc", SF_FORMAT_VOC, SF_FORMAT_PCM_16},
    {"caf", SF_FORMAT_CAF, SF_FORMAT_PCM_16},
    {"w64", SF_FORMAT_W64, SF_FORMAT_PCM_16},
    {"rf64", SF_FORMAT_RF64, SF_FORMAT_PCM_16},
};

// Asks the linked libsndfile for the number of its major formats, then for each by index, so the
// result reflects that build and not the header's constants.
std::vector<int> libsndfileContainers() {
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  std::vector<int> out;
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    // The field works both ways: the index goes in, and the call replaces it with the SF_FORMAT_
    // code.
    info.format = i;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info);
    out.push_back(info.format);
  }
  return out;
}

TEST(PlayableFormats, StreamsAreLibsndfileFormats) {
  const std::vector<int> containers = libsndfileContainers();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const PlayableFormat& f : kPlayableFormats) {
    if (f.kind != FormatKind::Stream) continue;
    const StreamCase* c = nullptr;
    for (const StreamCase& s : kStreamCases)
      if (s.extension == f.extension) c = &s;
    // Guards the dereferences of c below; being an assertion, it also ends the test, leaving the
    // later formats unchecked.
    ASSERT_NE(c, nullptr) << f.extension << ": give it a case in kStreamCases";
    EXPECT_NE(std::find(containers.begin(), containers.end(), c->major), containers.end()) << f.extension;
    // For mp1 and mp2 the container lookup above is the whole check, as there is no file to read
    // back.
    if (c->subtype == 0) continue;

    // A tenth of a second of a tone, written under that name and read back by name alone.
    const std::string path =
        QDir(dir.path()).filePath(QStringLiteral("tone.") + qstr(f.extension)).toStdString();
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = c->major | c->subtype;
    ASSERT_TRUE(sf_format_check(&info)) << f.extension;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << f.extension << ": " << sf_strerror(nullptr);
    std::vector<short> frames(2 * 4800);
    // i / 2 is the frame number, so both channels carry the same sawtooth. It repeats every 100
    // frames, 480 Hz at this rate, and runs from -15000 to 99 * 300 - 15000 = 14700, within a
    // short.
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = short((i / 2 % 100) * 300 - 15000);
    EXPECT_EQ(sf_writef_short(out, frames.data(), 4800), 4800) << f.extension;
    // Closing completes the file on disk, so it has to come before the reopening below.
    sf_close(out);

    SF_INFO back{};
    SNDFILE* in = sf_open(path.c_str(), SFM_READ, &back);
    ASSERT_NE(in, nullptr) << f.extension << ": " << sf_strerror(nullptr);
    // The mask drops the subtype and byte order, leaving the container alone to be compared.
    EXPECT_EQ(back.format & SF_FORMAT_TYPEMASK, c->major) << f.extension;
    // One decoded frame is enough, and sample values are not compared, since lossy subtypes change
    // them.
    EXPECT_GT(sf_readf_short(in, frames.data(), 4800), 0) << f.extension;
    sf_close(in);
  }
}

TEST(PlayableFormats, MimeTypesAreSharedMimeInfos) {
  const QMimeDatabase db;
  for (const PlayableFormat& f : kPlayableFormats) {
    // The lookup goes by name alone, so no such file has to exist.
    const QString name = QStringLiteral("x.") + qstr(f.extension);
    QStringList audioTypes;
    for (const QMimeType& t : db.mimeTypesForFileName(name))
      if (t.name().startsWith(QLatin1String("audio/"))) audioTypes << t.name();
    // An empty MIME type is itself a claim: the database must know no audio type for the
    // extension.
    if (f.mimeType.empty()) {
      EXPECT_TRUE(audioTypes.isEmpty()) << f.extension << " has " << audioTypes.join(' ').toStdString();
      continue;
    }
    const QString type = qstr(f.mimeType);
    const QMimeType known = db.mimeTypeForName(type);
    ASSERT_TRUE(known.isValid()) << f.mimeType << " is no type of shared-mime-info";
    // mimeTypeForName also resolves aliases and returns the canonical type, so a differing name
    // reveals an alias.
    EXPECT_EQ(known.name(), type) << f.mimeType << " is an alias of " << known.name().toStdString();
    // An extension may have several audio types; the listed one need only be among them.
    EXPECT_TRUE(audioTypes.contains(type))
        << f.extension << " is " << audioTypes.join(' ').toStdString() << ", not " << f.mimeType;
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
