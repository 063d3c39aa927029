// File names as the system has them: bytes. Qt decodes them as UTF-8, and a name whose
// bytes are no valid UTF-8 (Latin-1, common in old module collections) would lose them
// on the way, so that the file could not be opened again. These routines keep every
// byte: a name that decodes and encodes back unchanged is Qt's own decoding; in any
// other, each byte that is not part of a valid UTF-8 sequence stands as one of the
// code points U+DC80..U+DCFF (unpaired surrogates, which no valid text holds) and turns
// back into that byte.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavro::util {

QString fileNameFromBytes(const QByteArray& bytes);
QByteArray fileNameBytes(const QString& name);
// Whether the name is a regular file (or a link to one), asked with the name's bytes.
bool isExistingFile(const QString& name);
// The name for people to read: the bytes kept as U+DC80..U+DCFF shown as the Latin-1
// letters they most likely are.
QString readableFileName(const QString& name);

// The process's working folder with every byte of its name kept (QDir's decodes the name
// as UTF-8 and loses bytes that are not).
QString workingFolder();

// The command line's words after the program's name, each decoded as a file name.
QStringList commandLineWords(int argc, const char* const* argv);

}  // namespace tavro::util
