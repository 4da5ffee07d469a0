#!/usr/bin/python3
# scripts/check, the check step, over a small tree of the suite's shape built
# with the suite's own target functions (cmake/LwTargets.cmake), style file
# and table of directions: the clean tree passes, and each kind of fault
# fails the step in its own check and names the file that has it.
import os
import shutil
import subprocess
import tempfile
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CHECK = os.path.join(REPO, "scripts", "check")

FIXTURE_CMAKE = """cmake_minimum_required(VERSION 3.25)
project(CheckFixture CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
find_package(Qt6 REQUIRED COMPONENTS Core)
include(cmake/LwTargets.cmake)
lw_add_library(lw_fixture DIRS ${CMAKE_SOURCE_DIR}/libmain ${CMAKE_SOURCE_DIR}/payroll LINKS Qt6::Core)
"""

# The clean tree: formatted, includes downwards only, dates through the
# seam, no warning, private helpers of distinct names.
CLEAN = {
    "libmain/util/dates.h": """#pragma once

int Today();
""",
    "libmain/util/dates.cpp": """#include "libmain/util/dates.h"

#include <QDate>

int Today()
{
    return QDate::currentDate().day();
}
""",
    "payroll/calc/calcday.h": """#pragma once

int CalcDay();
""",
    "payroll/calc/calcday.cpp": """#include "payroll/calc/calcday.h"

#include "libmain/util/dates.h"

namespace {

int Twice(int day)
{
    return day * 2;
}

} // namespace

int CalcDay()
{
    return Twice(Today());
}
""",
    "payroll/work/workday.h": """#pragma once

int WorkDay();
""",
    "payroll/work/workday.cpp": """#include "payroll/work/workday.h"

#include "payroll/calc/calcday.h"

namespace {

int Half(int day)
{
    return day / 2;
}

} // namespace

int WorkDay()
{
    return Half(CalcDay());
}
""",
    "README.md": """# The fixture

What it does: [the guide](docs/guide.md#steps), its ![picture](docs/shot.png).

    #not a heading: an indented block
""",
    "docs/guide.md": """# Guide

## Steps

| step | where |
|---|:---:|
| start | [the readme](../README.md) |

```
#include "not a heading in a fence"
| no | table |
```
""",
    "docs/shot.png": "",
}

# Each fault: the file it writes (or overwrites), the check that must fail,
# and what its message must name.
FAULTS = [
    ("a file formatted otherwise than the style file", "payroll/work/workday.h",
     "#pragma once\nint  WorkDay( );\n", "format", "payroll/work/workday.h"),
    ("a compiler warning", "payroll/work/workday.cpp",
     CLEAN["payroll/work/workday.cpp"].replace("    return Half(CalcDay());",
                                               "    int unused = 0;\n    return Half(CalcDay());"),
     "warnings", "unused"),
    ("the calculator including the workplace above it", "payroll/calc/calcday.cpp",
     CLEAN["payroll/calc/calcday.cpp"].replace('#include "libmain/util/dates.h"\n',
                                               '#include "libmain/util/dates.h"\n#include "payroll/work/workday.h"\n'),
     "directions", "payroll/calc/calcday.cpp:4: includes payroll/work/workday.h of payroll/work, which payroll/calc"
     " does not stand on"),
    ("logic including a window folder", "payroll/work/workday.cpp",
     CLEAN["payroll/work/workday.cpp"].replace('#include "payroll/calc/calcday.h"\n',
                                               '#include "payroll/calc/calcday.h"\n#include "payroll/work/gui/workform.h"\n'),
     "directions", "logic includes payroll/work/gui/workform.h"),
    ("a read of the system clock outside the seam", "payroll/calc/calcday.cpp",
     CLEAN["payroll/calc/calcday.cpp"].replace('#include "libmain/util/dates.h"\n',
                                               '#include "libmain/util/dates.h"\n\n#include <QDateTime>\n')
     .replace("    return Twice(Today());", "    return Twice(QDateTime::currentDateTime().date().day());"),
     "clock", "reads the system clock (QDateTime::currentDateTime)"),
    # It compiles: in the batch the call of either source may take the other's.
    ("two private helpers of one name in one unity batch", "payroll/work/workday.cpp",
     CLEAN["payroll/work/workday.cpp"].replace("int Half(int day)", "int Twice(long day)")
     .replace("return day / 2;", "return int(day / 2);").replace("Half(CalcDay())", "Twice(long(CalcDay()))"),
     "unity", "payroll/work/workday.cpp:7 (Twice(long day))"),
    # What a C++ formatter makes of a document.
    ("a table without its delimiter row", "docs/guide.md",
     CLEAN["docs/guide.md"].replace("|---|:---:|\n", ""),
     "markdown", "docs/guide.md:5: a table's header without the delimiter row"),
    ("a heading without a space", "docs/guide.md", CLEAN["docs/guide.md"].replace("## Steps", "##Steps"),
     "markdown", "docs/guide.md:3: a heading without a space after its #s"),
    ("a link to a file that is not there", "README.md", CLEAN["README.md"].replace("docs/guide.md", "docs/gide.md"),
     "markdown", "README.md:3: links to docs/gide.md, which does not exist"),
    ("a table's link to a file that is not there", "docs/guide.md",
     CLEAN["docs/guide.md"].replace("../README.md", "README.md"),
     "markdown", "docs/guide.md:7: links to README.md, which does not exist"),
]


class CheckStep(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="lw-check-test-")
        cls.root = os.path.join(cls.tmp, "tree")
        cls.build = os.path.join(cls.tmp, "build")
        os.makedirs(os.path.join(cls.root, "cmake"))
        os.makedirs(os.path.join(cls.root, "scripts"))
        shutil.copy(os.path.join(REPO, ".clang-format"), cls.root)
        shutil.copy(os.path.join(REPO, "cmake", "LwTargets.cmake"), os.path.join(cls.root, "cmake"))
        shutil.copy(os.path.join(REPO, "scripts", "include-directions.txt"), os.path.join(cls.root, "scripts"))
        cls.write("CMakeLists.txt", FIXTURE_CMAKE)
        cls.write("payroll/work/gui/workform.h", "#pragma once\n")
        for path, text in CLEAN.items():
            cls.write(path, text)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def write(cls, path, text):
        full = os.path.join(cls.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)

    def run_check(self):
        env = dict(os.environ, LW_CHECK_ROOT=self.root, LW_BUILD_DIR=self.build, LW_JOBS="2", LW_BUILD_TYPE="Debug")
        r = subprocess.run([CHECK], env=env, capture_output=True, text=True)
        return r.returncode, r.stdout + r.stderr

    def test_a_clean_tree_passes_every_check(self):
        code, out = self.run_check()
        self.assertEqual(code, 0, out)
        self.assertIn("check: passed", out)
        # The build ran with warnings as errors.
        with open(os.path.join(self.build, "CMakeCache.txt")) as f:
            self.assertIn("LW_WERROR:BOOL=ON", f.read())

    def test_each_kind_of_fault_fails_its_own_check_and_names_where_it_is(self):
        for what, path, text, check, named in FAULTS:
            with self.subTest(what):
                original = CLEAN.get(path)
                self.write(path, text)
                try:
                    code, out = self.run_check()
                finally:
                    self.write(path, original)
                self.assertEqual(code, 1, out)
                self.assertIn("check: failed: %s\n" % check, out)
                self.assertIn(named, out)
        # Mended, the tree passes again.
        code, out = self.run_check()
        self.assertEqual(code, 0, out)


class Formatter(unittest.TestCase):
    def test_a_document_named_to_the_formatter_is_left_as_it_is(self):
        tmp = tempfile.mkdtemp(prefix="lw-format-test-")
        try:
            table = "# Days\n\n| day | what |\n|---|---|\n| one | payment-sheet settings; the month's card |\n"
            document = os.path.join(tmp, "days.md")
            source = os.path.join(tmp, "day.h")
            with open(document, "w") as f:
                f.write(table)
            with open(source, "w") as f:
                f.write("#pragma once\nint  Day( );\n")
            subprocess.run([os.path.join(REPO, "scripts", "format"), document, source], check=True,
                           capture_output=True)
            with open(document) as f:
                self.assertEqual(f.read(), table)
            # The C++ source named with it is formatted all the same.
            with open(source) as f:
                self.assertEqual(f.read(), "#pragma once\nint Day();\n")
        finally:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
