/*
 * Packs and unpacks byte streams in a block format and moves such values between database fields
 * and devices. PackStream cuts the data into pieces, LzCompressBlock codes each on its own, and
 * the output is a magic word followed by blocks, each behind a two-byte length; UnpackStream
 * reverses this. Both read the whole source before ReplaceStreamData overwrites the target, so the
 * two may be one device. LoadBlobField and SaveBlobField rely on that to convert a stream in
 * place.
 */
#include "libmain/util/lzhpack.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileDevice>
#include <QThread>

#include <array>
#include <cstring>

namespace {

constexpr char kMagic[] = "LZHQ";
constexpr int kMagicSize = 4;
// The first byte of a block tells the decoder whether raw bytes or coded items follow.
constexpr uchar kStored = 0x80;
constexpr uchar kCompressed = 0x40;
// A copy takes 16 bits: 12 for the distance, hence at most 4095, and 4 for the length less 3,
// hence 3 to 18. Distance 0 never occurs in a copy and so can mark a run.
constexpr int kMaxDistance = 4095;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 18;
constexpr int kMinRun = 16;
// The longest run is stored as 4095 - 16 = 4079, whose high byte is 15. A high byte of 16 or more
// would reach the bits the decoder reads as distance, and the run would be taken for a copy.
constexpr int kMaxRun = 4095;
constexpr int kNone = -1;

const char* const kReadErrorPack = "Ош. чтения из потока при упаковке!";
const char* const kReadErrorUnpack = "Ош. чтения из потока при распаковке!";
const char* const kReadError = "Ош. чтения из потока!";
const char* const kWriteError = "Ош. записи в поток!";
const char* const kDamaged = "Упакованные данные повреждены";

// One table per thread instead of one per process: it is reset by every
// block, so only its lifetime matters, and background threads may pack too.
thread_local std::array<int, LzHashSize> hashTable;

[[noreturn]] void Damaged()
{
    throw EPackExcept(QString::fromUtf8(kDamaged));
}

// Keeps the window responsive while large values are packed; only the main
// thread has an event loop to turn.
void GiveEventLoopTurn()
{
    // Event handlers may run inside this call. Both callers work on a local copy of the source and
    // write the target only after their loop, and a nested pack may change hashTable because the
    // next block refills it.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

// Reads a seekable device from its start, whatever its position, but a sequential one from where
// it stands; a read of 0 bytes counts as the end.
QByteArray ReadWhole(QIODevice& device, const char* errorMessage)
{
    if (!device.isSequential() && !device.seek(0))
        throw EPackExcept(QString::fromUtf8(errorMessage));
    QByteArray data;
    if (!device.isSequential())
        data.reserve(device.size());
    char chunk[LzPieceSize];
    for (;;) {
        const qint64 got = device.read(chunk, sizeof chunk);
        if (got < 0)
            throw EPackExcept(QString::fromUtf8(errorMessage));
        if (got == 0)
            break;
        data.append(chunk, got);
    }
    return data;
}

// Room for the unpacked bytes of a packed value, so that they need one
// allocation: a piece per block that the length words announce, up to the
// first block too short to give a full piece (decoding stops there). Capped,
// so that a damaged value cannot make it allocate much before it fails.
qsizetype UnpackedSizeBound(const QByteArray& packed)
{
    constexpr int kShortestFullBlock = 35; // flag, a control word, eight longest runs
    constexpr qsizetype kMaxReserve = qsizetype(64) << 20;
    qsizetype bound = 0;
    for (qsizetype at = kMagicSize; at + 2 <= packed.size() && bound < kMaxReserve;) {
        const int len = uchar(packed[at]) | (uchar(packed[at + 1]) << 8);
        at += 2 + len;
        bound += LzPieceSize;
        if (len < kShortestFullBlock || at > packed.size())
            break;
    }
    return qMin(bound, kMaxReserve);
}

class BlockWriter {
public:
    BlockWriter(uchar* dest, int limit) : dest_(dest), limit_(limit) {}

    // Whether k more bytes keep the block within the piece's size; once they
    // don't, the block is stored instead, so nothing is written beyond it.
    bool Room(int k) const { return pos_ + k <= limit_; }
    // Does not check the limit itself: ask Room first, for Skip as well.
    void Put(uchar b) { dest_[pos_++] = b; }
    int Pos() const { return pos_; }
    void Skip(int k) { pos_ += k; }

private:
    uchar* dest_;
    int limit_;
    int pos_ = 0;
};

// Counts the byte at pos itself, so the result is at least 1, and never goes beyond count.
int RunLength(const uchar* src, int pos, int count)
{
    const int end = qMin(count, pos + kMaxRun);
    int p = pos + 1;
    while (p < end && src[p] == src[pos])
        ++p;
    return p - pos;
}

// Needs count + 1 bytes at dest. It begins again at dest[0], so LzCompressBlock can give up
// halfway and have its partial output replaced.
int StoreBlock(const uchar* src, int count, uchar* dest)
{
    dest[0] = kStored;
    std::memcpy(dest + 1, src, size_t(count));
    return count + 1;
}

} // namespace

bool LzFindMatch(const uchar* Data, int Pos, int Count, int& MatchPos, int& MatchLen)
{
    // Fewer than three bytes left can never match; the hash would read past the piece.
    if (Count - Pos < kMinMatch)
        return false;
    // The hash only proposes a place and the byte comparison below decides, so a collision can
    // cost a match but never produce a wrong one. The decoder does not use the hash.
    quint32 h = ((((quint32(Data[Pos]) << 4) ^ Data[Pos + 1]) << 4) ^ Data[Pos + 2]) * 40543u;
    // The mask reaches the whole table only when LzHashSize is a power of two.
    h = (h >> 4) & (LzHashSize - 1);
    const int candidate = hashTable[h];
    // Entered even when no match results, so the table keeps the latest position for each hash.
    // Bytes inside a run or a copy are not entered, as LzCompressBlock asks only at the start of
    // an item.
    hashTable[h] = Pos;
    if (candidate == kNone || Pos - candidate > kMaxDistance)
        return false;
    int len = 0;
    // The compared range may run past Pos into the bytes being matched: in "abcabcabc", position 3
    // matches position 0 for 6 bytes.
    while (len < kMaxMatch && Pos + len < Count && Data[Pos + len] == Data[candidate + len])
        ++len;
    if (len < kMinMatch)
        return false;
    MatchPos = candidate;
    MatchLen = len;
    return true;
}

int LzCompressBlock(const uchar* Source, int Count, uchar* Dest)
{
    hashTable.fill(kNone);
    // The limit is the piece's own size, so a coded block takes at most Count bytes and only a
    // stored one takes Count + 1.
    BlockWriter out(Dest, Count);
    if (!out.Room(3))
        return StoreBlock(Source, Count, Dest);
    out.Put(kCompressed);
    int controlPos = out.Pos();
    // The control word stands before its items, because the decoder needs the bits first; its
    // place is kept free and filled once up to 16 items are known.
    out.Skip(2);
    quint16 control = 0;
    int items = 0;
    int p = 0;
    auto storeControl = [&] {
        // High byte first, unlike the block lengths that PackStream writes.
        Dest[controlPos] = uchar(control >> 8);
        Dest[controlPos + 1] = uchar(control & 0xFF);
    };

    while (p < Count) {
        // Checked only while input remains, so a new control word is opened only when an item
        // follows it.
        if (items == 16) {
            storeControl();
            if (!out.Room(2))
                return StoreBlock(Source, Count, Dest);
            controlPos = out.Pos();
            out.Skip(2);
            control = 0;
            items = 0;
        }
        const int run = RunLength(Source, p, Count);
        int matchPos = 0;
        int matchLen = 0;
        // Runs are tried before copies: four bytes cover up to 4095 equal bytes, while a copy
        // covers at most 18.
        if (run >= kMinRun) {
            if (!out.Room(4))
                return StoreBlock(Source, Count, Dest);
            out.Put(0);
            // A run of 300 stores 284 as the bytes 1 and 28; the decoder gets back 1 * 256 + 28 +
            // 16 = 300.
            out.Put(uchar((run - kMinRun) >> 8));
            out.Put(uchar((run - kMinRun) & 0xFF));
            out.Put(Source[p]);
            // The first item owns the top bit, since the decoder tests 0x8000 and shifts left; a
            // literal leaves its bit 0.
            control |= quint16(1u << (15 - items));
            p += run;
        } else if (LzFindMatch(Source, p, Count, matchPos, matchLen)) {
            if (!out.Room(2))
                return StoreBlock(Source, Count, Dest);
            // Distance 3 with length 6 gives 3 * 16 + 6 - 3 = 51, the bytes 0 and 51; the decoder
            // reads 51 >> 4 = 3 and (51 & 15) + 3 = 6.
            const int word = (p - matchPos) * 16 + matchLen - kMinMatch;
            out.Put(uchar(word >> 8));
            out.Put(uchar(word & 0xFF));
            control |= quint16(1u << (15 - items));
            p += matchLen;
        } else {
            if (!out.Room(1))
                return StoreBlock(Source, Count, Dest);
            out.Put(Source[p]);
            ++p;
        }
        ++items;
    }
    // The last word may cover fewer than 16 items; its unused bits stay 0 and are not read, as
    // decoding stops at the block's length.
    storeControl();
    return out.Pos();
}

// Dest needs room for a whole piece: the coded branch checks its output against LzPieceSize and
// knows nothing of the real size of Dest.
int LzDecompressBlock(const uchar* Source, uchar* Dest, int Length)
{
    if (Length < 1 || Length > LzMaxBlockSize)
        Damaged();
    if (Source[0] == kStored) {
        std::memcpy(Dest, Source + 1, size_t(Length - 1));
        return Length - 1;
    }
    if (Source[0] != kCompressed)
        Damaged();

    int in = 1;
    int out = 0;
    quint16 control = 0;
    int bitsLeft = 0;
    while (in < Length) {
        if (bitsLeft == 0) {
            if (Length - in < 2)
                Damaged();
            control = quint16((Source[in] << 8) | Source[in + 1]);
            in += 2;
            bitsLeft = 16;
            // Goes back to the loop test, so that a block ending right after a control word stops
            // here instead of reading an item beyond Length.
            continue;
        }
        const bool literal = (control & 0x8000) == 0;
        control = quint16(control << 1);
        --bitsLeft;
        if (literal) {
            if (out >= LzPieceSize)
                Damaged();
            Dest[out++] = Source[in++];
            continue;
        }
        if (Length - in < 2)
            Damaged();
        const int distance = Source[in] * 16 + (Source[in + 1] >> 4);
        if (distance == 0) {
            if (Length - in < 4)
                Damaged();
            const int count = Source[in + 1] * 256 + Source[in + 2] + kMinRun;
            if (count > LzPieceSize - out)
                Damaged();
            std::memset(Dest + out, Source[in + 3], size_t(count));
            out += count;
            in += 4;
            continue;
        }
        const int count = (Source[in + 1] & 15) + kMinMatch;
        // A copy may reach back only to the start of its own block, as the encoder starts each
        // block with an empty table.
        if (distance > out || count > LzPieceSize - out)
            Damaged();
        // Byte by byte: a copy may overlap the bytes it produces.
        for (int i = 0; i < count; ++i, ++out)
            Dest[out] = Dest[out - distance];
        in += 2;
    }
    return out;
}

void ReplaceStreamData(const QByteArray& Source, QIODevice& Target)
{
    auto* buffer = qobject_cast<QBuffer*>(&Target);
    // QBuffer accepts setData only while closed; an open one is emptied through its byte array and
    // then written like other devices.
    if (buffer && !buffer->isOpen()) {
        buffer->setData(Source);
        return;
    }
    if (buffer) {
        buffer->seek(0);
        buffer->buffer().clear();
    } else if (auto* file = qobject_cast<QFileDevice*>(&Target)) {
        // Cut to nothing first, so that a shorter new value leaves no tail of the old one.
        if (!file->resize(0))
            throw EPackExcept(QString::fromUtf8(kWriteError));
        file->seek(0);
    }
    if (Target.write(Source) != Source.size())
        throw EPackExcept(QString::fromUtf8(kWriteError));
    if (!Target.isSequential())
        Target.seek(0);
}

void ReplaceStreamData(QIODevice& Source, QIODevice& Target)
{
    // The device already holds the data, so rewinding it is enough.
    if (&Source == &Target) {
        if (!Source.isSequential())
            Source.seek(0);
        return;
    }
    ReplaceStreamData(ReadWhole(Source, kReadError), Target);
}

qint64 PackStream(QIODevice& Source, QIODevice& Target)
{
    const QByteArray data = ReadWhole(Source, kReadErrorPack);
    const auto* src = reinterpret_cast<const uchar*>(data.constData());
    QByteArray packed(kMagic, kMagicSize);
    // Three extra bytes per piece cover the worst case: two for the length and one for the flag of
    // a stored block.
    packed.reserve(kMagicSize + data.size() + (data.size() / LzPieceSize + 1) * 3);
    uchar block[LzMaxBlockSize];
    // Empty input adds no block, leaving just the magic word, which UnpackStream turns back into
    // an empty value.
    for (qsizetype at = 0; at < data.size(); at += LzPieceSize) {
        const int piece = int(qMin<qsizetype>(LzPieceSize, data.size() - at));
        const int len = LzCompressBlock(src + at, piece, block);
        // Low byte first, as UnpackStream reads it: a length of 300 is written as 44, 1.
        packed.append(char(len & 0xFF));
        packed.append(char(len >> 8));
        packed.append(reinterpret_cast<const char*>(block), len);
        GiveEventLoopTurn();
    }
    ReplaceStreamData(packed, Target);
    return packed.size();
}

qint64 UnpackStream(QIODevice& Source, QIODevice& Target)
{
    const QByteArray data = ReadWhole(Source, kReadErrorUnpack);
    // Data without the magic word is handed on unchanged, so the blob functions can call this on
    // values that were never packed.
    if (!data.startsWith(QByteArrayView(kMagic, kMagicSize))) {
        if (&Source != &Target)
            ReplaceStreamData(data, Target);
        else if (!Source.isSequential())
            Source.seek(0);
        return data.size();
    }
    const auto* src = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    QByteArray plain;
    plain.reserve(UnpackedSizeBound(data));
    qsizetype at = kMagicSize;
    // A value whose length is a multiple of the piece size ends with a full
    // block and no marker after it: the end of the data ends it too.
    while (at < size) {
        if (size - at < 2)
            Damaged();
        const int len = src[at] | (src[at + 1] << 8);
        at += 2;
        if (len > size - at)
            Damaged();
        const qsizetype start = plain.size();
        // Grown by a full piece for the decoder and then cut to what it produced. The pointer is
        // taken anew for each block, because resizing may move the bytes.
        plain.resize(start + LzPieceSize);
        const int produced = LzDecompressBlock(src + at, reinterpret_cast<uchar*>(plain.data()) + start, len);
        plain.resize(start + produced);
        at += len;
        GiveEventLoopTurn();
        // A block shorter than a piece ends the value; bytes after it are ignored.
        if (produced < LzPieceSize)
            break;
    }
    ReplaceStreamData(plain, Target);
    return plain.size();
}

void LoadBlobField(const QByteArray& Field, QIODevice& Stream, bool Unpack)
{
    // The raw field goes into Stream first and is unpacked there. If unpacking throws on damaged
    // data, Stream still holds the raw bytes.
    ReplaceStreamData(Field, Stream);
    if (Unpack)
        UnpackStream(Stream, Stream);
}

void SaveBlobField(const TBlobQuery& Query, const QString& Table, const QString& FieldName, bool DiscardAfter,
                   bool Pack, QIODevice* Stream, const QString& WhereText)
{
    if (!Query || !Stream)
        return;
    // An empty stream is saved as NULL by a statement without a parameter, and so the query
    // receives a null pointer.
    const bool empty = Stream->size() == 0;
    const QStringList sql{"UPDATE " + Table + " SET",
                          FieldName + (empty ? QStringLiteral("=NULL") : QStringLiteral("=:maket")), WhereText};
    if (empty) {
        Query(sql, nullptr);
        return;
    }
    // This packs the caller's own stream, so the paths below must unpack or empty it before
    // returning.
    if (Pack)
        PackStream(*Stream, *Stream);
    try {
        const QByteArray maket = ReadWhole(*Stream, kReadError);
        Query(sql, &maket);
    } catch (...) {
        // Gives the caller its plain data back before the query's exception goes on, so that a
        // retry does not start from packed bytes.
        UnpackStream(*Stream, *Stream);
        throw;
    }
    if (DiscardAfter)
        ReplaceStreamData(QByteArray(), *Stream);
    else
        UnpackStream(*Stream, *Stream);
}
