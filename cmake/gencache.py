#!/usr/bin/python3
# Runs Qt's meta-object compiler through a cache of its outputs, so that a
# fresh clone of a commit built before takes them from the cache instead of
# running moc again for every header (the compiler cache does not hold them).
#
#   gencache.py TOOL SOURCE_DIR BUILD_DIR [moc arguments...]
#
# An output is found by the tool itself (its binary's content), the arguments
# with the clone's folders written as placeholders, the position of the build
# folder against the sources, and the content of the files the arguments
# name; then by the content of every file moc read, as its dependency file
# lists them. It is served only when all of that matches, and stored only when
# none of those files changed while moc ran and the output ends as moc's
# outputs end. Anything it does not understand (an unknown option, a folder
# whose name a dependency file cannot hold, an output that names a folder of
# the clone) runs moc without the cache.
#
# The cache lives in $LW_GENCACHE_DIR, or "lw-gencache" in the user's cache
# folder beside the compiler's; LW_GENCACHE_DISABLE=1 runs moc directly.
# Entries not used for 30 days are removed now and then.
import hashlib
import json
import os
import re
import sys
import time

# (What only a miss needs is imported there: a hit is most of the calls.)

FORMAT = b"lw-gencache 1\0"
MAX_AGE_DAYS = 30
MAX_ENTRIES_PER_KEY = 8
OUTPUT_END = b"QT_END_MOC_NAMESPACE\n"

# moc's options that take a value as the next argument, and those that stand
# alone. Options given as one argument (-I/dir, -DNAME) are matched by prefix.
VALUE_OPTIONS = {"-o", "--include", "--dep-file-path", "--dep-file-rule-name", "-I", "-D", "-U", "-M",
                 "-F", "-f", "-b", "-p", "-n", "--compiler-flavor"}
FLAG_OPTIONS = {"--output-dep-file", "-i", "-nw", "--no-notes", "--no-warnings", "--ignore-option-clashes",
                "--debug-includes"}
JOINED_PREFIXES = ("-I", "-D", "-U", "-M", "-F", "-f", "-b", "-p", "-n")
# Characters a path in a make-style dependency file would need escaped.
UNSAFE_IN_DEPFILE = set(" \t\n\\#$:%*?[]@")


def digest():
    # SHA-256 runs in the processor's own instructions: four times faster here.
    return hashlib.sha256()


def file_hash(path):
    h = digest()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def cache_root():
    configured = os.environ.get("LW_GENCACHE_DIR")
    if configured:
        return configured
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "lw-gencache")


class Roots:
    """The clone's source and build folders, written as placeholders in what is stored."""

    def __init__(self, source, build):
        self.source = os.path.abspath(source)
        self.build = os.path.abspath(build)
        # The longer first: the build folder usually lies inside the sources.
        self.pairs = sorted([(self.source, "@S"), (self.build, "@B")], key=lambda p: -len(p[0]))

    def usable(self):
        return all(not (set(p) & UNSAFE_IN_DEPFILE) and p != "/" for p, _ in self.pairs)

    def to_placeholder(self, text):
        # A folder ends where a path goes on below it or where the text ends
        # ("-I/clone").
        for path, name in self.pairs:
            text = re.sub(re.escape(path) + "(?=/|$)", name, text, flags=re.M)
        return text

    def from_placeholder(self, text):
        return re.sub("@([BS])(?=/|$)", lambda m: self.build if m.group(1) == "B" else self.source, text,
                      flags=re.M)

    def names_clone(self, text):
        return any(path in text for path, _ in self.pairs)


class Call:
    """One moc command: what it reads and writes, or None where it is not understood."""

    def __init__(self, args):
        self.args = args
        self.output = None
        self.depfile = None
        self.wants_depfile = False
        self.named_files = []
        self.inputs = []
        i = 0
        while i < len(args):
            a = args[i]
            if a in VALUE_OPTIONS:
                if i + 1 >= len(args):
                    raise ValueError(a)
                self._value(a, args[i + 1])
                i += 2
                continue
            if a in FLAG_OPTIONS:
                self.wants_depfile |= a == "--output-dep-file"
                i += 1
                continue
            if a.startswith("--dep-file-path="):
                self._value("--dep-file-path", a.split("=", 1)[1])
            elif a.startswith("-") and a.startswith(JOINED_PREFIXES) and not a.startswith("--"):
                self._value(a[:2], a[2:])
            elif a.startswith("-") or a.startswith("@"):
                raise ValueError(a)
            else:
                self.inputs.append(a)
            i += 1
        self.named_files += self.inputs
        if self.output is None or len(self.inputs) != 1:
            raise ValueError("one input and -o are needed")
        # Without its list of what moc read, an output cannot be checked.
        if not self.wants_depfile:
            raise ValueError("no dependency file")
        if self.depfile is None:
            self.depfile = self.output + ".d"

    def _value(self, option, value):
        if option == "-o":
            self.output = value
        elif option == "--dep-file-path":
            self.depfile = value
        elif option == "--include":
            # (-f and -b name includes for the output: text, not files read.)
            self.named_files.append(value)


def parse_depfile(text):
    """The files of a make-style rule "target: dep dep \\\n dep"."""
    text = text.replace("\\\n", " ")
    _, sep, deps = text.partition(": ")
    if not sep:
        raise ValueError("no rule")
    return deps.split()


def key_of(tool, roots, call):
    h = digest()
    h.update(FORMAT)
    h.update(file_hash(tool).encode())
    h.update(os.path.relpath(roots.build, roots.source).encode() + b"\0")
    for a in call.args:
        h.update(roots.to_placeholder(a).encode() + b"\0")
    for f in call.named_files:
        h.update(file_hash(f).encode() + b"\0")
    return h.hexdigest()


def write_atomic(path, data):
    import tempfile
    folder = os.path.dirname(path) or "."
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".gencache-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


def lookup(key_dir, roots, call):
    try:
        entries = sorted(os.scandir(key_dir), key=lambda e: -e.stat().st_mtime)
    except FileNotFoundError:
        return False
    hashes = {}
    for entry in entries:
        if entry.name.startswith("."):
            continue
        try:
            with open(os.path.join(entry.path, "deps.json")) as f:
                deps = json.load(f)
            matches = True
            for stored, expected in deps:
                path = roots.from_placeholder(stored)
                if path not in hashes:
                    hashes[path] = file_hash(path) if os.path.isfile(path) else None
                if hashes[path] != expected:
                    matches = False
                    break
            if not matches:
                continue
            with open(os.path.join(entry.path, "out"), "rb") as f:
                output = f.read()
            with open(os.path.join(entry.path, "log.json")) as f:
                log = json.load(f)
            with open(os.path.join(entry.path, "dep")) as f:
                depfile = roots.from_placeholder(f.read())
        except (OSError, ValueError):
            continue
        write_atomic(call.output, output)
        write_atomic(call.depfile, depfile.encode())
        sys.stdout.write(log["stdout"])
        sys.stderr.write(log["stderr"])
        os.utime(entry.path)
        return True
    return False


def store(key_dir, roots, call, started, stdout, stderr):
    import shutil
    import tempfile
    with open(call.output, "rb") as f:
        output = f.read()
    # moc does not check its writes: an output cut short (a full disk) still
    # ends in success, but not as every output of moc ends.
    if not output.endswith(OUTPUT_END) or roots.names_clone(output.decode("utf-8", "replace")):
        return
    with open(call.depfile) as f:
        text = f.read()
    if not text.endswith("\n"):
        return
    depfile = roots.to_placeholder(text)
    # Placeholders written back could only be told from the text if the text
    # had none of its own.
    if roots.names_clone(depfile) or "@B" in text or "@S" in text:
        return
    deps = []
    for path in parse_depfile(text):
        st = os.stat(path)
        # A file changed while moc ran: what moc read is not known.
        if st.st_mtime_ns >= started or st.st_ctime_ns >= started:
            return
        deps.append([roots.to_placeholder(path), file_hash(path)])
    h = digest()
    h.update(json.dumps(deps).encode())
    final = os.path.join(key_dir, h.hexdigest())
    if os.path.isdir(final):
        return
    os.makedirs(key_dir, exist_ok=True)
    tmp = tempfile.mkdtemp(dir=key_dir, prefix=".new-")
    try:
        with open(os.path.join(tmp, "out"), "wb") as f:
            f.write(output)
        with open(os.path.join(tmp, "dep"), "w") as f:
            f.write(depfile)
        with open(os.path.join(tmp, "log.json"), "w") as f:
            json.dump({"stdout": stdout, "stderr": stderr}, f)
        with open(os.path.join(tmp, "deps.json"), "w") as f:
            json.dump(deps, f)
        os.rename(tmp, final)
    except OSError:
        shutil.rmtree(tmp, ignore_errors=True)
        return
    entries = sorted((e for e in os.scandir(key_dir) if not e.name.startswith(".")),
                     key=lambda e: -e.stat().st_mtime)
    for old in entries[MAX_ENTRIES_PER_KEY:]:
        shutil.rmtree(old.path, ignore_errors=True)


def sweep(root):
    import shutil
    limit = time.time() - MAX_AGE_DAYS * 86400
    for shard in os.scandir(root):
        if not shard.is_dir():
            continue
        for key in os.scandir(shard.path):
            for entry in os.scandir(key.path):
                if entry.stat().st_mtime < limit:
                    shutil.rmtree(entry.path, ignore_errors=True)
            try:
                os.rmdir(key.path)
            except OSError:
                pass


def run(tool, args):
    import subprocess
    done = subprocess.run([tool] + args, capture_output=True, text=True)
    sys.stdout.write(done.stdout)
    sys.stderr.write(done.stderr)
    return done


def main(argv):
    tool, source, build, args = argv[1], argv[2], argv[3], argv[4:]
    if os.environ.get("LW_GENCACHE_DISABLE") == "1":
        os.execv(tool, [tool] + args)
    roots = Roots(source, build)
    try:
        call = Call(args)
    except ValueError:
        call = None
    if call is None or not roots.usable():
        os.execv(tool, [tool] + args)
    root = cache_root()
    try:
        key = key_of(tool, roots, call)
    except OSError:
        os.execv(tool, [tool] + args)
    key_dir = os.path.join(root, key[:2], key)
    try:
        if lookup(key_dir, roots, call):
            return 0
    except OSError:
        pass
    started = time.time_ns()
    done = run(tool, args)
    if done.returncode == 0:
        try:
            store(key_dir, roots, call, started, done.stdout, done.stderr)
            import random
            if random.random() < 1 / 64:
                sweep(root)
        except (OSError, ValueError, UnicodeDecodeError):
            pass
    return done.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv))
