#include "payroll/exchange/lzhuf.h"

#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr int kRing = 4096;                             // N
constexpr int kLookAhead = 60;                          // F
constexpr int kThreshold = 2;                           // matches longer than this are coded
constexpr int kNil = kRing;                             // no node of the match tree
constexpr int kSymbols = 256 - kThreshold + kLookAhead; // 314: bytes, then lengths 3..60
constexpr int kNodes = kSymbols * 2 - 1;                // 627
constexpr int kRoot = kNodes - 1;
constexpr unsigned kMaxFreq = 0x8000;
constexpr char kMagic[4] = {'@', 'L', 'H', 'C'};
constexpr int kChunk = 64 * 1024;

const char16_t kReadError[] = u"Ошибка чтения потока при упаковке данных";
const char16_t kWriteError[] = u"Ошибка записи потока при упаковке данных";

// Bit lengths of the prefix code of a position's upper 6 bits. The codes are
// canonical: each is the previous one plus one unit of its own length.
constexpr std::array<uchar, 64> kPosLen = {3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
                                           6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                                           7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

struct PositionCodes {
    std::array<uchar, 64> code{};   // left-aligned in a byte
    std::array<uchar, 256> upper{}; // decoding: the upper 6 bits a leading byte starts
    std::array<uchar, 256> length{};
    PositionCodes()
    {
        unsigned next = 0;
        for (int i = 0; i < 64; ++i) {
            code[i] = uchar(next);
            const unsigned span = 0x100u >> kPosLen[i];
            for (unsigned b = next; b < next + span; ++b) {
                upper[b] = uchar(i);
                length[b] = kPosLen[i];
            }
            next += span;
        }
    }
};

const PositionCodes& Positions()
{
    static const PositionCodes codes;
    return codes;
}

void Fail(const char16_t* message)
{
    throw ELzhError(QString::fromUtf16(message));
}

// The adaptive Huffman tree of literals and lengths, shared by both sides:
// the same updates on both keep them in step.
class HuffmanTree {
public:
    HuffmanTree()
    {
        for (int i = 0; i < kSymbols; ++i) {
            freq_[i] = 1;
            son_[i] = i + kNodes;
            prnt_[i + kNodes] = i;
        }
        for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
            freq_[j] = freq_[i] + freq_[i + 1];
            son_[j] = i;
            prnt_[i] = prnt_[i + 1] = j;
        }
        freq_[kNodes] = 0xffff; // the sentinel that stops the reordering scan
        prnt_[kRoot] = 0;
    }

    // The code of a symbol from leaf to root: bits collected least
    // significant first become most significant first.
    void CodeOf(int symbol, quint64& bits, int& length) const
    {
        bits = 0;
        length = 0;
        int k = prnt_[symbol + kNodes];
        do {
            bits |= quint64(k & 1) << length;
            ++length;
        } while ((k = prnt_[k]) != kRoot);
    }

    int Root() const { return son_[kRoot]; }
    int Son(int node) const { return son_[node]; }

    void Update(int symbol)
    {
        if (freq_[kRoot] == kMaxFreq)
            Rebuild();
        int c = prnt_[symbol + kNodes];
        do {
            const unsigned k = ++freq_[c];
            int l = c + 1;
            if (k > freq_[l]) {
                while (k > freq_[++l]) {
                }
                --l;
                freq_[c] = freq_[l];
                freq_[l] = k;
                const int i = son_[c];
                prnt_[i] = l;
                if (i < kNodes)
                    prnt_[i + 1] = l;
                const int j = son_[l];
                son_[l] = i;
                prnt_[j] = c;
                if (j < kNodes)
                    prnt_[j + 1] = c;
                son_[c] = j;
                c = l;
            }
        } while ((c = prnt_[c]) != 0);
    }

private:
    // Halves the counts of the leaves and builds the tree anew from them.
    void Rebuild()
    {
        int j = 0;
        for (int i = 0; i < kNodes; ++i)
            if (son_[i] >= kNodes) {
                freq_[j] = (freq_[i] + 1) / 2;
                son_[j] = son_[i];
                ++j;
            }
        for (int i = 0, jj = kSymbols; jj < kNodes; i += 2, ++jj) {
            const unsigned f = freq_[jj] = freq_[i] + freq_[i + 1];
            int k = jj - 1;
            while (f < freq_[k])
                --k;
            ++k;
            std::copy_backward(freq_.begin() + k, freq_.begin() + jj, freq_.begin() + jj + 1);
            freq_[k] = f;
            std::copy_backward(son_.begin() + k, son_.begin() + jj, son_.begin() + jj + 1);
            son_[k] = i;
        }
        for (int i = 0; i < kNodes; ++i) {
            const int k = son_[i];
            if (k >= kNodes)
                prnt_[k] = i;
            else
                prnt_[k] = prnt_[k + 1] = i;
        }
    }

    std::array<unsigned, kNodes + 1> freq_{};
    std::array<int, kNodes + kSymbols> prnt_{};
    std::array<int, kNodes> son_{};
};

class ByteReader {
public:
    explicit ByteReader(QIODevice& device) : device_(device), buffer_(kChunk, Qt::Uninitialized) {}
    // The next byte, or -1 at the end.
    int Get()
    {
        if (at_ == size_) {
            size_ = device_.read(buffer_.data(), buffer_.size());
            if (size_ < 0)
                Fail(kReadError);
            at_ = 0;
            if (size_ == 0)
                return -1;
        }
        return uchar(buffer_[at_++]);
    }
    // Nothing is left to read, neither in the buffer nor on the device.
    bool Exhausted()
    {
        if (at_ < size_)
            return false;
        char c;
        return device_.read(&c, 1) <= 0;
    }

private:
    QIODevice& device_;
    QByteArray buffer_;
    qint64 size_ = 0;
    qint64 at_ = 0;
};

class BitWriter {
public:
    explicit BitWriter(QIODevice& device) : device_(device) { out_.reserve(kChunk + 16); }
    void Put(quint64 bits, int length)
    {
        // At most 7 bits wait in the accumulator, and a code is at most 40.
        acc_ = (acc_ << length) | (bits & ((quint64(1) << length) - 1));
        count_ += length;
        while (count_ >= 8) {
            count_ -= 8;
            out_.append(char(uchar(acc_ >> count_)));
        }
        acc_ &= (quint64(1) << count_) - 1;
        if (out_.size() >= kChunk)
            Flush();
    }
    void Finish()
    {
        if (count_ > 0)
            out_.append(char(uchar(acc_ << (8 - count_))));
        count_ = 0;
        Flush();
    }

private:
    void Flush()
    {
        if (!out_.isEmpty() && device_.write(out_) != out_.size())
            Fail(kWriteError);
        out_.clear();
    }
    QIODevice& device_;
    QByteArray out_;
    quint64 acc_ = 0;
    int count_ = 0;
};

class BitReader {
public:
    explicit BitReader(QIODevice& device) : bytes_(device) {}
    // Coded bytes that end before the stored length is reached.
    int Bit()
    {
        if (count_ == 0) {
            const int c = bytes_.Get();
            if (c < 0)
                Fail(kLzhSizeMismatch);
            acc_ = c;
            count_ = 8;
        }
        --count_;
        return (acc_ >> count_) & 1;
    }
    // Only the padding bits of the last byte read are left.
    bool Exhausted() { return bytes_.Exhausted(); }
    int Bits(int n)
    {
        int v = 0;
        while (n-- > 0)
            v = (v << 1) | Bit();
        return v;
    }

private:
    ByteReader bytes_;
    int acc_ = 0;
    int count_ = 0;
};

// The encoder's dictionary: a binary search tree per leading byte over the
// strings that start in the ring, which finds the longest (and, among equal
// ones, the nearest) earlier match.
class MatchTree {
public:
    MatchTree()
    {
        std::fill(rson_.begin() + kRing + 1, rson_.end(), kNil);
        std::fill(dad_.begin(), dad_.begin() + kRing, kNil);
    }
    std::array<uchar, kRing + kLookAhead - 1> text{};
    int matchPosition = 0;
    int matchLength = 0;

    void Insert(int r)
    {
        int cmp = 1;
        const uchar* key = &text[r];
        int p = kRing + 1 + key[0];
        rson_[r] = lson_[r] = kNil;
        matchLength = 0;
        for (;;) {
            if (cmp >= 0) {
                if (rson_[p] != kNil) {
                    p = rson_[p];
                } else {
                    rson_[p] = r;
                    dad_[r] = p;
                    return;
                }
            } else {
                if (lson_[p] != kNil) {
                    p = lson_[p];
                } else {
                    lson_[p] = r;
                    dad_[r] = p;
                    return;
                }
            }
            int i = 1;
            if constexpr (std::endian::native == std::endian::little) {
                // Eight bytes at a time up to the first that differs; the
                // byte loop below then gives its sign, as it would alone.
                for (; i + 8 <= kLookAhead; i += 8) {
                    quint64 a;
                    quint64 b;
                    std::memcpy(&a, key + i, 8);
                    std::memcpy(&b, &text[p + i], 8);
                    if (a != b) {
                        i += std::countr_zero(a ^ b) / 8;
                        break;
                    }
                }
            }
            for (; i < kLookAhead; ++i)
                if ((cmp = int(key[i]) - int(text[p + i])) != 0)
                    break;
            if (i > kThreshold) {
                const int distance = ((r - p) & (kRing - 1)) - 1;
                if (i > matchLength) {
                    matchPosition = distance;
                    if ((matchLength = i) >= kLookAhead)
                        break;
                }
                if (i == matchLength && distance < matchPosition)
                    matchPosition = distance;
            }
        }
        dad_[r] = dad_[p];
        lson_[r] = lson_[p];
        rson_[r] = rson_[p];
        dad_[lson_[p]] = r;
        dad_[rson_[p]] = r;
        if (rson_[dad_[p]] == p)
            rson_[dad_[p]] = r;
        else
            lson_[dad_[p]] = r;
        dad_[p] = kNil;
    }

    void Delete(int p)
    {
        if (dad_[p] == kNil)
            return;
        int q;
        if (rson_[p] == kNil) {
            q = lson_[p];
        } else if (lson_[p] == kNil) {
            q = rson_[p];
        } else {
            q = lson_[p];
            if (rson_[q] != kNil) {
                do {
                    q = rson_[q];
                } while (rson_[q] != kNil);
                rson_[dad_[q]] = lson_[q];
                dad_[lson_[q]] = dad_[q];
                lson_[q] = lson_[p];
                dad_[lson_[p]] = q;
            }
            rson_[q] = rson_[p];
            dad_[rson_[p]] = q;
        }
        dad_[q] = dad_[p];
        if (rson_[dad_[p]] == p)
            rson_[dad_[p]] = q;
        else
            lson_[dad_[p]] = q;
        dad_[p] = kNil;
    }

private:
    std::array<int, kRing + 1> lson_{};
    std::array<int, kRing + 257> rson_{};
    std::array<int, kRing + 1> dad_{};
};

void PutLE32(char* at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = char((v >> (8 * i)) & 0xff);
}

quint32 GetLE32(const char* at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uchar(at[i]);
    return v;
}

void Encode(QIODevice& source, BitWriter& out)
{
    auto tree = std::make_unique<MatchTree>();
    HuffmanTree huffman;
    ByteReader in(source);
    auto& text = tree->text;
    auto putSymbol = [&](int symbol) {
        quint64 bits = 0;
        int length = 0;
        huffman.CodeOf(symbol, bits, length);
        out.Put(bits, length);
        huffman.Update(symbol);
    };
    const PositionCodes& positions = Positions();

    int s = 0;
    int r = kRing - kLookAhead;
    std::fill(text.begin(), text.begin() + r, uchar(' '));
    int len = 0;
    for (int c; len < kLookAhead && (c = in.Get()) >= 0; ++len)
        text[r + len] = uchar(c);
    if (len == 0)
        return;
    for (int i = 1; i <= kLookAhead; ++i)
        tree->Insert(r - i);
    tree->Insert(r);
    do {
        if (tree->matchLength > len)
            tree->matchLength = len;
        if (tree->matchLength <= kThreshold) {
            tree->matchLength = 1;
            putSymbol(text[r]);
        } else {
            putSymbol(255 - kThreshold + tree->matchLength);
            const int position = tree->matchPosition;
            const int upper = position >> 6;
            out.Put(positions.code[upper] >> (8 - kPosLen[upper]), kPosLen[upper]);
            out.Put(position & 0x3f, 6);
        }
        const int lastMatchLength = tree->matchLength;
        int i = 0;
        for (int c; i < lastMatchLength && (c = in.Get()) >= 0; ++i) {
            tree->Delete(s);
            text[s] = uchar(c);
            if (s < kLookAhead - 1)
                text[s + kRing] = uchar(c);
            s = (s + 1) & (kRing - 1);
            r = (r + 1) & (kRing - 1);
            tree->Insert(r);
        }
        while (i++ < lastMatchLength) {
            tree->Delete(s);
            s = (s + 1) & (kRing - 1);
            r = (r + 1) & (kRing - 1);
            if (--len)
                tree->Insert(r);
        }
    } while (len > 0);
}

} // namespace

quint32 Crc32(const char* data, qint64 size, quint32 crc)
{
    uLong value = crc;
    while (size > 0) {
        const uInt piece = uInt(std::min<qint64>(size, std::numeric_limits<int>::max()));
        value = crc32(value, reinterpret_cast<const Bytef*>(data), piece);
        data += piece;
        size -= piece;
    }
    return quint32(value);
}

void LzhPack(QIODevice& Source, QIODevice& Dest)
{
    if (!Source.seek(0))
        Fail(kReadError);
    quint32 crc = 0;
    qint64 size = 0;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 got = Source.read(chunk.data(), chunk.size());
        if (got < 0)
            Fail(kReadError);
        if (got == 0)
            break;
        crc = Crc32(chunk.constData(), got, crc);
        size += got;
    }
    if (size > qint64(std::numeric_limits<quint32>::max()))
        throw ELzhError(QStringLiteral("Данные для упаковки длиннее 4 ГБ"));
    char header[12];
    std::memcpy(header, kMagic, 4);
    PutLE32(header + 4, quint32(size));
    PutLE32(header + 8, crc);
    if (Dest.write(header, sizeof header) != qint64(sizeof header))
        Fail(kWriteError);
    if (!Source.seek(0))
        Fail(kReadError);
    BitWriter out(Dest);
    Encode(Source, out);
    out.Finish();
}

void LzhUnpack(QIODevice& Source, QIODevice& Dest)
{
    char header[12];
    if (Source.read(header, sizeof header) != qint64(sizeof header) || std::memcmp(header, kMagic, 4) != 0)
        Fail(kLzhNotPacked);
    const quint32 size = GetLE32(header + 4);
    const quint32 stored = GetLE32(header + 8);
    std::array<uchar, kRing> text{};
    std::fill(text.begin(), text.begin() + (kRing - kLookAhead), uchar(' '));
    int r = kRing - kLookAhead;
    HuffmanTree huffman;
    BitReader in(Source);
    const PositionCodes& positions = Positions();
    QByteArray out;
    out.reserve(kChunk + kLookAhead);
    quint32 crc = 0;
    auto flush = [&] {
        crc = Crc32(out.constData(), out.size(), crc);
        if (Dest.write(out) != out.size())
            Fail(kWriteError);
        out.clear();
    };
    auto put = [&](uchar c) {
        out.append(char(c));
        text[r] = c;
        r = (r + 1) & (kRing - 1);
    };
    for (quint64 count = 0; count < size;) {
        int node = huffman.Root();
        while (node < kNodes)
            node = huffman.Son(node + in.Bit());
        const int symbol = node - kNodes;
        huffman.Update(symbol);
        if (symbol < 256) {
            put(uchar(symbol));
            ++count;
        } else {
            const int lead = in.Bits(8);
            int low = lead;
            for (int extra = positions.length[lead] - 2; extra > 0; --extra)
                low = (low << 1) | in.Bit();
            const int position = (positions.upper[lead] << 6) | (low & 0x3f);
            const int from = (r - position - 1) & (kRing - 1);
            const int length = symbol - 255 + kThreshold;
            // The encoder never codes a match past the stored length.
            if (count + quint64(length) > size)
                Fail(kLzhSizeMismatch);
            for (int k = 0; k < length; ++k)
                put(text[(from + k) & (kRing - 1)]);
            count += quint64(length);
        }
        if (out.size() >= kChunk)
            flush();
    }
    flush();
    if (crc != stored)
        Fail(kLzhCrcError);
    // The coder writes nothing after its last byte: anything there is not
    // the sender's body.
    if (!in.Exhausted())
        Fail(kLzhTrailingData);
}
