#include "payroll/absence/absenceregister.h"

#include "tests/payroll/absence/absencedata.h"
#include "tests/support/literals.h"

#include <gtest/gtest.h>

class AbsenceRegisterTest : public AbsenceDataTest {
protected:
    TAbsenceRegisterQuery Sick(int mode = 0)
    {
        TAbsenceRegisterQuery q;
        q.SickLeave = true;
        q.Mode = mode;
        q.Codes = QStringLiteral("400,401");
        q.From = D(2024, 2, 1);
        q.To = D(2024, 3, 1);
        q.BolDaysCode = 450;
        q.OrderBy = QStringLiteral("Emp.TabNum,Zdn.NuCode,Zdn.KeyZdn");
        return q;
    }
    // The rows as "column|column|..." lines, in the register's order.
    QStringList Rows(const TAbsenceRegisterQuery& q, const QString& columns)
    {
        const PgResult result = db_.Connection().Exec(
            QStringLiteral("SELECT concat_ws('|', %1) FROM (%2) R").arg(columns, AbsenceRegisterSql(q)));
        QStringList rows;
        for (int i = 0; i < result.RowCount(); ++i)
            rows << result.TextAt(i, 0);
        return rows;
    }
};

// One row per document of the codes and months: its accrued sum, the earliest
// month of its results, the paid days of the days code, its sheet; a document
// never calculated has no sum and no month.
TEST_F(AbsenceRegisterTest, lists_each_document_with_its_sum_earliest_month_days_and_sheet)
{
    const QString columns = QStringLiteral(
        "KeyZdn, TabNum, NuCode, ClcShifr, CMet, COALESCE(RepMY::text,'-'), pDays, Rez, COALESCE(VedNum,'-'),"
        " GrpZdn, Calced");
    EXPECT_EQ(Rows(Sick(), columns),
              (QStringList{"201|11|400|Основной|М1|2024-02-01|5|1500.5|7||", "202|41|401|Основной|М1|-|0|0|-|*|",
                           "203|51|400|Основной|М1|2024-02-01|0|300|-||*"}));
    // Without the days code every document's days are 0.
    TAbsenceRegisterQuery noDays = Sick();
    noDays.BolDaysCode = 0;
    EXPECT_EQ(Rows(noDays, QStringLiteral("KeyZdn, pDays")), (QStringList{"201|0", "202|0", "203|0"}));
    // The vacation register lists the task's own days.
    TAbsenceRegisterQuery vacation = Sick();
    vacation.SickLeave = false;
    vacation.Codes = QStringLiteral("500");
    EXPECT_EQ(Rows(vacation, QStringLiteral("KeyZdn, pDays, Rez, ZdPrz")), (QStringList{"204|10|2000|4"}));
}

// What narrows the register: codes, months, one employee, one document left
// out, the place of a user outside the head branch, the sheet field.
TEST_F(AbsenceRegisterTest, the_conditions_choose_the_documents)
{
    struct Case {
        const char* what;
        std::function<void(TAbsenceRegisterQuery&)> change;
        QStringList keys;
    };
    const Case cases[] = {
        {"no settings: the list -1 gives no row", [](TAbsenceRegisterQuery& q) { q.Codes.clear(); }, {}},
        {"March only", [](TAbsenceRegisterQuery& q) { q.From = D(2024, 3, 1); }, {"201", "202"}},
        {"January to March", [](TAbsenceRegisterQuery& q) { q.From = D(2024, 1, 1); }, {"201", "205", "202", "203"}},
        {"one employee",
         [](TAbsenceRegisterQuery& q) {
             q.MasterEmp = 1;
             q.From = D(2024, 1, 1);
         },
         {"201", "205"}},
        {"one employee without a document",
         [](TAbsenceRegisterQuery& q) {
             q.MasterEmp = 1;
             q.From = D(2024, 1, 1);
             q.ExcludeKey = 201;
         },
         {"205"}},
        {"the code field chooses",
         [](TAbsenceRegisterQuery& q) {
             q.CodeFilterOn = true;
             q.FilterWhere = QStringLiteral("Zdn.NuCode IN (401)");
         },
         {"202"}},
        {"another place", [](TAbsenceRegisterQuery& q) { q.OwnPlace = 2; }, {}},
        {"the sheet field keeps the documents of sheet 11",
         [](TAbsenceRegisterQuery& q) { q.SheetWhere = QStringLiteral("VedCode IN (11)"); },
         {"201"}},
        {"a filter text with quotes is a value",
         [](TAbsenceRegisterQuery& q) { q.FilterWhere = QStringLiteral("Emp.Fio <> 'О''Брайен \\ ; -- Ё'"); },
         {"201", "202", "203"}},
    };
    for (const Case& c : cases) {
        TAbsenceRegisterQuery q = Sick();
        c.change(q);
        EXPECT_EQ(Rows(q, QStringLiteral("KeyZdn")), c.keys) << c.what;
    }
}

// The printed register ends with the total, the heading "В том числе:" and
// one total per code, counting the documents only.
TEST_F(AbsenceRegisterTest, mode_2_adds_the_total_the_breakdown_and_the_code_totals)
{
    EXPECT_EQ(Rows(Sick(2), QStringLiteral("NN, TabNum, COALESCE(FIO,'-'), COALESCE(NuCode::text,'-'), pDays, Rez")),
              (QStringList{"0|11|Иванов Иван Иванович|400|5|1500.5", "0|41|Кузнецова Мария Ильинична|401|0|0",
                           "0|51|Орлов Пётр Андреевич|400|0|300", "1|Итого:|-|-|5|1800.5", "2|В том числе:|-|-",
                           "3|400|Больничный|-|5|1800.5", "3|401|Больничный ФСС|-|0|0"}));
}

// A document paid by two sheets of its month is listed once (marked with one
// of them) in the register and once per sheet in the register of sheets.
TEST_F(AbsenceRegisterTest, a_document_paid_by_two_sheets_shows_once_and_twice_by_sheet)
{
    TAbsenceRegisterQuery plain = Sick();
    plain.MasterEmp = 1;
    EXPECT_EQ(Rows(plain, QStringLiteral("KeyZdn, VedNum")), (QStringList{"201|7"}));
    TAbsenceRegisterQuery bySheet = plain;
    bySheet.BySheet = true;
    bySheet.SheetKeys = QStringLiteral("11,12");
    EXPECT_EQ(Rows(bySheet, QStringLiteral("KeyZdn, VedNum, VedDate, Rez")),
              (QStringList{"201|7|2024-03-25|1500.5", "201|8а|2024-03-28|1500.5"}));
    bySheet.SheetKeys = QStringLiteral("12");
    EXPECT_EQ(Rows(bySheet, QStringLiteral("KeyZdn, VedNum")), (QStringList{"201|8а"}));
}

// The calculation links of the document's calculation: the child
// calculation's virtual tasks are told by ParentCalc.
TEST_F(AbsenceRegisterTest, marks_the_links_of_the_documents_calculation)
{
    Exec(QStringLiteral("UPDATE ZpZdn SET ClcID=3, ZdPrz=8 WHERE KeyZdn=202"));
    EXPECT_EQ(Rows(Sick(), QStringLiteral("KeyZdn, COALESCE(ChildClc,0), COALESCE(ParentCalc,0), ZdPrz")),
              (QStringList{"201|3|0|0", "202|0|1|8", "203|3|0|0"}));
}
