#include "payroll/core/zpdeffunctions.h"
#include "tests/payroll/calc/calcprobefixture.h"

#include <gtest/gtest.h>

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
        for (int i = 0; i < DefFunctions().Count(); ++i)
            DefFunctions().Items(i).OnCall = saved[size_t(i)];
        CalcProbeFixture::TearDown();
    }
    // The call of the function with arguments of its kinds.
    static QString Call(const TZpDefFunction& f)
    {
        if (f.ShortName == QStringLiteral("СозДату"))
            return QStringLiteral("СозДату(1, 3, 2024)");
        QStringList args;
        for (QChar type : f.ArgTypes) {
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
                args << QStringLiteral("[200]");
            }
        }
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
        saved.push_back(f.OnCall);
        EXPECT_TRUE(bool(f.OnCall)) << f.ShortName.toStdString() << " has no handler";
        if (!f.OnCall)
            continue;
        f.OnCall = [handler = f.OnCall, name = f.ShortName, &called](const TZpCallArgs& args, double& result) {
            called.insert(name);
            return handler(args, result);
        };
        body << QStringLiteral("РЕЗ = ") + Call(f) + u';';
    }
    Formula(500, QStringLiteral("НАЧАЛО ") + body.join(u' ') + QStringLiteral(" РЕЗ = 1; КОНЕЦ"));
    calc->CalcEmployees({7}, 1);
    EXPECT_EQ(int(called.size()), table.Count()) << Listing().toStdString();
    EXPECT_FALSE(Listing().contains(QStringLiteral("Ошибка в формуле"))) << Listing().toStdString();
    EXPECT_FALSE(Listing().contains(QStringLiteral("Ошибка при вызове системной функции"))) << Listing().toStdString();
    EXPECT_TRUE(Results(7).contains(QStringLiteral("500=1.00"))) << Listing().toStdString();
}
