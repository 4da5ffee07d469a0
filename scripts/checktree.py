#!/usr/bin/env python3
"""The checks of scripts/check that read the source tree.

  checktree.py sources ROOT              the C++ files the checks and the formatter cover
  checktree.py format ROOT BUILD         files that differ from .clang-format
  checktree.py directions ROOT           includes against the folders' directions
  checktree.py clock ROOT                reads of the system clock outside the seam
  checktree.py advisory ROOT             advisory locks a clerk could take first
  checktree.py unity ROOT BUILD          private functions of one name in two sources of a unity batch
  checktree.py markdown ROOT             Markdown files that no reader shows as meant

Each check prints one line a fault ("file:line: what") and exits 1 when it
found any, 0 when none.
"""

import hashlib
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# The folders of the suite's own C++ code; build folders and scripts are not.
SOURCE_FOLDERS = ("platform", "libmain", "payroll", "davoruz", "admin", "tests", "bench")
PRODUCT_FOLDERS = ("platform", "libmain", "payroll", "davoruz", "admin")
DIRECTIONS_FILE = os.path.join("scripts", "include-directions.txt")


def sources(root):
    found = []
    for top in SOURCE_FOLDERS:
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    found.append(os.path.relpath(os.path.join(folder, name), root))
    return found


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


# --- format -----------------------------------------------------------------

def check_format(root, build):
    """Runs clang-format over the files that changed since they last passed.

    The files that passed are remembered in the build folder by their content,
    the formatter's version and the style file, so that a check before a
    commit formats only what changed.
    """
    version = subprocess.run(["clang-format", "--version"], capture_output=True, text=True, check=True).stdout
    style = read(root, ".clang-format")
    salt = hashlib.sha1((version + style).encode()).hexdigest()
    memo_path = os.path.join(build, "check-format-passed.txt")
    passed = set()
    if os.path.exists(memo_path):
        with open(memo_path) as f:
            passed = set(line.strip() for line in f)

    def key(path):
        with open(os.path.join(root, path), "rb") as f:
            return salt + " " + hashlib.sha1(f.read()).hexdigest() + " " + path

    every = [(p, key(p)) for p in sources(root)]
    todo = [(p, k) for p, k in every if k not in passed]

    # Forty files a run of the formatter, as its start costs more than a file.
    def differing(chunk):
        r = subprocess.run(["clang-format", "--dry-run", "--Werror", "--style=file"] + [p for p, _ in chunk],
                           cwd=root, capture_output=True, text=True)
        first = {}
        for line in r.stderr.splitlines():
            m = re.match(r"(.+?):(\d+):(\d+): (error|warning): ", line)
            if m and m.group(1) not in first:
                first[m.group(1)] = "%s:%s: not formatted as .clang-format says (scripts/format mends it)" % (
                    m.group(1), m.group(2))
        if r.returncode != 0 and not first:
            first[chunk[0][0]] = "%s:1: clang-format failed: %s" % (chunk[0][0], r.stderr.strip()[:200])
        return first

    chunks = [todo[i:i + 40] for i in range(0, len(todo), 40)]
    faults = []
    now_passed = set(k for _, k in every if k in passed)
    with ThreadPoolExecutor(max_workers=int(os.environ.get("LW_JOBS", os.cpu_count() or 2))) as pool:
        for chunk, first in zip(chunks, pool.map(differing, chunks)):
            for path, k in chunk:
                if path in first:
                    faults.append(first[path])
                else:
                    now_passed.add(k)
    os.makedirs(build, exist_ok=True)
    with open(memo_path, "w") as f:
        f.write("\n".join(sorted(now_passed)) + "\n")
    return faults


# --- directions of includes ---------------------------------------------------

def load_directions(root):
    """The table: each folder with the folders it stands on, and the window folders."""
    stands_on = {}
    windows = []
    with open(os.path.join(root, DIRECTIONS_FILE), encoding="utf-8") as f:
        for raw in f:
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == "windows:":
                windows.extend(w.strip("/") for w in words[1:])
                continue
            folder = words[0].rstrip(":").strip("/")
            stands_on[folder] = [w.strip("/") for w in words[1:]]
    return stands_on, windows


def folder_of(path, folders):
    """The longest folder of the table that holds path, or None."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def below(folder, stands_on):
    """folder and every folder it stands on, directly or through others; a
    folder stands on the folders inside it that have rows of their own."""
    seen = set()
    todo = [folder]
    while todo:
        f = todo.pop()
        if f in seen:
            continue
        seen.add(f)
        todo.extend(stands_on.get(f, []))
        todo.extend(g for g in stands_on if g.startswith(f + "/"))
    return seen


def is_window(path, windows):
    for w in windows:
        if w.startswith("*/"):
            if "/" + w[2:] + "/" in "/" + path:
                return True
        elif path == w or path.startswith(w + "/"):
            return True
    return False


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def check_directions(root):
    stands_on, windows = load_directions(root)
    folders = list(stands_on)
    faults = []
    for path in sources(root):
        if not path.startswith(PRODUCT_FOLDERS):
            continue
        own = folder_of(path, folders)
        if own is None:
            faults.append("%s:1: its folder has no row in %s" % (path, DIRECTIONS_FILE))
            continue
        allowed = below(own, stands_on)
        text = read(root, path)
        for m in INCLUDE.finditer(text):
            target = m.group(1)
            line = text.count("\n", 0, m.start()) + 1
            if not os.path.exists(os.path.join(root, target)):
                local = os.path.normpath(os.path.join(os.path.dirname(path), target))
                if os.path.exists(os.path.join(root, local)):
                    target = local
                else:
                    continue  # generated (version.h) or a system header in quotes
            theirs = folder_of(target, folders)
            if theirs is None:
                continue
            if theirs not in allowed:
                faults.append("%s:%d: includes %s of %s, which %s does not stand on (%s)" % (
                    path, line, target, theirs, own, DIRECTIONS_FILE))
            elif is_window(target, windows) and not is_window(path, windows):
                faults.append("%s:%d: logic includes %s of a window folder" % (path, line, target))
    return faults


# --- the clock seam -----------------------------------------------------------

# Reads of the wall clock; the one place that may make them is the seam
# (Today()/Now() of libmain/util/dates.h), which tests set. Monotonic timers
# (QElapsedTimer, steady_clock) measure durations and are not the date.
CLOCK_READS = re.compile(
    r"\bQDate::currentDate\b|\bQDateTime::current\w*|\bQTime::currentTime\b|"
    r"\bsystem_clock\b|\bstd::time\s*\(|(?<![\w.>:])time\s*\(\s*(nullptr|NULL|0)\s*\)|"
    r"\bgettimeofday\b|\bCLOCK_REALTIME\b|\blocaltime(_r)?\s*\(")
CLOCK_SEAM = {
    "libmain/util/dates.cpp": "the seam itself",
    "tests/libmain/util/dates_test.cpp": "shows that the seam without a clock answers the system's",
    # Below the framework, and it compares with the file system's time
    # stamps, which a test's clock does not move: not a date of the business.
    "platform/inifile.cpp": "a file's time stamp against the wall clock",
}


def strip_comments_and_strings(text):
    """Blanks comments and literals out, keeping the lines where they were."""
    out = re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                 lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    return out


def check_clock(root):
    faults = []
    for path in sources(root):
        if path in CLOCK_SEAM:
            continue
        text = strip_comments_and_strings(read(root, path))
        for m in CLOCK_READS.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            faults.append("%s:%d: reads the system clock (%s): use Today() or Now() of libmain/util/dates.h"
                          % (path, line, m.group(0).strip()))
    return faults


# --- advisory locks ----------------------------------------------------------------

# A lock the programs take on a key any login can compute can be taken first
# by a clerk in a session of his own, and stop the work behind it for
# everybody: work that takes turns locks through the server's work locks
# (LwWorkLock). The few places left name their reason.
ADVISORY_LOCKS = re.compile(r"\bpg_(try_)?advisory_(xact_)?lock(_shared)?\b")
ADVISORY_ALLOWED = {
    "libmain/sqlexec/sqlexecrunner.cpp": "the read-only console names the lock it refuses",
    "libmain/comp/sqlhighlighter.cpp": "the server's functions the editor colours",
    "platform/schemaupdater.cpp": "a new database's first table, made before any lock of the schema exists",
    "admin/backup.cpp": "the restore into a database of an older version, which has no work locks",
}


def strip_comments(text):
    """Blanks comments out, keeping literals and the lines where they were."""
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                  lambda m: m.group(0) if m.group(0)[0] in "\"'" else re.sub(r"[^\n]", " ", m.group(0)),
                  text, flags=re.S)


def check_advisory(root):
    faults = []
    for path in sources(root):
        if path in ADVISORY_ALLOWED or path.startswith(("tests/", "bench/")):
            continue
        text = strip_comments(read(root, path))
        for m in ADVISORY_LOCKS.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            faults.append("%s:%d: takes an advisory lock (%s) a clerk could take first: use the server's"
                          " work lock (LwWorkLock, TryWorkLock of libmain/db/queryutils.h)" % (path, line, m.group(0)))
    return faults


# --- markdown ----------------------------------------------------------------------

# Folders whose Markdown is not the suite's own documents.
MARKDOWN_SKIPPED = {".git", "build", "node_modules"}
TABLE_DELIMITER = re.compile(r"^\s*\|?\s*:?-{3,}:?\s*(\|\s*:?-{3,}:?\s*)*\|?\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")
LINK = re.compile(r"(?<!!)\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)|!\[[^\]]*\]\(([^)\s]+)\)")


def markdown_files(root):
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in MARKDOWN_SKIPPED and not d.startswith("build"))
        for name in sorted(files):
            if name.endswith(".md"):
                found.append(os.path.relpath(os.path.join(folder, name), root))
    return found


def is_table_row(line):
    return line.lstrip().startswith("|") and line.rstrip().endswith("|")


def check_markdown(root):
    """A table's header has its delimiter row under it, a heading has a
    space after its #s, and a relative link names a file that exists: what
    a reformatting by a C++ formatter or a moved file breaks silently."""
    faults = []
    for path in markdown_files(root):
        lines = read(root, path).split("\n")
        fenced = False
        in_table = False
        for number, line in enumerate(lines, 1):
            if FENCE.match(line):
                fenced = not fenced
                in_table = False
                continue
            if fenced or line.startswith(("    ", "\t")):
                in_table = False
                continue
            if is_table_row(line):
                if not in_table:
                    following = lines[number] if number < len(lines) else ""
                    if not TABLE_DELIMITER.match(following):
                        faults.append("%s:%d: a table's header without the delimiter row (|---|---|) under it"
                                      % (path, number))
                in_table = True
            else:
                in_table = False
                heading = re.match(r"^(#{1,6})(\S)", line)
                if heading and heading.group(2) != "#":
                    faults.append("%s:%d: a heading without a space after its #s" % (path, number))
            for m in LINK.finditer(line):
                target = (m.group(1) or m.group(2)).split("#", 1)[0]
                if not target or re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                    continue
                full = os.path.normpath(os.path.join(root, os.path.dirname(path), target))
                if not os.path.exists(full):
                    faults.append("%s:%d: links to %s, which does not exist" % (path, number, target))
    return faults


# --- unity clashes -------------------------------------------------------------

def unity_batches(build):
    """Each batch file of the unity build with the sources it includes."""
    batches = {}
    for folder, dirs, files in os.walk(build):
        if os.path.basename(folder) != "unity":
            continue
        for name in sorted(files):
            if not re.match(r".+_\d+\.cpp$", name):
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                batches[os.path.relpath(os.path.join(folder, name), build)] = re.findall(r'#include "([^"]+)"', f.read())
    return batches


# GoogleTest's printer hook is overloaded by the type it prints: joining is
# what it is for. Names in capitals are test macros that ctags takes for
# functions.
JOIN_ALLOWED = re.compile(r"^(PrintTo|[A-Z_]+)$")


def private_functions(root, paths):
    """For each source, the functions only it can see: those of its anonymous
    namespace and its static functions at namespace scope, with their
    parameter lists."""
    result = {p: {} for p in paths}
    if not paths:
        return result
    r = subprocess.run(["ctags", "--language-force=C++", "--fields=+KsSZn", "--fields-C++=+{properties}",
                        "--extras=-q", "--kinds-C++=f", "-f", "-", "-L", "-"], cwd=root, input="\n".join(paths),
                       capture_output=True, text=True, check=True)
    for line in r.stdout.splitlines():
        parts = line.split("\t")
        if len(parts) < 4:
            continue
        name, path = parts[0], parts[1]
        fields = dict(p.split(":", 1) for p in parts[3:] if ":" in p)
        if path not in result or JOIN_ALLOWED.match(name):
            continue
        scope = fields.get("scope", "")
        anon = scope.startswith("namespace:") and scope.rsplit("::", 1)[-1].split(":")[-1].startswith("__anon")
        static = "static" in fields.get("properties", "").split(",") and (
            scope == "" or scope.startswith("namespace:"))
        if anon or static:
            result[path].setdefault(name, (int(fields.get("line", "1")), fields.get("signature", "()")))
    return result


def check_unity(root, build):
    """A function private to one source of a batch and another of the same
    name private to another source of it: the batch's one translation unit
    makes them overloads of each other, and a call in either source may
    quietly take the other's (the same parameters would not compile)."""
    faults = []
    batches = unity_batches(build)
    every = sorted(set(p for paths in batches.values() for p in paths if os.path.exists(os.path.join(root, p))))
    functions = private_functions(root, every)
    for batch, paths in sorted(batches.items()):
        paths = [p for p in paths if p in functions]
        owners = {}
        for path in paths:
            for name, (line, signature) in functions[path].items():
                owners.setdefault(name, []).append((path, line, signature))
        for name, where in sorted(owners.items()):
            if len(where) > 1:
                (path, line, signature), others = where[0], where[1:]
                faults.append("%s:%d: %s%s is private to %s too, and batch %s compiles them as one: rename one"
                              % (path, line, name, signature,
                                 ", ".join("%s:%d (%s%s)" % (p, l, name, s) for p, l, s in others), batch))
    return faults


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    command, root = argv[1], os.path.abspath(argv[2])
    if command == "sources":
        print("\n".join(sources(root)))
        return 0
    if command == "format":
        faults = check_format(root, os.path.abspath(argv[3]))
    elif command == "directions":
        faults = check_directions(root)
    elif command == "clock":
        faults = check_clock(root)
    elif command == "markdown":
        faults = check_markdown(root)
    elif command == "advisory":
        faults = check_advisory(root)
    elif command == "unity":
        faults = check_unity(root, os.path.abspath(argv[3]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
