// Fuzz target: the settings file's parser and writer on arbitrary bytes. Every key the
// program uses is read; then one is written, and must read back as written, and writing
// it again must leave the file byte for byte as it is.
#include <QFile>
#include <QString>
#include <cstdlib>

#include "fuzz/input_file.h"
#include "util/settings.h"

namespace {

QByteArray fileBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  return file.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tavro::fuzz::InputFile input(data, size, ".ini");
  tavro::util::SettingsFile ini(QString::fromStdString(input.path()));
  const QString tavro = QStringLiteral("Tavro"), gui = QStringLiteral("GUI");
  (void)ini.readString(tavro, QStringLiteral("LastDir"), QStringLiteral("."));
  (void)ini.readBool(tavro, QStringLiteral("Loop"), false);
  (void)ini.readInteger(gui, QStringLiteral("Color1"), 255);
  (void)ini.readInteger(gui, QStringLiteral("Color2"), 65280);
  (void)ini.readInteger(gui, QStringLiteral("Dark"), 50);
  (void)ini.readBool(gui, QStringLiteral("BarraPiel"), false);
  const QString skin = ini.readString(gui, QStringLiteral("Piel"), QStringLiteral("Sin Piel"));
  (void)ini.status();

  // The value written depends on the input, so that it reaches the writer's quoting and
  // line handling too; the key comes from the input's size.
  static const char* const kKeys[] = {"LastDir", "Piel", "Dark", "Nueva"};
  const QString key = QString::fromLatin1(kKeys[size % 4]);
  QString part = skin.left(40);
  if (!part.isEmpty() && part.back().isHighSurrogate()) part.chop(1);  // no half a character
  const QString value = QStringLiteral("v ") + part + QStringLiteral(" v");
  try {
    ini.writeString(gui, key, value);
  } catch (const tavro::util::SettingsWriteError&) {
    return 0;  // a value that cannot stand on one line, or a file too large
  }
  if (ini.readString(gui, key, QString()) != value) std::abort();
  const QByteArray once = fileBytes(input.path());
  ini.writeString(gui, key, value);
  if (fileBytes(input.path()) != once) std::abort();
  return 0;
}
