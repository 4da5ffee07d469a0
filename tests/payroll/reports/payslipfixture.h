#pragma once

#include "libmain/db/lwquery.h"
#include "payroll/reports/payslipdata.h"
#include "tests/payroll/paydatabase.h"

#include <QStringList>

// Two employees of place 1 with results of March 2024, and a third without
// any; the pay slip settings name the three total codes.
//
// Codes (all printed on the pay slip unless said): 101 "Оклад", 102
// "Премия", 150 "Больничный" (sick leave), 201 "НДФЛ" (deduction), 301
// "Перечисление в банк" (transfer), 900/901/902 the totals accrued,
// deducted and to pay; 500 "Норма часов" is a reference code (not printed
// as a result) shown in the hours column; 501 "Часы премии" gives the
// hours of 102.
//
// Employee 1 "Иванов Иван Иванович" (001, subdivision "A-12", calendar
// "ПЯТИД", 2 dependants, calculation 1): 101 1000 and 500 from task 1
// (21 days), 102 300 for February, 102 +200 and −200 for January (a zero
// sum), 150 400 for February and 600 for March, 201 260, 301 1000, 900 2800,
// 901 1260, 902 1540, 500 168, 501 16. Paid by sheet "15" with payment
// order "77" of 05.04.2024.
//
// Employee 2 "Петрова Анна Сергеевна" (002, no calendar found): 101 800 in
// calculation 1 and 200 in calculation 2, 900 800 in calculation 1; no
// to-pay result.
//
// Employee 3 "Сидоров Петр" (003): no results.
class PaySlipDataTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO subdivision(keysbd, shifr, name, path) VALUES (11, 'A-12', 'Бухгалтерия', '\\');"
            "INSERT INTO ZpHClnd(ID, Shifr, Name, Mask) VALUES (7, 'ПЯТИД', 'Пятидневка',"
            " '8:00;8:00;8:00;8:00;8:00;0;0');"
            "INSERT INTO ZpNu(Code, NuType, Name, Prz) VALUES"
            " (101, 1, 'Оклад', 256), (102, 1, 'Премия', 256), (150, 1, 'Больничный', 256),"
            " (201, 2, 'НДФЛ', 256), (301, 3, 'Перечисление в банк', 256),"
            " (900, 1, 'Итого начислено', 256), (901, 2, 'Итого удержано', 256), (902, 5, 'К выдаче', 256),"
            " (500, 5, 'Норма часов', 0), (501, 5, 'Часы премии', 0);"
            "INSERT INTO ZpBolSet(NuCode) VALUES (150);"
            "INSERT INTO zpRlSets(Kind, NuCode, hCode) VALUES (1, 0, 900), (1, 1, 901), (1, 4, 902), (2, 102, 501);"
            "INSERT INTO zpRlSets(Kind, NuCode, hCode, IsMax) VALUES (3, 2, 500, 0);"
            "INSERT INTO ZpEmp(KeyEmp, TabNum, Fio, Place, Podr, Clndr, Account) VALUES"
            " (1, '001', 'Иванов Иван Иванович', 1, 11, 7, '40817810'),"
            " (2, '002', 'Петрова Анна Сергеевна', 1, 11, 99, NULL),"
            " (3, '003', 'Сидоров Петр', 1, 11, 7, NULL),"
            " (4, '004', 'Другое Место', 2, 11, 7, NULL);"
            "INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, pDays) VALUES"
            " (1, 1, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 21);"
            "INSERT INTO ZpRez(EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez, ZdCode) VALUES"
            " (1, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 1000, 1),"
            " (1, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 500, 1),"
            " (1, 102, DATE '2024-03-01', DATE '2024-02-01', 1, 300, 0),"
            " (1, 102, DATE '2024-03-01', DATE '2024-01-01', 1, 200, 0),"
            " (1, 102, DATE '2024-03-01', DATE '2024-01-01', 1, -200, 0),"
            " (1, 150, DATE '2024-03-01', DATE '2024-02-01', 1, 400, 0),"
            " (1, 150, DATE '2024-03-01', DATE '2024-03-01', 1, 600, 0),"
            " (1, 201, DATE '2024-03-01', DATE '2024-03-01', 1, 260, 0),"
            " (1, 301, DATE '2024-03-01', DATE '2024-03-01', 1, 1000, 0),"
            " (1, 900, DATE '2024-03-01', DATE '2024-03-01', 1, 2800, 0),"
            " (1, 901, DATE '2024-03-01', DATE '2024-03-01', 1, 1260, 0),"
            " (1, 902, DATE '2024-03-01', DATE '2024-03-01', 1, 1540, 0),"
            " (1, 500, DATE '2024-03-01', DATE '2024-03-01', 1, 168, 0),"
            " (1, 501, DATE '2024-03-01', DATE '2024-03-01', 1, 16, 0),"
            " (1, 101, DATE '2024-02-01', DATE '2024-02-01', 1, 999, 0),"
            " (2, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 800, 0),"
            " (2, 101, DATE '2024-03-01', DATE '2024-03-01', 2, 200, 0),"
            " (2, 900, DATE '2024-03-01', DATE '2024-03-01', 1, 800, 0),"
            " (4, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 100, 0);"
            "INSERT INTO LSHPVed(VedKey, VedNum, VedPer, ClcID) VALUES (1, '15', DATE '2024-03-01', 1);"
            "INSERT INTO LSLPlp(VedCode, Plp, DatePlp) VALUES (1, '77', DATE '2024-04-05');"
            "INSERT INTO ZpClcEmp(EmpCode, CalcMY, ClcID, VedCode) VALUES (1, DATE '2024-03-01', 1, 1);"));
        options.Month = TDateTime::FromDate(2024, 3, 1);
        options.OnceCodes = QStringLiteral("150");
        options.GroupByCode = true;
        options.SplitByCalculation = false;
    }

    // The slip lines of an employee as "code|name|MM|hours|accrued|deducted|order".
    static QStringList Lines(TLwQuery& detail, int emp)
    {
        QStringList out;
        for (detail.First(); !detail.Eof(); detail.Next()) {
            if (detail.FieldByName(QStringLiteral("KeyEmp")).AsInteger() != emp)
                continue;
            const auto text = [&](const char* name) {
                const TLwField f = detail.FieldByName(QString::fromLatin1(name));
                if (f.IsNull())
                    return QString();
                if (QByteArray(name) == "RepMY")
                    return QStringLiteral("%1").arg(f.AsDateTime().ToQDate().month(), 2, 10, QLatin1Char('0'));
                if (QByteArray(name) == "NuCode" || QByteArray(name) == "NuName" || QByteArray(name) == "Ord")
                    return f.AsString();
                return QString::number(f.AsFloat(), 'f', 2);
            };
            out << QStringList{text("NuCode"), text("NuName"), text("RepMY"), text("Hour"),
                               text("nSum"),   text("uSum"),   text("Ord")}
                       .join(u'|');
        }
        return out;
    }

    // The session's own tables whose names begin with prefix.
    int SessionTables(const QString& prefix)
    {
        TLwQuery q;
        q.SetSqlText(QStringLiteral("SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace"
                                    " WHERE n.oid=pg_my_temp_schema() AND c.relkind='r' AND c.relname LIKE '")
                     + prefix.toLower() + QStringLiteral("%'"));
        q.Open();
        return q.Field(0).AsInteger();
    }

    TPaySlipOptions options;
};
