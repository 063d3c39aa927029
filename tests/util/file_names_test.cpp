// File names kept as the bytes they are: every name decodes and encodes back to its own
// bytes; a valid UTF-8 name is plain text.
#include "util/file_names.h"

#include <gtest/gtest.h>

#include "tests/util/qt_print.h"

namespace tavro::util {
namespace {

TEST(FileNames, EveryNameComesBackAsItsBytes) {
  const struct {
    int line;
    QByteArray bytes;
    bool validUtf8;
  } cases[] = {
      {__LINE__, "/music/plain.xm", true},
      {__LINE__, "/m\xc3\xbasica/t\xc3\xadtulo \xc3\xb1.it", true},
      {__LINE__, "/m\xfasica/canci\xf3n.mod", false},  // Latin-1
      {__LINE__, "/mixed \xc3\xba and \xfa.s3m", false},
      {__LINE__, "\xc0\xaf overlong", false},
      {__LINE__, "\xed\xa0\x80 surrogate", false},
      {__LINE__, "cut \xe2\x82", false},
      {__LINE__, "\x80\xff", false},
      // A character beyond U+FFFF whose second UTF-16 unit lies where kept bytes stand
      // (U+10080), beside a byte that is no UTF-8.
      {__LINE__, "/\xf0\x90\x82\x80.xm", true},
      {__LINE__, "/\xf0\xf0\x90\x82\x80 \xfa.xm", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const QString name = fileNameFromBytes(c.bytes);
    EXPECT_EQ(fileNameBytes(name), c.bytes);
    if (c.validUtf8) {
      EXPECT_EQ(name, QString::fromUtf8(c.bytes));
    }
  }
  EXPECT_EQ(readableFileName(fileNameFromBytes("m\xfasica")), QStringLiteral("música"));
  EXPECT_EQ(readableFileName(fileNameFromBytes("\xf0\x90\x82\x80\xfa")),
            QString::fromUtf8("\xf0\x90\x82\x80\xc3\xba"));
  const char* argv[] = {"tavro", "/a", "-reverse", "m\xfasica.xm"};
  EXPECT_EQ(commandLineWords(4, argv), (QStringList{QStringLiteral("/a"), QStringLiteral("-reverse"),
                                                    fileNameFromBytes("m\xfasica.xm")}));
}

}  // namespace
}  // namespace tavro::util
