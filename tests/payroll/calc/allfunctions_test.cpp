/*
 * Runs the whole table of built-in functions through real formulas, so that an entry without a
 * working handler shows up by name. Call builds the source text of one call from an entry's
 * argument codes. The first test wraps the handlers to record which ones run and calculates one
 * formula holding all the calls; the second evaluates pairs of calls that differ in one argument.
 * The table outlives a test, so the original handlers are kept in saved and put back in TearDown.
 */
#include "payroll/core/zpdeffunctions.h"
#include "tests/payroll/calc/calcprobefixture.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

// A formula that calls every built-in function of the table once, with
// arguments of the kinds its argument codes ask, on an employee with a
// task, a history, a characteristic and a grade table.
class AllFunctionsTest : public CalcProbeFixture {
protected:
    void SetUp() override
    {
        CalcProbeFixture::SetUp();
        // These rows back the names that Call writes: 160 is the code given to ДобЗдн functions,
        // Разряд the characteristic and ШКАЛА the grade table. Renaming one here means changing it
        // there too.
        admin.ExecBatch(
            QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name) VALUES(160,1,'Виртуальный');"
                           "INSERT INTO ZpDefPrz(ID,Shifr,Name,Spr,Fmt) VALUES(2,'Разряд','',3,3);"
                           "INSERT INTO ZPHTab(ID,Shifr,Name,InpDate) VALUES(1,'ШКАЛА','Шкала','2024-01-01');"
                           "INSERT INTO ZPLTab(HdrCode,MinSum,MaxSum,Prc,FixSum) VALUES(1,0,1000,10,0);"));
        AddEmployee(7);
        AddClosedResult(7, 100, D(2024, 2, 1), D(2024, 2, 1), 1000);
        AddTask({.emp = 7, .code = 100, .pSum = 100});
    }
    void TearDown() override
    {
        // The wrappers hold a reference to a set local to the test body, which is gone by now, so
        // none may stay in the table. A test that saved nothing passes through with no change.
        for (size_t i = 0; i < saved.size(); ++i)
            DefFunctions().Items(int(i)).OnCall = saved[i];
        CalcProbeFixture::TearDown();
    }
    // The call of the function with arguments of its kinds.
    // With a position, the argument there is the text given instead.
    static QString Call(const TZpDefFunction& f, int position = -1, const QString& text = QString())
    {
        // The size of args doubles as the index of the argument being written, so every turn of
        // the loop must append exactly one text.
        QStringList args;
        for (QChar type : f.ArgTypes) {
            if (int(args.size()) == position) {
                args << text;
                continue;
            }
            // Its numbers are chosen by position, which gives СозДату(1, 3, 2024). The array has
            // three entries, so the function must keep to three arguments.
            if (f.ShortName == QStringLiteral("СозДату")) {
                args << QString::number(std::array{1, 3, 2024}[size_t(args.size())]);
                continue;
            }
            switch (type.toLatin1()) {
            case ZpArg::String:
                args << QStringLiteral("'Разряд'");
                break;
            case ZpArg::Number:
                args << (args.isEmpty() && f.ShortName.startsWith(QStringLiteral("ДобЗдн")) ? QStringLiteral("160")
                                                                                            : QStringLiteral("1"));
                break;
            case ZpArg::Date:
                args << QStringLiteral("Дата");
                break;
            case ZpArg::GradeTable:
                args << QStringLiteral("ШКАЛА");
                break;
            default:
                // Any other argument code gets a bracketed list with the single code 200.
                args << QStringLiteral("[200]");
            }
        }
        // A function without arguments is written as its bare name, with no parentheses.
        return args.isEmpty() ? f.ShortName : f.ShortName + u'(' + args.join(QStringLiteral(", ")) + u')';
    }
    std::vector<TZpFunctionHandler> saved;
};

} // namespace

TEST_F(AllFunctionsTest, every_function_of_the_table_has_a_handler_that_answers_a_valid_call)
{
    TZpDefFunctions& table = DefFunctions();
    EXPECT_EQ(table.Count(), 128);
    std::set<QString> called;
    QStringList body;
    for (int i = 0; i < table.Count(); ++i) {
        TZpDefFunction& f = table.Items(i);
        // Saved before the handler check, so that index i here stays index i of the table even for
        // an entry that is skipped.
        saved.push_back(f.OnCall);
        EXPECT_TRUE(bool(f.OnCall)) << f.ShortName.toStdString() << " has no handler";
        if (!f.OnCall)
            continue;
        // The capture copies the old handler before the assignment replaces it, so the wrapper
        // calls the original and not itself.
        f.OnCall = [handler = f.OnCall, name = f.ShortName, &called](const TZpCallArgs& args, double& result) {
            called.insert(name);
            return handler(args, result);
        };
        body << QStringLiteral("РЕЗ = ") + Call(f) + u';';
    }
    // The closing РЕЗ = 1 overwrites whatever the calls returned, so the result expected below
    // does not depend on their values.
    Formula(500, QStringLiteral("НАЧАЛО ") + body.join(u' ') + QStringLiteral(" РЕЗ = 1; КОНЕЦ"));
    calc->CalcEmployees({7}, 1);
    // The set holds names, so two entries sharing a name would also fail here. A name is recorded
    // before its handler runs, which is why failures are looked for separately in the listing.
    EXPECT_EQ(int(called.size()), table.Count()) << Listing().toStdString();
    EXPECT_FALSE(Listing().contains(QStringLiteral("Ошибка в формуле"))) << Listing().toStdString();
    EXPECT_FALSE(Listing().contains(QStringLiteral("Ошибка при вызове системной функции"))) << Listing().toStdString();
    EXPECT_TRUE(Results(7).contains(QStringLiteral("500=1.00"))) << Listing().toStdString();
}

TEST_F(AllFunctionsTest, every_whole_number_argument_of_every_function_reads_a_half_as_its_even_neighbour)
{
    // Each integer argument of each function in turn is given a fraction,
    // then the whole number it must be read as: the two calls agree.
    const std::pair<QString, QString> halves[] = {
        {"0.5", "0"}, {"1.5", "2"}, {"2.5", "2"}, {"3.5", "4"}, {"-2.5", "-2"}};
    TZpDefFunctions& table = DefFunctions();
    for (int i = 0; i < table.Count(); ++i) {
        const TZpDefFunction& f = table.Items(i);
        QStringList differences;
        for (int p = 0; p < f.ArgTypes.size(); ++p) {
            if (f.ArgTypes[p] != QChar(ZpArg::Number))
                continue;
            // The larger of a - b and b - a is the size of the difference, so terms cannot cancel
            // in the sum: results 3 and 5 add 2, never -2. The pair 1.5 and 2 catches truncation,
            // 2.5 and 2 catches rounding halves up.
            for (const auto& [half, whole] : halves)
                differences << QStringLiteral("Макс(%1 - %2, %2 - %1)").arg(Call(f, p, half), Call(f, p, whole));
        }
        if (differences.isEmpty())
            continue;
        SCOPED_TRACE(f.ShortName.toStdString());
        EXPECT_EQ(Evaluate(differences.join(QStringLiteral(" + "))), 0) << Listing().toStdString();
    }
}
