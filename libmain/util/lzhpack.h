#pragma once

#include "platform/exception.h"

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QIODevice;

// The packed format of blob values ("LZHQ"): the magic 4C 5A 48 51, then one
// coded block per piece of up to LzPieceSize unpacked bytes, each preceded by
// its length as an unsigned 16-bit little-endian number. A coded block starts
// with 0x80 (stored: the piece's bytes follow) or 0x40 (compressed: 16-bit
// control words, high byte first, each governing the next 16 items, most
// significant bit first; bit 0 a literal byte, bit 1 a copy of 3..18 bytes
// from 1..4095 bytes back, or a run of one byte repeated 16 times or more).
// Packed and unpacked values live side by side: anything that does not start
// with the magic is plain data.

// Raised when a stream cannot be read or written, and for every damaged or
// truncated packed value: the decoder never reads or writes outside its buffers.
class EPackExcept : public Exception {
public:
    using Exception::Exception;
};

constexpr int LzPieceSize = 32766;    // unpacked bytes per coded block at most
constexpr int LzMaxBlockSize = 32767; // coded bytes per block at most
constexpr int LzHashSize = 4096;      // entries of the compressor's hash table

// Codes Count (0..LzPieceSize) bytes of Source into Dest, which must hold
// Count + 1 bytes and must not overlap Source; returns the coded length
// (at most Count + 1). Uses the calling thread's hash table.
int LzCompressBlock(const uchar* Source, int Count, uchar* Dest);

// Decodes one coded block of Length bytes into Dest, which must hold
// LzPieceSize bytes; returns the number of bytes produced. Throws EPackExcept
// for a damaged block (bad length or flag, truncated item, a copy reaching
// before the start, output beyond LzPieceSize).
int LzDecompressBlock(const uchar* Source, uchar* Dest, int Length);

// The compressor's lookup of the three bytes at Data[Pos] in the calling
// thread's hash table (the table then remembers Pos). True, with the earlier
// position and the length (3..18, not beyond Count), for a match no more than
// 4095 bytes back.
bool LzFindMatch(const uchar* Data, int Pos, int Count, int& MatchPos, int& MatchLen);

// Packs Source (read from its start) and puts the result into Target, which
// may be Source itself. Returns the packed length. A read error of Source
// throws EPackExcept. The event loop of the main thread gets a turn per block.
qint64 PackStream(QIODevice& Source, QIODevice& Target);

// Reads Source from its start; a packed value is decoded into Target, anything
// else is copied as it is (and left alone when Target is Source). Returns the
// unpacked length. Throws EPackExcept for a damaged packed value; Target is
// then unchanged.
qint64 UnpackStream(QIODevice& Source, QIODevice& Target);

// Empties Target (a QBuffer cleared, a file truncated) and writes Source's
// bytes (from its start) into it; a random-access Target is left at position
// 0. A sequential Target just receives the bytes. A failed write throws
// EPackExcept.
void ReplaceStreamData(QIODevice& Source, QIODevice& Target);
void ReplaceStreamData(const QByteArray& Source, QIODevice& Target);

// Blob column routines of the record layer, over the bytes of the column's
// value until the dataset's field objects exist.

// Stream := the field's bytes, at position 0; with Unpack, unpacked in place.
void LoadBlobField(const QByteArray& Field, QIODevice& Stream, bool Unpack);

// Runs one statement: the SQL lines and, for a non-empty stream, the bytes of
// the parameter :maket (nullptr when the column is set to NULL). Stands for the
// query and the query wrapper; its errors pass through SaveBlobField.
using TBlobQuery = std::function<void(const QStringList& Sql, const QByteArray* Maket)>;

// Writes Stream into FieldName of the row of Table that WhereText selects:
//   UPDATE <Table> SET
//   <FieldName>=:maket      (or <FieldName>=NULL for an empty stream)
//   <WhereText>
// With Pack the stream is packed in place first. Afterwards a non-empty stream
// is emptied when DiscardAfter is set, else unpacked in place, so the caller
// holds its plain data again; after a failed statement it is always unpacked
// back before the error passes on. Nothing happens without Query or Stream.
void SaveBlobField(const TBlobQuery& Query, const QString& Table, const QString& FieldName, bool DiscardAfter,
                   bool Pack, QIODevice* Stream, const QString& WhereText);
