#include "payroll/exchange/lzhuf.h"

#include <QIODevice>
#include <QtEndian>

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
constexpr int kNil = kRing;                             // no string of the ring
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
        if (at_ == end_ && !Refill())
            return -1;
        return *at_++;
    }
    // Up to most of the next bytes, read in one piece at bytes; 0 at the end.
    int Take(int most, const uchar*& bytes)
    {
        if (at_ == end_ && !Refill())
            return 0;
        const int size = int(std::min<qint64>(most, end_ - at_));
        bytes = at_;
        at_ += size;
        return size;
    }
    // Nothing is left to read, neither in the buffer nor on the device.
    bool Exhausted()
    {
        if (at_ < end_)
            return false;
        char c;
        return device_.read(&c, 1) <= 0;
    }

    // The bytes read so far from the device, and their CRC-32.
    qint64 Total() const { return total_; }
    quint32 Crc() const { return crc_; }

private:
    // The next chunk; false at the end.
    bool Refill()
    {
        const qint64 size = device_.read(buffer_.data(), buffer_.size());
        if (size < 0)
            Fail(kReadError);
        crc_ = Crc32(buffer_.constData(), size, crc_);
        total_ += size;
        at_ = reinterpret_cast<const uchar*>(buffer_.constData());
        end_ = at_ + size;
        return size > 0;
    }

    QIODevice& device_;
    QByteArray buffer_;
    const uchar* at_ = nullptr;
    const uchar* end_ = nullptr;
    qint64 total_ = 0;
    quint32 crc_ = 0;
};

class BitWriter {
public:
    explicit BitWriter(QIODevice& device) : device_(device) {}
    void Put(quint64 bits, int length)
    {
        // At most 7 bits wait in the accumulator, and a code is at most 40.
        acc_ = (acc_ << length) | (bits & ((quint64(1) << length) - 1));
        count_ += length;
        while (count_ >= 8) {
            count_ -= 8;
            out_[used_++] = char(uchar(acc_ >> count_));
        }
        if (used_ >= kChunk)
            Flush();
    }
    void Finish()
    {
        if (count_ > 0)
            out_[used_++] = char(uchar(acc_ << (8 - count_)));
        count_ = 0;
        Flush();
    }

private:
    void Flush()
    {
        if (used_ > 0 && device_.write(out_.data(), used_) != used_)
            Fail(kWriteError);
        used_ = 0;
    }
    QIODevice& device_;
    // A chunk and the bytes of one more code.
    std::array<char, kChunk + 8> out_;
    int used_ = 0;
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
// 60-byte strings that start in the ring, which finds the longest (and, among
// equal ones met on the way down, the nearest) earlier match. Which of several
// equally long matches is coded depends on the tree's shape, so the shape
// must stay what these insertions and deletions make of it; only the way to
// each string's place may be shorter than the walk down from the root.
//
// The nodes of each tree are also linked in the order of their strings. The
// string at r + 1 is the one at r without its first byte, so it falls between
// the strings one byte after r's neighbours in that order, with few or none
// between: its neighbours are found by a short walk along the links, and a
// new string always hangs below one of its two neighbours. Its match is then
// found on the way up from there. A string that takes the place of the same
// one is followed, most often, by the string after that one.
// The encoder's dictionary. The coded matches are those of a binary search
// tree per leading byte over the 60-byte strings that start in the ring: a
// new string's match is the longest met on the way down from the root to its
// place, the nearest of equally long ones met there. Which of several equally
// long matches is coded depends on the tree's shape, so that shape must stay
// what the insertions and deletions make of it; it need not be kept as links.
//
// A string enters the tree as a leaf; one that leaves gives its place to the
// string just before it in order when it has sons on both sides, else to its
// one son; a string the same as one in the tree takes that one's place. Give
// each string a birth: a new leaf the latest, a string that takes another's
// place that one's. Then every string is born before those below it, and
// that with the order fixes the tree (a tree ordered by keys and by births
// downwards is the only one): a string lies on the way to a place exactly
// when it was born before every string between it and that place; a string
// has sons on both sides exactly when both its neighbours in order were born
// after it. So each tree is kept as the list of its strings in order, with
// their births and each one's common length with the next.
//
// The string at r + 1 is the one at r without its first byte, so it falls
// between the strings one byte after r's neighbours in that order, with few
// or none between: its neighbours are found by a short walk along the list.
// Where that does not serve, every sixteenth string (by its place in the
// ring) is also in a list of its own, a shorter way along the order.
class MatchTree {
public:
    MatchTree()
    {
        prev_.fill(kOut);
        next_.fill(kOut);
        for (int head = kHead; head < kHead + 256; ++head) {
            prev_[head] = next_[head] = quint16(head);
            expressPrev_[head] = expressNext_[head] = quint16(head);
        }
    }
    // The ring, its first bytes again after its end (so that a string never
    // wraps), and room for the last eight-byte read of a comparison.
    std::array<uchar, kRing + kLookAhead - 1 + 8> text{};
    int matchPosition = 0;
    int matchLength = 0;

    // The ring's first bytes now stand after its end too. Until then, the
    // strings near the ring's end read there what was never written (a body
    // shorter than the window and the look-ahead ends first), and a string
    // is not the last one without its first byte: each is placed by a search
    // along its list alone.
    void RingCopied() { copied_ = true; }

    // The byte c read into the ring at s, where the string at s has left its tree.
    void Take(int s, uchar c)
    {
        text[s] = c;
        if (s < kLookAhead - 1) {
            text[s + kRing] = c;
            if (s == kLookAhead - 2)
                RingCopied();
        }
    }

    // The strings inside a match: up to count bytes read from in into the
    // ring, each at s in the place of the string there, and the string that
    // then starts at r + 1 placed (InsertNext) with s and r one on. Most
    // strings go the first way InsertNext knows, which is taken here
    // without a call and with what it asks in registers. Returns the bytes
    // read: fewer at the body's end.
    int Follow(ByteReader& in, int count, int& s, int& r)
    {
        int taken = 0;
        if (!copied_) {
            for (int c; taken < count && (c = in.Get()) >= 0; ++taken) {
                Delete(s);
                Take(s, uchar(c));
                s = (s + 1) & (kRing - 1);
                r = (r + 1) & (kRing - 1);
                InsertNext(r);
            }
            return taken;
        }
        int last = lastInserted_;
        bool tookPlace = lastSame_ != kNil;
        int before = lastNear_[0];
        int beforeCommon = lastCommon_[0];
        int after = lastNear_[1];
        int afterCommon = lastCommon_[1];
        while (taken < count) {
            const uchar* bytes = nullptr;
            const int available = in.Take(count - taken, bytes);
            if (available == 0)
                break;
            taken += available;
            for (const uchar* end = bytes + available; bytes < end; ++bytes) {
                Delete(s);
                Take(s, *bytes);
                s = (s + 1) & (kRing - 1);
                r = (r + 1) & (kRing - 1);
                if (!tookPlace && FollowsBefore(last, before, beforeCommon)) {
                    const int next = (before + 1) & (kRing - 1);
                    after = next_[next];
                    afterCommon = nextCommon_[next];
                    before = next;
                    --beforeCommon;
                    LinkBetween(r, before, beforeCommon, after, afterCommon);
                    last = r;
                    continue;
                }
                if (tookPlace && TakeNextPlace(lastSame_, r)) {
                    // A run of strings each the same as one in the ring:
                    // Insert's first way, without its calls.
                    last = r;
                    before = lastNear_[0];
                    beforeCommon = lastCommon_[0];
                    after = lastNear_[1];
                    afterCommon = lastCommon_[1];
                    continue;
                }
                lastInserted_ = last;
                Remember(before, beforeCommon, after, afterCommon);
                InsertNext(r);
                last = r;
                tookPlace = lastSame_ != kNil;
                before = lastNear_[0];
                beforeCommon = lastCommon_[0];
                after = lastNear_[1];
                afterCommon = lastCommon_[1];
            }
        }
        lastInserted_ = last;
        Remember(before, beforeCommon, after, afterCommon);
        return taken;
    }

    // Puts the string at r into its tree. With withMatch, matchPosition and
    // matchLength then tell its longest match; without, they are not set.
    void Insert(int r, bool withMatch)
    {
        const Key key(&text[r + 1]);
        const int last = lastInserted_;
        lastInserted_ = r;
        const int lastSame = lastSame_;
        lastSame_ = kNil;
        Neighbours near;
        if (copied_ && r == ((last + 1) & (kRing - 1))) {
            if (lastSame != kNil && TakeNextPlace(lastSame, r))
                return;
            if (FindNeighbours(r, key, last, near)) {
                Place(r, near, withMatch);
                return;
            }
        }
        Search(r, key, near);
        Place(r, near, withMatch);
    }

    // The string before r took the place of the same one at same: r is the
    // string after that one, and takes its place, when their last bytes are
    // the same too (the others are). False when they are not, or when that
    // string has left its tree.
    bool TakeNextPlace(int same, int r)
    {
        const int next = (same + 1) & (kRing - 1);
        if (prev_[next] == kOut || text[r + kLookAhead - 1] != text[next + kLookAhead - 1])
            return false;
        TakePlace(next, r);
        return true;
    }

    // Insert(r, false) for the string after the one placed last, the way
    // most strings inside a match go: the last one's neighbour before it,
    // one byte on, is this one's neighbour before it when the string after
    // that one in order shares less with this one; else, the same way, its
    // neighbour after it, one byte on, is this one's neighbour after it when
    // the string before that one shares less.
    void InsertNext(int r)
    {
        const int last = lastInserted_;
        if (copied_ && r == ((last + 1) & (kRing - 1)) && lastSame_ == kNil) {
            if (FollowsBefore(last, lastNear_[0], lastCommon_[0])) {
                const int before = (lastNear_[0] + 1) & (kRing - 1);
                lastInserted_ = r;
                Link(r, before, lastCommon_[0] - 1, next_[before], nextCommon_[before]);
                return;
            }
            const int after = (lastNear_[1] + 1) & (kRing - 1);
            if (next_[last] == lastNear_[1] && lastNear_[1] < kHead && lastCommon_[1] > 1 && prev_[after] != kOut) {
                const int common = lastCommon_[1] - 1;
                const int first = prev_[after];
                const int firstCommon = nextCommon_[first];
                if (firstCommon < common) {
                    lastInserted_ = r;
                    Link(r, first, firstCommon, after, common);
                    return;
                }
            }
        }
        Insert(r, false);
    }

    // The string after last, whose neighbour before it is before (the
    // common length of the two beforeCommon), goes right after the string
    // one byte on from that neighbour: last is still beside it, the two
    // share more than their first bytes, and the string after that one in
    // order shares less with it than the new one does (beforeCommon - 1).
    bool FollowsBefore(int last, int before, int beforeCommon) const
    {
        const int next = (before + 1) & (kRing - 1);
        return prev_[last] == before && before < kHead && beforeCommon > 1 && prev_[next] != kOut
               && nextCommon_[next] < beforeCommon - 1;
    }

    void Delete(int p)
    {
        if (prev_[p] == kOut)
            return;
        const int before = prev_[p];
        const int after = next_[p];
        const quint64 born = birth_[p];
        // With sons on both sides, p's place and birth go to the string
        // before it. (A list's head is born first of all.)
        const bool bothSons = (birth_[before] > born) & (birth_[after] > born);
        birth_[before] = bothSons ? born : birth_[before];
        // The strings either side share with each other what both share
        // with p.
        nextCommon_[before] = std::min(nextCommon_[before], nextCommon_[p]);
        next_[before] = quint16(after);
        prev_[after] = quint16(before);
        prev_[p] = kOut;
        if (Express(p))
            ExpressUnlink(p);
    }

private:
    // The head of each list, before its first string and after its last:
    // kHead + the leading byte. Its common length with its first string is 0.
    static constexpr int kHead = kRing;
    // prev_ of a string in no tree.
    static constexpr quint16 kOut = 0xffff;
    // The longest walk along the list from a neighbour of the last string
    // before the search along the list of every sixteenth is the cheaper way.
    static constexpr int kLongestWalk = 32;

    static quint64 Word(const uchar* at)
    {
        quint64 v;
        std::memcpy(&v, at, 8);
        return v;
    }

    // The bytes of a string after its leading one, compared eight at a
    // time; bytes past the look-ahead are read but never counted.
    class Key {
    public:
        explicit Key(const uchar* at) : at_(at) {}
        // Against the string whose bytes after the leading one start at
        // other: 1 when this one is greater, else 0; common gets the length
        // of their common start, the leading byte counted, at most the
        // look-ahead's.
        // The same, for strings that mostly differ within their first
        // eight bytes after the leading one (as far apart in order).
        int CompareFar(const uchar* other, int& common) const
        {
            const quint64 mine = Word(at_);
            const quint64 theirs = Word(other);
            if (mine == theirs)
                return Compare(other, common);
            common = 1 + std::countr_zero(mine ^ theirs) / 8;
            return ByteOrder(mine) > ByteOrder(theirs) ? 1 : 0;
        }

        int Compare(const uchar* other, int& common) const
        {
#if defined(__SSE2__)
            // All 64 bytes at once: strings here share long starts, and a
            // loop over words would stop at a different word each time.
            const quint64 equal = EqualBytes(other, 0) | EqualBytes(other, 1) << 16 | EqualBytes(other, 2) << 32
                                  | EqualBytes(other, 3) << 48;
            const int first = equal == ~quint64(0) ? 64 : std::countr_one(equal);
            common = std::min(kLookAhead, 1 + first);
            return first < kLookAhead - 1 && at_[first] > other[first] ? 1 : 0;
#else
            int w = 0;
            quint64 mine = Word(at_);
            quint64 word = Word(other);
            while (word == mine && w < kKeyWords - 1) {
                ++w;
                mine = Word(at_ + 8 * w);
                word = Word(other + 8 * w);
            }
            const quint64 diff = word ^ mine;
            common = diff == 0 ? kLookAhead : std::min(kLookAhead, 1 + 8 * w + std::countr_zero(diff) / 8);
            return ByteOrder(mine) > ByteOrder(word) ? 1 : 0;
#endif
        }

    private:
#if defined(__SSE2__)
        // A bit for each of the sixteen bytes of a part that are the same.
        quint64 EqualBytes(const uchar* other, int part) const
        {
            const __m128i mine = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at_ + 16 * part));
            const __m128i theirs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(other + 16 * part));
            return quint64(uint(_mm_movemask_epi8(_mm_cmpeq_epi8(mine, theirs))));
        }
#endif
        // A word whose unsigned order is the order of its bytes read in turn.
        static quint64 ByteOrder(quint64 v)
        {
            if constexpr (std::endian::native == std::endian::little)
                return qFromBigEndian(v);
            else
                return v;
        }
        const uchar* at_;
    };

    // A new string's place in its tree's order: the nodes just before and
    // after it, or the node of the same string.
    struct Neighbours {
        int before = kNil;
        int after = kNil;
        int same = kNil;
        int beforeCommon = 0;
        int afterCommon = 0;
    };

    // From node, on the given side of the string r (0: before it, 1: after
    // it) and sharing common with it, along the list towards r's place, at
    // most limit steps; false when the place is further.
    bool Walk(const Key& key, int node, int common, int side, int limit, Neighbours& near) const
    {
        for (int step = 0; step < limit; ++step) {
            if (common >= kLookAhead) {
                near.same = node;
                return true;
            }
            const int further = side == 0 ? next_[node] : prev_[node];
            int furtherCommon = 0;
            bool beyond = further >= kHead;
            if (!beyond) {
                // The common length of the two neighbours in order tells
                // on which side of the new string the next one lies,
                // unless it equals the new string's own with this one.
                const int between = nextCommon_[side == 0 ? node : further];
                if (between < common) {
                    beyond = true;
                    furtherCommon = between;
                } else if (between > common) {
                    furtherCommon = common;
                } else {
                    beyond = key.Compare(&text[further + 1], furtherCommon) != 1 - side && furtherCommon < kLookAhead;
                }
            }
            if (beyond) {
                if (side == 0)
                    near = {node, further, kNil, common, furtherCommon};
                else
                    near = {further, node, kNil, furtherCommon, common};
                return true;
            }
            node = further;
            common = furtherCommon;
        }
        return false;
    }

    // The walk from one byte after a neighbour of the string at last, when
    // that string is in r's tree; false when no such walk is short.
    bool FindNeighbours(int r, const Key& key, int last, Neighbours& near) const
    {
        for (int side = 0; side < 2; ++side) {
            const int from = side == 0 ? prev_[last] : next_[last];
            if (from >= kHead)
                continue;
            const int node = (from + 1) & (kRing - 1);
            if (prev_[node] == kOut)
                continue;
            int common;
            if (from == lastNear_[side] && lastCommon_[side] > 1) {
                // One byte on from two strings that differ at byte c, the
                // order is theirs and they differ at byte c - 1.
                common = lastCommon_[side] - 1;
            } else if (text[node] != text[r]
                       || (key.Compare(&text[node + 1], common) != 1 - side && common < kLookAhead)) {
                continue;
            }
            if (Walk(key, node, common, side, kLongestWalk, near))
                return true;
        }
        return false;
    }

    // r's place in its list, found from the list's head: along the list of
    // every sixteenth string to the last one before r's string (or the
    // same), then along the whole list from there.
    void Search(int r, const Key& key, Neighbours& near) const
    {
        int node = kHead + text[r];
        int common = 0;
        for (int next = expressNext_[node]; next < kHead; next = expressNext_[next]) {
            int nextCommon;
            if (key.CompareFar(&text[next + 1], nextCommon) == 0 && nextCommon < kLookAhead)
                break;
            node = next;
            common = nextCommon;
            if (common >= kLookAhead)
                break;
        }
        Walk(key, node, common, 0, std::numeric_limits<int>::max(), near);
    }

    // The string at r goes to its place near, as a leaf or in the place of
    // the same string.
    void Place(int r, const Neighbours& near, bool withMatch)
    {
        if (near.same != kNil) {
            TakePlace(near.same, r);
            return;
        }
        Link(r, near.before, near.beforeCommon, near.after, near.afterCommon);
        if (withMatch)
            MatchFromPlace(r, near);
    }

    // The match the search from its tree's root would find for the string
    // at r, now placed between its neighbours near. The longest match shares
    // as much as the more of the neighbours does (they share the most of
    // all), and so do the strings between them and the farthest ones that
    // share that much; of those, the search passed the ones born before all
    // between them and r, and codes the nearest of these.
    void MatchFromPlace(int r, const Neighbours& near)
    {
        const int shared = std::max(near.beforeCommon, near.afterCommon);
        matchLength = 0;
        if (shared <= kThreshold)
            return;
        matchLength = shared;
        int nearest = kRing;
        quint64 first = birth_[r];
        for (int node = near.before, common = near.beforeCommon; common >= shared;) {
            if (birth_[node] < first) {
                first = birth_[node];
                nearest = std::min(nearest, ((r - node) & (kRing - 1)) - 1);
            }
            node = prev_[node];
            common = std::min<int>(common, nextCommon_[node]);
        }
        first = birth_[r];
        for (int node = near.after, common = near.afterCommon; common >= shared;) {
            if (birth_[node] < first) {
                first = birth_[node];
                nearest = std::min(nearest, ((r - node) & (kRing - 1)) - 1);
            }
            common = std::min<int>(common, nextCommon_[node]);
            node = next_[node];
        }
        matchPosition = nearest;
    }

    // The string at r is the same as the one at same: it takes its place
    // in the list, with its neighbours, their common lengths and its birth,
    // and is its full match.
    void TakePlace(int same, int r)
    {
        matchLength = kLookAhead;
        matchPosition = ((r - same) & (kRing - 1)) - 1;
        const int before = prev_[same];
        const int after = next_[same];
        prev_[r] = quint16(before);
        next_[r] = quint16(after);
        next_[before] = quint16(r);
        prev_[after] = quint16(r);
        nextCommon_[r] = nextCommon_[same];
        birth_[r] = birth_[same];
        prev_[same] = kOut;
        if (Express(same))
            ExpressUnlink(same);
        if (Express(r))
            ExpressLink(r);
        lastSame_ = same;
        Remember(before, before >= kHead ? -1 : nextCommon_[before], after, after >= kHead ? -1 : nextCommon_[r]);
    }

    // The neighbours of the string just placed, with their common lengths
    // where known (-1 where not).
    void Remember(int before, int beforeCommon, int after, int afterCommon)
    {
        lastNear_ = {before, after};
        lastCommon_ = {beforeCommon, afterCommon};
    }

    // The string at r, born now, goes between before and after, with
    // beforeCommon and afterCommon its common lengths with them.
    void Link(int r, int before, int beforeCommon, int after, int afterCommon)
    {
        LinkBetween(r, before, beforeCommon, after, afterCommon);
        Remember(before, beforeCommon, after, afterCommon);
    }
    void LinkBetween(int r, int before, int beforeCommon, int after, int afterCommon)
    {
        prev_[r] = quint16(before);
        next_[r] = quint16(after);
        next_[before] = quint16(r);
        prev_[after] = quint16(r);
        nextCommon_[before] = quint16(beforeCommon);
        nextCommon_[r] = quint16(afterCommon);
        birth_[r] = ++births_;
        if (Express(r))
            ExpressLink(r);
    }

    // One string in sixteen by its place in the ring, spread so that a body
    // of records of a fixed size does not put them all in one list.
    static bool Express(int p)
    {
        return (quint32(p) * 0x9e3779b1u) >> 28 == 0;
    }
    // p, now in its list, goes into the list of every sixteenth after the
    // nearest such string before it. That one is found by walking both ways
    // at once: the nearest such string after p knows it as well, and the two
    // walks are half as long and wait for their loads side by side.
    void ExpressLink(int p)
    {
        int before = prev_[p];
        int after = next_[p];
        for (;;) {
            if (before >= kHead || Express(before)) {
                after = expressNext_[before];
                break;
            }
            if (after >= kHead || Express(after)) {
                before = expressPrev_[after];
                break;
            }
            before = prev_[before];
            after = next_[after];
        }
        expressPrev_[p] = quint16(before);
        expressNext_[p] = quint16(after);
        expressNext_[before] = quint16(p);
        expressPrev_[after] = quint16(p);
    }
    void ExpressUnlink(int p)
    {
        expressNext_[expressPrev_[p]] = expressNext_[p];
        expressPrev_[expressNext_[p]] = expressPrev_[p];
    }

    // The strings before and after each in its tree's order, a list's head
    // at both ends; prev_ is kOut for a string in no tree.
    std::array<quint16, kHead + 256> prev_{};
    std::array<quint16, kHead + 256> next_{};
    // The common length of each string with the next one (0 for the last
    // of a list and for a head).
    // Not a byte wide: a store of bytes could be any of the fields for the
    // compiler, which would then read them all again.
    std::array<quint16, kHead + 256> nextCommon_{};
    // When each string was born (0 for the heads, before all). Sixty-four
    // bits: a birth can pass from string to string for as long as the body
    // lasts, and one is counted for nearly every byte of it.
    std::array<quint64, kHead + 256> birth_{};
    quint64 births_ = 0;
    // The list of every sixteenth string, in the same order, with the same
    // heads.
    std::array<quint16, kHead + 256> expressPrev_{};
    std::array<quint16, kHead + 256> expressNext_{};
    int lastInserted_ = -1;
    bool copied_ = false;
    // The string whose place the string placed last took, if it did.
    int lastSame_ = kNil;
    std::array<int, 2> lastNear_{kNil, kNil};
    std::array<int, 2> lastCommon_{-1, -1};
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

void Encode(ByteReader& in, BitWriter& out)
{
    auto tree = std::make_unique<MatchTree>();
    HuffmanTree huffman;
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
        tree->Insert(r - i, false);
    tree->Insert(r, true);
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
        // Only the last string of a match needs its own match found.
        int i = tree->Follow(in, lastMatchLength - 1, s, r);
        if (i == lastMatchLength - 1) {
            if (const int c = in.Get(); c >= 0) {
                tree->Delete(s);
                tree->Take(s, uchar(c));
                s = (s + 1) & (kRing - 1);
                r = (r + 1) & (kRing - 1);
                tree->Insert(r, true);
                ++i;
            }
        }
        while (i++ < lastMatchLength) {
            tree->Delete(s);
            s = (s + 1) & (kRing - 1);
            r = (r + 1) & (kRing - 1);
            if (--len)
                tree->Insert(r, true);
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
    ByteReader in(Source);
    Encode(in, out);
    out.Finish();
}

void LzhPackStream(QIODevice& Source, QIODevice& Dest)
{
    const qint64 start = Dest.pos();
    char header[12] = {};
    std::memcpy(header, kMagic, 4);
    if (Dest.write(header, sizeof header) != qint64(sizeof header))
        Fail(kWriteError);
    BitWriter out(Dest);
    ByteReader in(Source);
    Encode(in, out);
    out.Finish();
    if (in.Total() > qint64(std::numeric_limits<quint32>::max()))
        throw ELzhError(QStringLiteral("Данные для упаковки длиннее 4 ГБ"));
    const qint64 end = Dest.pos();
    PutLE32(header + 4, quint32(in.Total()));
    PutLE32(header + 8, in.Crc());
    if (!Dest.seek(start + 4) || Dest.write(header + 4, 8) != 8 || !Dest.seek(end))
        Fail(kWriteError);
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
