#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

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

} // namespace
