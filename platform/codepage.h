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

// The characters of text that code page 1251 cannot hold (each once, in the
// order they first appear); empty when the whole text fits.
QString Cp1251Losses(const QString& text);
// Appends the text encoded as ToCp1251 encodes it, for a file written piece
// by piece (a surrogate pair must not be split between two pieces). With
// losses, the characters the page cannot hold are added to it as
// Cp1251Losses lists them, each once.
void AppendCp1251(QByteArray& bytes, QStringView text, QString* losses = nullptr);
// Writes the byte of each character to out (room for text.size() bytes) as
// long as the page holds the character; false at the first one it does not
// hold (out then holds only the bytes before it).
bool EncodeCp1251Whole(QStringView text, char* out);

QByteArray ToOem866(const QString& text);
QString FromOem866(const QByteArray& bytes);
// The same for code page 866 (which has no « », for one).
QString Oem866Losses(const QString& text);

// Files that users edit by hand (ini, alias and CSV files) come in either of
// two encodings: UTF-8, with or without a byte-order mark, as today's editors
// write them, or code page 1251, as the system's programs write them.
enum class TextEncoding { Cp1251, Utf8, Utf8Bom };

inline constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// The encoding of a file's bytes: a leading byte-order mark means UTF-8 with
// it; bytes that are valid UTF-8 and not plain ASCII mean UTF-8; anything
// else (plain ASCII included, which reads the same either way) code page 1251.
TextEncoding DetectTextEncoding(const QByteArray& bytes);
// Bytes of one encoding as text; a leading byte-order mark is not part of
// the text.
QString DecodeText(const QByteArray& bytes, TextEncoding encoding);
// Text as bytes of the encoding, without a byte-order mark.
QByteArray EncodeText(const QString& text, TextEncoding encoding);
// DetectTextEncoding and DecodeText in one.
QString DecodeTextAuto(const QByteArray& bytes, TextEncoding* encoding = nullptr);
