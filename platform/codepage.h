#pragma once

#include <QByteArray>
#include <QString>

// Conversion between text and the two 8-bit code pages the system meets at
// its file edges: the Windows Cyrillic page 1251 (ini files, exchange files,
// XML declared windows-1251) and the DOS Cyrillic OEM page 866 (DBF files and
// OEM text). Bytes 0x00-0x7F are ASCII in both pages.
//
// Encoding: every character maps to exactly one byte. A character the page
// cannot hold (for example "€" in 866, any Chinese character in either page,
// an unpaired surrogate) is written as one '?'; a character outside the Basic
// Multilingual Plane still gives a single '?'.
//
// Decoding: every byte gives exactly one character. The one byte that 1251
// leaves undefined, 0x98, decodes to U+FFFD (the replacement character), which
// encodes back as '?'. Every byte of 866 is defined.

QByteArray ToCp1251(const QString& text);
QString FromCp1251(const QByteArray& bytes);

QByteArray ToOem866(const QString& text);
QString FromOem866(const QByteArray& bytes);
