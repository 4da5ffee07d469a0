#pragma once

#include "platform/exception.h"

#include <QtGlobal>

class QIODevice;

// The packed body of a period exchange file: the magic "@LHC", the unpacked
// length (32 bits, little-endian), the CRC-32 of the unpacked bytes (zlib's,
// little-endian), then the bytes coded by LZHUF: LZSS over a 4096-byte ring
// whose first 4036 bytes start as blanks, matches of 3 to 60 bytes, literals
// and lengths under an adaptive Huffman tree of 314 symbols (rebuilt when the
// root's count reaches 0x8000), positions as an upper 6 bits by a fixed prefix
// code and 6 bits verbatim, every bit most significant first, the last byte
// padded with zero bits. Nothing marks the end: the decoder stops at the
// stored length.

// Raised for a damaged container or a stream that cannot be read or written;
// the message is the one the pack always gave for it.
class ELzhError : public Exception {
public:
    using Exception::Exception;
};

// The pack's own messages.
inline constexpr char16_t kLzhNotPacked[] = u"Not LZH Compressed !";
inline constexpr char16_t kLzhSizeMismatch[] = u"Decompression Error: Size Mismatch !";
inline constexpr char16_t kLzhCrcError[] = u"CRC Decompression Error !";
// Ours: bytes after the last one the coded data needs.
inline constexpr char16_t kLzhTrailingData[] = u"Trailing data after the packed body";

// Packs Source, read from its start to its end, into a container written at
// Dest's current position. Source is read twice (the length and the CRC
// precede the coded bytes), so it must be random-access; memory does not
// grow with its size. Throws ELzhError when a read or write fails, or when
// Source is 4 GB or longer (the length field holds 32 bits).
void LzhPack(QIODevice& Source, QIODevice& Dest);

// The same container from a source read once, to its end, as it comes (a
// pipe): the length and the CRC are written over the header once the coded
// bytes are, so Dest must be random-access. The bytes are those LzhPack
// writes. Throws as LzhPack does.
void LzhPackStream(QIODevice& Source, QIODevice& Dest);

// Reads a container at Source's current position and writes the unpacked
// bytes to Dest (from Dest's current position). Throws ELzhError with
// kLzhNotPacked for a wrong magic or a header cut short, kLzhSizeMismatch
// when the coded bytes end before the stored length is reached, kLzhCrcError
// when the bytes produced do not match the stored CRC, kLzhTrailingData when
// Source holds more bytes than the coded data needs (the container runs to the
// end of Source). Dest then holds what was decoded so far: the caller
// discards it.
void LzhUnpack(QIODevice& Source, QIODevice& Dest);

// zlib's CRC-32 of the bytes, continuing from crc (0 to start).
quint32 Crc32(const char* data, qint64 size, quint32 crc = 0);
