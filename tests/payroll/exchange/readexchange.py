"""Reads a period exchange file (.dat) on its own, for the tests: the header,
the "@LHC" container (length and CRC-32 checked with Python's zlib), the
LZHUF body and its table blocks. Prints the header entries, then each block's
name, column list and rows, one per line, in UTF-8; exits with 1 and a
message for a damaged file."""
import struct
import sys
import zlib

N, F, THRESHOLD = 4096, 60, 2
N_CHAR = 256 - THRESHOLD + F
T = N_CHAR * 2 - 1
R = T - 1
MAX_FREQ = 0x8000
P_LEN = [3] + [4] * 3 + [5] * 8 + [6] * 12 + [7] * 24 + [8] * 16


def position_tables():
    upper, length, code = [0] * 256, [0] * 256, 0
    for i, bits in enumerate(P_LEN):
        span = 256 >> bits
        for b in range(code, code + span):
            upper[b], length[b] = i, bits
        code += span
    return upper, length


class Tree:
    def __init__(self):
        self.freq = [0] * (T + 1)
        self.prnt = [0] * (T + N_CHAR)
        self.son = [0] * T
        for i in range(N_CHAR):
            self.freq[i] = 1
            self.son[i] = i + T
            self.prnt[i + T] = i
        i, j = 0, N_CHAR
        while j <= R:
            self.freq[j] = self.freq[i] + self.freq[i + 1]
            self.son[j] = i
            self.prnt[i] = self.prnt[i + 1] = j
            i, j = i + 2, j + 1
        self.freq[T] = 0xFFFF
        self.prnt[R] = 0

    def rebuild(self):
        freq, son, prnt = self.freq, self.son, self.prnt
        leaves = [((freq[i] + 1) // 2, son[i]) for i in range(T) if son[i] >= T]
        for j, (f, s) in enumerate(leaves):
            freq[j], son[j] = f, s
        i = 0
        for j in range(N_CHAR, T):
            f = freq[i] + freq[i + 1]
            k = j - 1
            while f < freq[k]:
                k -= 1
            k += 1
            freq[k + 1:j + 1] = freq[k:j]
            son[k + 1:j + 1] = son[k:j]
            freq[k], son[k] = f, i
            i += 2
        for i in range(T):
            k = son[i]
            prnt[k] = i
            if k < T:
                prnt[k + 1] = i

    def update(self, c):
        freq, son, prnt = self.freq, self.son, self.prnt
        if freq[R] == MAX_FREQ:
            self.rebuild()
        c = prnt[c + T]
        while True:
            freq[c] += 1
            k = freq[c]
            l = c + 1
            if k > freq[l]:
                while k > freq[l + 1]:
                    l += 1
                freq[c], freq[l] = freq[l], k
                i = son[c]
                prnt[i] = l
                if i < T:
                    prnt[i + 1] = l
                j = son[l]
                son[l] = i
                prnt[j] = c
                if j < T:
                    prnt[j + 1] = c
                son[c] = j
                c = l
            c = prnt[c]
            if c == 0:
                break


def unpack(data, size):
    upper, length = position_tables()
    bits = ''.join(format(b, '08b') for b in data)
    at = 0

    def take(n):
        nonlocal at
        if at + n > len(bits):
            raise ValueError('coded bytes end too soon')
        v = int(bits[at:at + n], 2)
        at += n
        return v

    ring = bytearray(b' ' * N)
    r = N - F
    out = bytearray()
    tree = Tree()
    while len(out) < size:
        c = tree.son[R]
        while c < T:
            c = tree.son[c + take(1)]
        c -= T
        tree.update(c)
        if c < 256:
            out.append(c)
            ring[r] = c
            r = (r + 1) % N
        else:
            lead = take(8)
            low = (lead << (length[lead] - 2)) | take(length[lead] - 2)
            pos = (upper[lead] << 6) | (low & 0x3F)
            start = (r - pos - 1) % N
            for k in range(c - 255 + THRESHOLD):
                b = ring[(start + k) % N]
                out.append(b)
                ring[r] = b
                r = (r + 1) % N
    if len(out) != size:
        raise ValueError('size mismatch')
    return bytes(out)


def strings(data, at):
    while at < len(data):
        (n,) = struct.unpack_from('<i', data, at)
        yield data[at + 4:at + 4 + n], at + 4 + n
        at += 4 + n


def main(path):
    data = open(path, 'rb').read()
    if data[:9] != b'BegHeader':
        raise ValueError('no BegHeader')
    lines, end = [], None
    for s, after in strings(data, 9):
        if s == b'EndHeader':
            end = after
            break
        lines.append('header ' + s.decode('cp1251'))
    if end is None or data[end:end + 4] != b'@LHC':
        raise ValueError('no packed body')
    size, crc = struct.unpack_from('<II', data, end + 4)
    body = unpack(data[end + 12:], size)
    if zlib.crc32(body) != crc:
        raise ValueError('crc')
    expect_columns = False
    for s, _ in strings(body, 0):
        text = s.decode('cp1251')
        if text.startswith('#'):
            lines.append('block ' + text)
            expect_columns = True
        elif expect_columns:
            lines.append('columns ' + text)
            expect_columns = False
        else:
            lines.append('row ' + text)
    sys.stdout.buffer.write('\n'.join(lines).encode('utf-8'))


if __name__ == '__main__':
    try:
        main(sys.argv[1])
    except (ValueError, struct.error, IndexError) as e:
        sys.stderr.write(str(e))
        sys.exit(1)
