#include "tests/support/testpaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Each program's main and the function whose set-up it starts: the one its
// plays and window tests install (tests/support/programinstall.h).
struct TProgramMain {
    const char* main;
    const char* program;
};
constexpr TProgramMain kMains[] = {
    {"payroll/main.cpp", "WholeWagebookProgram"},
    {"davoruz/main.cpp", "WholeDavoruzProgram"},
    {"admin/main.cpp", "WholeGatehouseProgram"},
};

// The source without its comments.
QString Code(const QString& path)
{
    QFile file(QDir(TestSourceDir()).filePath(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    return text;
}

int Count(const QString& text, const QString& pattern)
{
    int n = 0;
    for (auto it = QRegularExpression(pattern).globalMatch(text); it.hasNext(); it.next())
        ++n;
    return n;
}

// A main starts its program from what the function returns and from
// nothing else: the set-up is that function's, handed over untouched, and
// no program-wide switch, hook or registration is made beside it, so that
// a test installing the function installs the program the user runs.
TEST(ProgramMains, each_main_starts_its_program_from_the_function_its_tests_install_and_from_nothing_else)
{
    for (const TProgramMain& m : kMains) {
        SCOPED_TRACE(m.main);
        const QString code = Code(QString::fromLatin1(m.main));
        const QString program = QString::fromLatin1(m.program);
        const int direct = Count(code, QStringLiteral("RunProgram\\(argc, argv, %1\\(\\)\\)").arg(program));
        const int held = Count(code, QStringLiteral("const TProgramSetup setup = %1\\(\\);").arg(program));
        EXPECT_EQ(direct + held, 1) << "the main does not start from " << m.program;
        // Every set-up the start is given is that one.
        const int starts = Count(code, QStringLiteral("\\b(RunProgram|InstallProgram|RunWorkstation)\\("));
        const int fromIt = direct + Count(code, QStringLiteral("\\bRunProgram\\(argc, argv, setup\\)"))
                           + Count(code, QStringLiteral("\\b(InstallProgram|RunWorkstation)\\(setup\\b"));
        EXPECT_GE(starts, 1);
        EXPECT_EQ(starts, held == 1 ? fromIt : direct);
        EXPECT_EQ(Count(code, QStringLiteral("\\bTProgramSetup\\b")), held);
        EXPECT_EQ(Count(code, QStringLiteral("\\bsetup\\s*\\.")), 0) << "the main changes the set-up";
        for (const char* beside : {"Hook", "Hooks\\(\\)", "Register[A-Z]\\w*\\(",
                                   "Set(GridOwnMarking|GridCellTips|"
                                   "SkinsEnabled|ScaleEnabled|CustomerModes|ProductName)\\(",
                                   "ApplyProgramSwitches\\("})
            EXPECT_EQ(Count(code, QString::fromLatin1(beside)), 0) << beside;
    }
}

// The test executables of plays, as tests/CMakeLists.txt builds them: each
// names the object of one program's main (PROGRAM), and every such object is
// made of one program's main alone (tests/support/main/<program>main.cpp),
// so that no play's process hosts two programs, or one set up by a fixture
// instead of its main.
TEST(ProgramMains, every_executable_of_plays_runs_one_program_as_its_main_installs_it)
{
    QFile file(QDir(TestSourceDir()).filePath(QStringLiteral("tests/CMakeLists.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString cmake = QString::fromUtf8(file.readAll());
    cmake.remove(QRegularExpression(QStringLiteral("#[^\n]*")));
    const QSet<QString> mains = {QStringLiteral("wagebookmain.cpp"), QStringLiteral("davoruzmain.cpp"),
                                 QStringLiteral("gatehousemain.cpp")};
    QSet<QString> programs;
    QSet<QString> sources;
    const QRegularExpression program(QStringLiteral("\\blw_test_program\\((\\w+)\\s+([^\\s)]+)"));
    for (auto it = program.globalMatch(cmake); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_TRUE(mains.contains(m.captured(2)))
            << m.captured(1).toStdString() << " is made of " << m.captured(2).toStdString() << ", no program's main";
        programs.insert(m.captured(1));
        sources.insert(m.captured(2));
    }
    EXPECT_EQ(sources, mains);
    EXPECT_EQ(programs.size(), mains.size());
    const QRegularExpression executable(QStringLiteral("\\blw_add_test_executable\\((\\w+)([^)]*)\\)"));
    const QRegularExpression named(QStringLiteral("\\bPROGRAM\\s+(\\w+)"));
    QStringList plays;
    for (auto it = executable.globalMatch(cmake); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(2).contains(QStringLiteral("/e2e/")))
            continue;
        plays << m.captured(1);
        const QRegularExpressionMatch of = named.match(m.captured(2));
        EXPECT_TRUE(of.hasMatch() && programs.contains(of.captured(1)))
            << m.captured(1).toStdString() << " runs no program's main";
    }
    // The plays of the three programs and the tax year's.
    EXPECT_GE(plays.size(), 4) << plays.join(u',').toStdString();
}

// The functions whose bodies set a program up: the framework's install,
// each program's function that its main hands to RunProgram with the
// program functions it stands on, and what each program's workstation
// registers as it is made and as it makes its sections.
struct TSetUpBody {
    const char* file;
    const char* signature;
};
constexpr TSetUpBody kSetUps[] = {
    {"libmain/start/programstart.cpp", "void InstallProgram(const TProgramSetup& setup)"},
    {"libmain/start/programstart.cpp", "void ApplyProgramSwitches(const TProgramSetup& setup)"},
    {"payroll/exchange/gui/wholewagebook.cpp", "TProgramSetup WholeWagebookProgram()"},
    {"payroll/work/gui/wagebookprogram.cpp", "TProgramSetup WagebookProgram()"},
    {"davoruz/certs/gui/wholedavoruz.cpp", "TProgramSetup WholeDavoruzProgram()"},
    {"davoruz/core/gui/davoruzprogram.cpp", "TProgramSetup DavoruzProgram()"},
    {"admin/gui/wholegatehouse.cpp", "TProgramSetup WholeGatehouseProgram()"},
    {"payroll/work/wgbkarm.cpp", "TWgbkArm::TWgbkArm(const QStringList& arguments)"},
    {"payroll/work/wgbkarm.cpp", "void TWgbkArm::CreateSections()"},
    {"davoruz/core/incarm.cpp", "TIncArm::TIncArm(const QStringList& arguments)"},
    {"davoruz/core/incarm.cpp", "void TIncArm::CreateSections()"},
    {"admin/admarm.cpp", "void TAdmArm::CreateSections()"},
};

// The folders of tests that run a program as its main installs it: those
// whose executable installs the program before its first test
// (tests/support/main/programofmain.h).
// clang-format off
constexpr const char* kAsMainFolders[] = {
    "tests/davoruz/gui",
    "tests/e2e/taxyear",
    "tests/e2e/davoruz",
    "tests/davoruz/cards/gui",
    "tests/davoruz/certs/gui",
    "tests/davoruz/core/gui",
    "tests/davoruz/records/gui",
    "tests/davoruz/reports/gui",
    "tests/admin/gui",
    "tests/payroll/absence/gui",
    "tests/payroll/accounting/gui",
    "tests/payroll/accounting/reports/gui",
    "tests/payroll/calc/gui",
    "tests/payroll/defs/gui",
    "tests/payroll/exchange/gui",
    "tests/payroll/refs/gui",
    "tests/payroll/reports/gui",
    "tests/payroll/sheets/gui",
    "tests/payroll/sheets/registryfiles/gui",
    "tests/payroll/work/gui",
    "tests/e2e/wagebook",
    "tests/e2e/gatehouse",
};
// clang-format on

// The body of the function, from its signature to its closing brace.
QString Body(const QString& code, const QString& signature)
{
    const qsizetype start = code.indexOf(signature);
    EXPECT_GE(start, 0) << signature.toStdString();
    if (start < 0)
        return {};
    const qsizetype open = code.indexOf(u'{', start);
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        if (code.at(i) == u'{')
            ++depth;
        else if (code.at(i) == u'}' && --depth == 0)
            return code.mid(open, i - open + 1);
    }
    ADD_FAILURE() << "no end of " << signature.toStdString();
    return {};
}

// Every install, registration or switch the set-ups call, and the set-up
// functions themselves: a test that calls one installs a part of a program
// by hand.
QSet<QString> SetUpCalls()
{
    QSet<QString> names = {QStringLiteral("InstallProgram"), QStringLiteral("ApplyProgramSwitches")};
    const QRegularExpression call(QStringLiteral("\\b((?:Install|Register|Attach|Set)[A-Z]\\w*)\\s*\\("));
    for (const TSetUpBody& s : kSetUps) {
        names.insert(QString::fromLatin1(s.signature).section(u'(', 0, 0).section(u' ', -1));
        const QString body = Body(Code(QString::fromLatin1(s.file)), QString::fromLatin1(s.signature));
        for (auto it = call.globalMatch(body); it.hasNext();)
            names.insert(it.next().captured(1));
    }
    return names;
}

// The headers that install the program as its main does (InstallAsMain and
// the executables' environment), and those that read what main installed
// and put it back after a test that left it otherwise: a test reaching
// them installs main's own set-up, which they check, and nothing by hand.
constexpr const char* kInstallSeams[] = {
    "tests/support/programinstall.h",      "tests/support/main/programofmain.h", "tests/support/programseams.h",
    "tests/support/frameworkseams.h",      "tests/support/main/wagebookseams.h", "tests/support/main/davoruzseams.h",
    "tests/support/main/gatehouseseams.h",
};

// Whether the file or folder lies in one of the folders run as main.
bool InAsMainFolder(const QString& path)
{
    for (const char* listed : kAsMainFolders) {
        const QString root = QString::fromLatin1(listed);
        if (path == root || path.startsWith(root + u'/'))
            return true;
    }
    return false;
}

// A file the walk reads, and the files of the folders run as main that
// reach it (itself, for a file inside them), the first to reach it first.
struct TWalkedFile {
    QString path;
    QStringList origins;
};

// Every file of the folders run as main, and every test header they
// include from elsewhere, however deep: a fixture shared with other tests
// sets up the process of a test run as main as much as one written beside
// it. Each file is given with every file of those folders that reaches it.
QList<TWalkedFile> FilesRunAsMain()
{
    const QDir root(TestSourceDir());
    QList<TWalkedFile> files;
    QHash<QString, qsizetype> seen;
    for (const char* folder : kAsMainFolders) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = root.relativeFilePath(it.next());
            if (!seen.contains(path)) {
                seen.insert(path, files.size());
                files.append({path, {path}});
            }
        }
    }
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"(tests/[^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    // Each file's includes are read once; a file newly reached from an
    // origin hands that origin on to what it includes.
    QHash<QString, QStringList> includesOf;
    QList<std::pair<QString, QString>> pending;
    for (const TWalkedFile& file : files)
        pending.append({file.path, file.path});
    while (!pending.isEmpty()) {
        const auto [path, origin] = pending.takeFirst();
        if (!includesOf.contains(path)) {
            QStringList& headers = includesOf[path];
            for (auto it = include.globalMatch(Code(path)); it.hasNext();)
                headers.append(it.next().captured(1));
        }
        for (const QString& header : includesOf.value(path)) {
            if (!seen.contains(header)) {
                seen.insert(header, -1);
                if (!QFile::exists(root.filePath(header))) {
                    ADD_FAILURE() << path.toStdString() << " includes " << header.toStdString()
                                  << ", which the walk does not find";
                    continue;
                }
                seen[header] = files.size();
                files.append({header, {}});
            }
            const qsizetype index = seen.value(header);
            if (index < 0 || files.at(index).origins.contains(origin))
                continue;
            files[index].origins.append(origin);
            pending.append({header, origin});
        }
    }
    return files;
}

// A test of a program's windows runs the program as the user does: nothing
// of it installed by hand beside or instead of what its main installs, and
// nothing of that taken back (a registration undone, a switch set), neither
// in the test's own files nor in a header they include.
TEST(ProgramMains, no_test_run_as_main_installs_or_undoes_a_part_of_its_program_by_hand)
{
    const QSet<QString> names = SetUpCalls();
    // The walk reads the set-ups it is meant to read.
    for (const char* known :
         {"RegisterCommonBooks", "InstallRefWindows", "InstallLoginServices", "SetGridOwnMarking",
          "RegisterCardCommands", "RegisterAdmRefWindows", "RegisterSheetCommands", "DavoruzProgram",
          "WholeGatehouseProgram", "RegisterSimpleBooks", "RegisterIncSection", "RegisterMesSection"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(known))) << known;
    QSet<QString> seams;
    for (const char* seam : kInstallSeams) {
        EXPECT_TRUE(QFile::exists(QDir(TestSourceDir()).filePath(QString::fromLatin1(seam)))) << seam;
        seams.insert(QString::fromLatin1(seam));
    }
    const QRegularExpression call(QStringLiteral("\\b(\\w+)\\s*\\(|\\b(Unregister\\w+)\\b"));
    // A header shared with tests whose process installs no program installs
    // or registers nothing at all: whatever it would, it would do by hand in
    // a process that runs a program as its main installs it.
    const QRegularExpression sharedSetUp(QStringLiteral("^(Install|Register|Attach)[A-Z]"));
    int inside = 0;
    int included = 0;
    for (const auto& [path, origins] : FilesRunAsMain()) {
        const QString& origin = origins.first();
        if (seams.contains(path))
            continue;
        const bool own = InAsMainFolder(path);
        ++(own ? inside : included);
        const QString code = Code(path);
        for (auto it = call.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
            EXPECT_FALSE(names.contains(name) || name.startsWith(QStringLiteral("Unregister"))
                         || (!own && sharedSetUp.match(name).hasMatch()))
                << path.toStdString() << ": " << name.toStdString()
                << (own ? std::string() : ", reached from " + origin.toStdString());
        }
    }
    EXPECT_GT(inside, 0);
    // The walk follows the includes out of the folders.
    EXPECT_GT(included, 0);
}

// Each program's workstation, by the folders of the tests that run it: the
// tax year's play runs Wagebook, its income clerk a Davoruz of his own.
struct TProgramArm {
    const char* folder;
    const char* arm;
};
constexpr TProgramArm kProgramArms[] = {
    {"tests/payroll", "TWgbkArm"},      {"tests/e2e/wagebook", "TWgbkArm"}, {"tests/e2e/taxyear", "TWgbkArm"},
    {"tests/davoruz", "TIncArm"},       {"tests/e2e/davoruz", "TIncArm"},   {"tests/admin", "TAdmArm"},
    {"tests/e2e/gatehouse", "TAdmArm"},
};

// The workstations the program of the file run as main has.
QSet<QString> ArmsOfProgramOf(const QString& path)
{
    QSet<QString> arms;
    for (const TProgramArm& p : kProgramArms) {
        const QString folder = QString::fromLatin1(p.folder);
        if (path.startsWith(folder + u'/'))
            arms.insert(QString::fromLatin1(p.arm));
    }
    return arms;
}

// Every workstation class of the sources, the tests' own among them: the
// framework's and each class derived from one, however deep, and each name
// given to one (using, typedef), each with the class it names.
QHash<QString, QString> WorkstationClasses()
{
    const QDir root(TestSourceDir());
    const QRegularExpression declared(QStringLiteral("\\b(?:class|struct)\\s+(\\w+)(?:\\s+final)?\\s*:([^{;]*)\\{"));
    const QRegularExpression named(QStringLiteral("\\busing\\s+(\\w+)\\s*=\\s*(\\w+)\\s*;|"
                                                  "\\btypedef\\s+(\\w+)\\s+(\\w+)\\s*;"));
    const QRegularExpression word(QStringLiteral("\\b\\w+\\b"));
    QList<std::pair<QString, QStringList>> derived;
    QList<std::pair<QString, QString>> aliases;
    for (const char* folder : {"platform", "libmain", "payroll", "davoruz", "admin", "tests"}) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString code = Code(root.relativeFilePath(it.next()));
            if (!code.contains(QStringLiteral("Arm")))
                continue;
            for (auto m = declared.globalMatch(code); m.hasNext();) {
                const QRegularExpressionMatch d = m.next();
                QStringList bases;
                for (auto w = word.globalMatch(d.captured(2)); w.hasNext();)
                    bases << w.next().captured(0);
                derived.append({d.captured(1), bases});
            }
            for (auto m = named.globalMatch(code); m.hasNext();) {
                const QRegularExpressionMatch n = m.next();
                if (n.captured(1).isEmpty())
                    aliases.append({n.captured(4), n.captured(3)});
                else
                    aliases.append({n.captured(1), n.captured(2)});
            }
        }
    }
    QHash<QString, QString> classes{{QStringLiteral("TVirtualArm"), QStringLiteral("TVirtualArm")}};
    for (qsizetype before = -1; before != classes.size();) {
        before = classes.size();
        for (const auto& [name, bases] : derived)
            for (const QString& base : bases)
                if (classes.contains(base) && !classes.contains(name))
                    classes.insert(name, name);
        for (const auto& [alias, target] : aliases)
            if (classes.contains(target) && !classes.contains(alias))
                classes.insert(alias, classes.value(target));
    }
    return classes;
}

// What makes a workstation of the class or holds one: an object or member
// of it, a temporary, one made by new or held through a template
// (make_unique, unique_ptr, optional), or a class derived from it.
QRegularExpression MakesWorkstation(const QString& arm)
{
    return QRegularExpression(
        QStringLiteral("\\b%1\\s*[({]|\\b%1\\s+[A-Za-z_]\\w*\\s*[;{(=,)\\[]|<\\s*%1\\s*>|\\bnew\\s+%1\\b|"
                       "\\b(?:public|protected|private)\\s+(?:virtual\\s+)?%1\\b")
            .arg(arm));
}

// A test run as main works on its program's own workstation, made as the
// program makes it: a test, or a header it reaches, that makes a bare or
// another program's workstation tests windows over a start the user never
// has (other sections, books and checks of the start).
TEST(ProgramMains, no_test_run_as_main_makes_a_workstation_other_than_its_programs)
{
    const QHash<QString, QString> classes = WorkstationClasses();
    // The walk knows the framework's workstations and each program's.
    for (const char* known : {"TVirtualArm", "TCustomArm", "TWgbkArm", "TIncArm", "TAdmArm"})
        EXPECT_TRUE(classes.contains(QString::fromLatin1(known))) << known;
    for (const char* folder : kAsMainFolders)
        EXPECT_FALSE(ArmsOfProgramOf(QString::fromLatin1(folder) + u'/').isEmpty())
            << folder << " has no program's workstation";
    QList<std::pair<QString, QRegularExpression>> makes;
    for (auto it = classes.constBegin(); it != classes.constEnd(); ++it)
        makes.append({it.key(), MakesWorkstation(it.key())});
    int read = 0;
    for (const auto& [path, origins] : FilesRunAsMain()) {
        // A header reached from several programs' tests may make only the
        // workstation each of them has.
        QSet<QString> allowed = ArmsOfProgramOf(origins.first());
        for (const QString& origin : origins)
            allowed &= ArmsOfProgramOf(origin);
        const QString code = Code(path);
        ++read;
        for (const auto& [name, pattern] : makes) {
            if (allowed.contains(classes.value(name)) || !code.contains(name))
                continue;
            QStringList arms(allowed.constBegin(), allowed.constEnd());
            arms.sort();
            const QString shown = arms.join(QStringLiteral(" or "));
            std::string reached;
            if (!InAsMainFolder(path)) {
                reached = ", reached from " + origins.first().toStdString();
                if (origins.size() > 1)
                    reached += " and " + std::to_string(origins.size() - 1) + " more";
            }
            EXPECT_FALSE(pattern.match(code).hasMatch())
                << path.toStdString() << ": makes a " << name.toStdString()
                << (shown.isEmpty() ? std::string("; the programs whose tests reach it share no workstation")
                                    : "; the program's workstation is " + shown.toStdString())
                << reached;
        }
    }
    EXPECT_GT(read, 0);
}

// Every folder of a program's window tests (a gui folder below a program's
// tests) and every folder of plays holding tests is one of those run as
// main: a new folder cannot slip back to a set-up of its own unseen.
TEST(ProgramMains, every_folder_of_a_programs_windows_or_plays_runs_it_as_its_main_installs_it)
{
    const QDir root(TestSourceDir());
    int seen = 0;
    for (const char* program : {"tests/payroll", "tests/davoruz", "tests/admin", "tests/e2e"}) {
        QDirIterator dirs(root.filePath(QString::fromLatin1(program)), QDir::Dirs | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        QStringList folders = {root.filePath(QString::fromLatin1(program))};
        while (dirs.hasNext())
            folders << dirs.next();
        for (const QString& path : folders) {
            const QString folder = root.relativeFilePath(path);
            const bool windows = folder.split(u'/').contains(QStringLiteral("gui"));
            const bool plays = folder.startsWith(QStringLiteral("tests/e2e"))
                               && !QDir(path).entryList({QStringLiteral("*_test.cpp")}, QDir::Files).isEmpty();
            if (!windows && !plays)
                continue;
            ++seen;
            EXPECT_TRUE(InAsMainFolder(folder)) << folder.toStdString();
        }
    }
    EXPECT_GT(seen, 0);
}

} // namespace
