#!/usr/bin/python3
# cmake/gencache.py, the cache of moc's outputs, over two clones of a small
# tree in different folders and a stand-in for moc that counts its runs: what
# one clone stored serves the other as moc would have written it there, and a
# change to anything moc read, or a call the cache does not understand, runs
# moc again.
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GENCACHE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "gencache.py")

# Writes its input and the header it includes into the output, ended as moc
# ends its outputs, and a dependency file listing both and the predefined
# macros, as moc does.
FAKE_MOC = r'''#!/usr/bin/python3
import os, sys
args = sys.argv[1:]
with open(os.environ["RUNS"], "a") as f:
    f.write("run\n")
out = args[args.index("-o") + 1]
predefs = args[args.index("--include") + 1]
source = args[-1]
dep = os.path.join(os.path.dirname(source), "dep.h")
text = open(source).read() + open(dep).read()
if "#error" in text:
    sys.exit(3)
if "NAME_SOURCE" in text:
    text += source
if "TRUNCATE" not in text:
    text += "QT_END_MOC_NAMESPACE\n"
open(out, "w").write("// moc of " + os.path.basename(source) + "\n" + text)
if "--output-dep-file" in args:
    open(out + ".d", "w").write(out + ": " + source + " \\\n  " + dep + " \\\n  " + predefs + "\n")
print("note from moc", file=sys.stderr)
'''


class GenCacheTest(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="gencache-test-")
        self.addCleanup(shutil.rmtree, self.top)
        self.tool = os.path.join(self.top, "moc")
        with open(self.tool, "w") as f:
            f.write(FAKE_MOC)
        os.chmod(self.tool, 0o755)
        self.cache = os.path.join(self.top, "home", ".cache", "never-made")
        self.runs = os.path.join(self.top, "runs")
        for clone in ("one", "two"):
            self.write(clone, "src/widget.h", "class Widget { Q_OBJECT };\n")
            self.write(clone, "src/dep.h", "#define WIDGET_EXPORT\n")
            self.write(clone, "build/predefs.h", "#define __GNUC__ 12\n")
        # Files written before a run are older than its start.
        past = 1_600_000_000
        for folder, _, files in os.walk(self.top):
            for name in files:
                os.utime(os.path.join(folder, name), (past, past))

    def write(self, clone, path, text):
        full = os.path.join(self.top, clone, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)

    def moc(self, clone, *extra, depfile=True):
        root = os.path.join(self.top, clone)
        build = os.path.join(root, "build")
        out = os.path.join(build, "moc_widget.cpp")
        args = ["-I" + root, "-DQT_CORE_LIB", *extra, "--include", os.path.join(build, "predefs.h"),
                *(["--output-dep-file"] if depfile else []), "-o", out, os.path.join(root, "src", "widget.h")]
        env = dict(os.environ, RUNS=self.runs, LW_GENCACHE_DIR=self.cache)
        done = subprocess.run([sys.executable, GENCACHE, self.tool, root, build, *args],
                              env=env, capture_output=True, text=True)
        result = {"code": done.returncode, "stderr": done.stderr}
        if os.path.exists(out):
            with open(out) as f:
                result["out"] = f.read()
            os.unlink(out)
        if os.path.exists(out + ".d"):
            with open(out + ".d") as f:
                result["dep"] = f.read()
            os.unlink(out + ".d")
        return result

    def run_count(self):
        if not os.path.exists(self.runs):
            return 0
        with open(self.runs) as f:
            return len(f.readlines())

    def test_another_clone_gets_what_moc_would_write_there(self):
        first = self.moc("one")
        second = self.moc("two")
        self.assertEqual(self.run_count(), 1)
        self.assertEqual(second["out"], first["out"])
        two = os.path.join(self.top, "two")
        self.assertEqual(second["dep"], f"{two}/build/moc_widget.cpp: {two}/src/widget.h \\\n"
                                        f"  {two}/src/dep.h \\\n  {two}/build/predefs.h\n")
        self.assertEqual(second["stderr"], "note from moc\n")

    def test_a_change_to_what_moc_reads_or_is_told_runs_it_again(self):
        changes = [
            ("the input", lambda: self.write("two", "src/widget.h", "class Widget { Q_GADGET };\n"), ()),
            ("an included header", lambda: self.write("two", "src/dep.h", "#define WIDGET_EXPORT x\n"), ()),
            ("the predefined macros", lambda: self.write("two", "build/predefs.h", "#define __GNUC__ 13\n"), ()),
            ("a definition", lambda: None, ("-DQT_GUI_LIB",)),
        ]
        for what, change, extra in changes:
            with self.subTest(what):
                self.setUp()
                self.moc("one")
                change()
                second = self.moc("two", *extra)
                self.assertEqual(self.run_count(), 2)
                moc_itself = subprocess.run([self.tool, "-o", os.path.join(self.top, "expected"), "--include",
                                             "x", os.path.join(self.top, "two", "src", "widget.h")],
                                            env=dict(os.environ, RUNS=self.runs))
                self.assertEqual(moc_itself.returncode, 0)
                with open(os.path.join(self.top, "expected")) as f:
                    self.assertEqual(second["out"].splitlines()[1:], f.read().splitlines()[1:])

    def test_what_the_cache_cannot_keep_right_always_runs_moc(self):
        cases = [
            ("an output that names the clone", "class Widget { Q_OBJECT }; // NAME_SOURCE\n", (), True, 0),
            ("an option the cache does not know", None, ("--collect-json",), True, None),
            ("no list of what moc read", None, (), False, 0),
            ("an output cut short", "class Widget { Q_OBJECT }; // TRUNCATE\n", (), True, 0),
            ("a failing moc", "#error no\n", (), True, 3),
        ]
        for what, header, extra, depfile, code in cases:
            with self.subTest(what):
                self.setUp()
                if header:
                    self.write("one", "src/widget.h", header)
                first = self.moc("one", *extra, depfile=depfile)
                again = self.moc("one", *extra, depfile=depfile)
                self.assertEqual(self.run_count(), 2)
                if code is not None:
                    self.assertEqual((first["code"], again["code"]), (code, code))

if __name__ == "__main__":
    unittest.main()
