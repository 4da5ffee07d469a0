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
        if (at_ == end_ && !Refill())
            return -1;
        return *at_++;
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
class MatchTree {
public:
    MatchTree()
    {
        son_.fill(quint16(kNil));
        up_.fill(quint16(kOut));
        std::fill(prev_.begin(), prev_.end(), quint16(kNil));
        std::fill(next_.begin(), next_.end(), quint16(kNil));
    }
    // The ring, its first bytes again after its end (so that a string never
    // wraps), and room for the last eight-byte read of a comparison.
    std::array<uchar, kRing + kLookAhead - 1 + 8> text{};
    int matchPosition = 0;
    int matchLength = 0;

    // The ring's first bytes now stand after its end too. Until then, the
    // strings near the ring's end read there what was never written (a body
    // shorter than the window and the look-ahead ends first), and a string
    // is not the last one without its first byte: each is placed by the
    // search from its tree's root alone, as the plain coder places them.
    void RingCopied() { copied_ = true; }

    // Puts the string at r into its tree. With withMatch, matchPosition and
    // matchLength then tell its longest match; without, they are not set.
    void Insert(int r, bool withMatch)
    {
        const Key key(&text[r + 1]);
        ClearSons(r);
        const int last = lastInserted_;
        lastInserted_ = r;
        const int lastSame = lastSame_;
        lastSame_ = kNil;
        if (!copied_) {
            Search(r, key);
            return;
        }
        Neighbours near;
        if (r == ((last + 1) & (kRing - 1)) && lastSame != kNil) {
            // The last string took the place of the same one: this one is
            // the string after that, when their last bytes are the same too.
            const int next = (lastSame + 1) & (kRing - 1);
            if (up_[next] != kOut && text[r + kLookAhead - 1] == text[next + kLookAhead - 1]) {
                TakePlace(next, r);
                return;
            }
        }
        if (r == ((last + 1) & (kRing - 1)) && FindNeighbours(r, key, last, near)) {
            if (near.same != kNil) {
                TakePlace(near.same, r);
                return;
            }
            HangBeside(r, near.before, near.beforeCommon, near.after, near.afterCommon);
            if (withMatch)
                MatchFromPlace(r, key, near);
            return;
        }
        Search(r, key);
    }

    // Insert(r, false) for the string after the one placed last, the way
    // most strings inside a match go: the last one's neighbour before it,
    // one byte on, is this one's neighbour before it when the string after
    // that one in order shares less with this one; else, the same way, its
    // neighbour after it, one byte on, is this one's neighbour after it when
    // the string before that one shares less. Either is the one place in
    // order the search would find, so the tree is the same.
    void InsertNext(int r)
    {
        const int last = lastInserted_;
        if (copied_ && r == ((last + 1) & (kRing - 1)) && lastSame_ == kNil) {
            const int before = (lastNear_[0] + 1) & (kRing - 1);
            if (prev_[last] == lastNear_[0] && lastNear_[0] != kNil && lastCommon_[0] > 1 && up_[before] != kOut) {
                const int common = lastCommon_[0] - 1;
                const int after = next_[before];
                const int afterCommon = nextCommon_[before];
                if (afterCommon < common) {
                    lastInserted_ = r;
                    ClearSons(r);
                    HangBeside(r, before, common, after, afterCommon);
                    return;
                }
            }
            const int after = (lastNear_[1] + 1) & (kRing - 1);
            if (next_[last] == lastNear_[1] && lastNear_[1] != kNil && lastCommon_[1] > 1 && up_[after] != kOut) {
                const int common = lastCommon_[1] - 1;
                const int first = prev_[after];
                const int firstCommon = first == kNil ? 0 : nextCommon_[first];
                if (firstCommon < common) {
                    lastInserted_ = r;
                    ClearSons(r);
                    HangBeside(r, first, firstCommon, after, common);
                    return;
                }
            }
        }
        Insert(r, false);
    }

    void Delete(int p)
    {
        if (up_[p] == kOut)
            return;
        const int before = prev_[p];
        const int after = next_[p];
        // The strings either side share with each other what both share
        // with p.
        nextCommon_[before] = std::min(nextCommon_[before], nextCommon_[p]);
        next_[before] = quint16(after);
        prev_[after] = quint16(before);
        const int left = son_[Left(p)];
        const int right = son_[Right(p)];
        // A son takes p's place when p has at most one.
        int q = Pick(left == kNil, right, left);
        if ((left != kNil) & (right != kNil)) {
            // The rightmost node of the left subtree: the one before p in
            // order, a right son unless it is the left son itself.
            q = before;
            if (q != left) {
                Link(up_[q], son_[Left(q)]);
                Link(Left(q), left);
            }
            Link(Right(q), right);
        }
        Link(up_[p], q);
        up_[p] = kOut;
    }

private:
    static constexpr int kKeyWords = (kLookAhead - 1 + 7) / 8;
    // The longest walk along the order links before the search from the
    // root is the cheaper way.
    static constexpr int kLongestWalk = 32;

    // c ? a : b without a branch, which the compiler would make of the
    // plain choice: the tree's upkeep chooses either way about as often,
    // and a branch would guess wrong half the time.
    static int Pick(bool c, int a, int b) { return b ^ ((a ^ b) & -int(c)); }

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
        // eight bytes after the leading one (as near a tree's root).
        int CompareNearRoot(const uchar* other, int& common) const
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

    // The walk from one byte after a neighbour of the string at last, when
    // that node is in r's tree; false when no such walk is short.
    bool FindNeighbours(int r, const Key& key, int last, Neighbours& near) const
    {
        for (int side = 0; side < 2; ++side) {
            const int from = side == 0 ? prev_[last] : next_[last];
            if (from == kNil)
                continue;
            int node = (from + 1) & (kRing - 1);
            if (up_[node] == kOut)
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
            for (int step = 0; step < kLongestWalk; ++step) {
                if (common >= kLookAhead) {
                    near.same = node;
                    return true;
                }
                const int further = side == 0 ? next_[node] : prev_[node];
                int furtherCommon = 0;
                bool beyond = further == kNil;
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
                        beyond =
                            key.Compare(&text[further + 1], furtherCommon) != 1 - side && furtherCommon < kLookAhead;
                    }
                }
                if (beyond) {
                    if (side == 0) {
                        near = {node, further, kNil, common, furtherCommon};
                    } else {
                        near = {further, node, kNil, furtherCommon, common};
                    }
                    return true;
                }
                node = further;
                common = furtherCommon;
            }
        }
        return false;
    }

    // The match the search from its tree's root would find for the string
    // at r, hung beside its neighbours near. Only the nodes
    // on that search's path count, and they are the ancestors of r's place;
    // the longest match shares as much as the more of the neighbours does
    // (they share the most of all), and among the nodes of the path that
    // share as much, the nearest is coded. So the path is walked up from
    // r's place, each node compared. The ancestors that lie before r in
    // order share ever less with it going up, and so do those after it:
    // once each kind has shown one that shares less, no node higher up is
    // a match, and the walk ends.
    void MatchFromPlace(int r, const Key& key, const Neighbours& near)
    {
        const int shared = std::max(near.beforeCommon, near.afterCommon);
        matchLength = 0;
        if (shared <= kThreshold)
            return;
        matchLength = shared;
        int nearest = kRing;
        bool beforeOpen = true;
        bool afterOpen = true;
        for (int slot = up_[r]; Owner(slot) < kRing && (beforeOpen || afterOpen); slot = up_[Owner(slot)]) {
            // Coming up from a right son, the node lies before r in order.
            const int node = Owner(slot);
            const bool isBefore = slot == Right(node);
            if (!(isBefore ? beforeOpen : afterOpen))
                continue;
            int common;
            if (node == near.before)
                common = near.beforeCommon;
            else if (node == near.after)
                common = near.afterCommon;
            else
                key.Compare(&text[node + 1], common);
            if (common < shared)
                (isBefore ? beforeOpen : afterOpen) = false;
            else
                nearest = std::min(nearest, ((r - node) & (kRing - 1)) - 1);
        }
        matchPosition = nearest;
    }

    // The search down from the root of r's tree, which finds r's place and
    // its longest match on the way.
    void Search(int r, const Key& key)
    {
        const int root = kRing + 1 + text[r];
        int length = 0;
        int position = matchPosition;
        int p = son_[Right(root)];
        if (p == kNil) {
            Link(Right(root), r);
            prev_[r] = next_[r] = kNil;
            nextCommon_[r] = 0;
            Remember(kNil, -1, kNil, -1);
            matchLength = 0;
            return;
        }
        for (;;) {
            int common;
            const int side = key.CompareNearRoot(&text[p + 1], common);
            const int distance = ((r - p) & (kRing - 1)) - 1;
            if (common >= kLookAhead) {
                // The same string: the search ends there as a full match.
                TakePlace(p, r);
                return;
            }
            const bool better = common > kThreshold && (common > length || (common == length && distance < position));
            length = better ? common : length;
            position = better ? distance : position;
            const int next = son_[Left(p) + side];
            if (next == kNil) {
                // The parent is one neighbour in order; the other's common
                // length is still to be found.
                const int other = side == 1 ? next_[p] : prev_[p];
                int otherCommon = 0;
                if (other != kNil)
                    key.Compare(&text[other + 1], otherCommon);
                if (side == 1)
                    HangBeside(r, p, common, other, otherCommon);
                else
                    HangBeside(r, other, otherCommon, p, common);
                matchLength = length;
                matchPosition = position;
                return;
            }
            p = next;
        }
    }

    // The string at r is the same as the one at same: it takes its place
    // in the tree and in the order, with its neighbours and their common
    // lengths, and is its full match.
    void TakePlace(int same, int r)
    {
        matchLength = kLookAhead;
        matchPosition = ((r - same) & (kRing - 1)) - 1;
        Replace(same, r);
        lastSame_ = same;
        const int before = prev_[r];
        Remember(before, before == kNil ? -1 : nextCommon_[before], next_[r], next_[r] == kNil ? -1 : nextCommon_[r]);
    }

    // The neighbours of the string just placed, with their common lengths
    // where known (-1 where not).
    void Remember(int before, int beforeCommon, int after, int afterCommon)
    {
        lastNear_ = {before, after};
        lastCommon_ = {beforeCommon, afterCommon};
    }

    // The string at r, between before and after in its tree's order (at
    // least one of them a node), hangs below one of them: the right of the
    // one before when that is free, else the left of the one after (of two
    // neighbours in a binary search tree, one always has that side free).
    // beforeCommon and afterCommon are its common lengths with them.
    void HangBeside(int r, int before, int beforeCommon, int after, int afterCommon)
    {
        // kNil's right slot reads as empty, and is not chosen then.
        const bool right = (before != kNil) & (son_[Right(before)] == kNil);
        Link(Pick(right, Right(before), Left(after)), r);
        prev_[r] = quint16(before);
        next_[r] = quint16(after);
        next_[before] = quint16(r);
        prev_[after] = quint16(r);
        nextCommon_[before] = quint16(beforeCommon);
        nextCommon_[r] = quint16(afterCommon);
        Remember(before, beforeCommon, after, afterCommon);
    }

    // Node r takes p's place: its sons, its father, its neighbours, and p
    // leaves the tree.
    void Replace(int p, int r)
    {
        Link(Left(r), son_[Left(p)]);
        Link(Right(r), son_[Right(p)]);
        Link(up_[p], r);
        up_[p] = kOut;
        prev_[r] = prev_[p];
        next_[r] = next_[p];
        next_[prev_[p]] = quint16(r);
        prev_[next_[p]] = quint16(r);
        nextCommon_[r] = nextCommon_[p];
    }

    // A node's sons are kept in slots: its left son in slot 2 × node, its
    // right son in the next. Each node knows the slot that holds it, which
    // names its father and the side it hangs on in one number, so that a
    // node is unhooked or replaced without asking its father on which side.
    static int Left(int node)
    {
        return 2 * node;
    }
    static int Right(int node)
    {
        return 2 * node + 1;
    }
    static int Owner(int slot)
    {
        return slot >> 1;
    }
    // The slot of a node outside the trees: kNil's left, never read.
    static constexpr int kOut = 2 * kNil;

    // node (or kNil) is now the son in slot.
    void Link(int slot, int node)
    {
        son_[slot] = quint16(node);
        up_[node] = quint16(slot);
    }
    void ClearSons(int node)
    {
        son_[Left(node)] = kNil;
        son_[Right(node)] = kNil;
    }

    // The sons' slots of each node; nodes past the ring are the roots of the
    // trees of each leading byte, which use only their right son. Sixteen
    // bits keep the whole tree in the first-level cache.
    std::array<quint16, 2 * (kRing + 257)> son_{};
    // The slot that holds each node (kOut while it is in no tree).
    std::array<quint16, kRing + 1> up_{};
    // The nodes before and after each in its tree's order (kNil at the ends).
    std::array<quint16, kRing + 1> prev_{};
    std::array<quint16, kRing + 1> next_{};
    // The common length of each node's string with the next one's (0 for
    // the last node of a tree).
    // Not a byte wide: a store of bytes could be any of the tree's fields
    // for the compiler, which would then read them all again.
    std::array<quint16, kRing + 1> nextCommon_{};
    int lastInserted_ = -1;
    bool copied_ = false;
    // The node whose place the string placed last took, if it did.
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
        int i = 0;
        for (int c; i < lastMatchLength && (c = in.Get()) >= 0; ++i) {
            tree->Delete(s);
            text[s] = uchar(c);
            if (s < kLookAhead - 1) {
                text[s + kRing] = uchar(c);
                if (s == kLookAhead - 2)
                    tree->RingCopied();
            }
            s = (s + 1) & (kRing - 1);
            r = (r + 1) & (kRing - 1);
            // Only the last string of a match needs its own match found.
            if (i + 1 == lastMatchLength)
                tree->Insert(r, true);
            else
                tree->InsertNext(r);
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
