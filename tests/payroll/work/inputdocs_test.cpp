/*
 * Checks against a test database how an input document made from a template turns rows of cells
 * into tasks in ZpZdn and back again. The saving tests load document 60 with template 5, pad a row
 * to the document's columns, save it and read the tasks back as one text. The others put tasks,
 * transfers or template lines into the tables and look at what loading, deletion, the choice of
 * employees and the check of a template line make of them. Employees, open and closed calculations
 * come from the base fixture, so its set-up has to run before the rows added here.
 */
#include "payroll/work/inputdocs.h"

#include "libmain/db/lwquery.h"
#include "payroll/work/inputtempl.h"
#include "tests/payroll/work/taskdata.h"

namespace {

// Template 5 "Премия" of place 1 in March 2024 (the tasks of taskdata.h):
// column 1 the sum (parameter 2) of code 102 for the month before, column
// 2 the hand-given sum of code 101; its default calculation is 1
// "Основной". Document 60 by it holds nothing yet.
class InputDocsTest : public TaskDataTest {
protected:
    void SetUp() override
    {
        TaskDataTest::SetUp();
        // Template 5 and document 60 get explicit keys, which do not advance a PostgreSQL
        // sequence. Moving the sequence of ZpDocs to 100 makes the next generated ID 101, clear of
        // the fixed one.
        Exec(QStringLiteral("INSERT INTO ZpInpTempl (ID, Shifr, Name, ClcID) VALUES (5, 'П', 'Премия', 1);"
                            "INSERT INTO ZpITLst (HdrCode, Num, NuCode, ParIndex, Title, MDiff) VALUES"
                            " (5, 1, 102, 2, 'Премия', -1), (5, 2, 101, 7, 'Вручную', 0);"
                            "INSERT INTO ZpDocs (ID, Kind, RegNum, Place, ItemCode, CalcMY) VALUES"
                            " (60, 20, '1', 1, 5, DATE '2024-03-01');"
                            "SELECT setval(pg_get_serial_sequence('zpdocs', 'id'), 100);"));
    }
    // Place and month are set by hand to match the row of document 60. The argument counts only
    // when loading left ClcID at 0, as it does for a document without tasks; a calculation found
    // in the tasks wins over it.
    TInpDocument Load(int clc = 1)
    {
        TLwQuery query(QStringLiteral("PayDb"));
        TInpDocument doc;
        LoadInpDocument(query, 60, 5, doc);
        doc.Place = 1;
        doc.CalcMY = TDateTime::FromDate(2024, 3, 1);
        if (doc.ClcID == 0)
            doc.ClcID = clc;
        return doc;
    }
    // Values go by position, one per column of the document. Missing ones are padded with an
    // invalid QVariant, which stands for an empty cell: with two columns {100.0} becomes {100.0,
    // empty}.
    static TInpRow Row(const TInpDocument& doc, int employee, const QVariantList& values)
    {
        TInpRow row;
        row.EmpCode = employee;
        row.Values = values;
        while (row.Values.size() < doc.Columns.size())
            row.Values << QVariant();
        return row;
    }
    // The row is not const because saving fills its TaskKeys; a test can then change its values
    // and save it again. The 3 is the user who ends up in UsrCode of the tasks.
    bool Save(const TInpDocument& doc, TInpRow& row, QString& refusal)
    {
        TLwQuery query(QStringLiteral("PayDb"));
        return SaveInpRow(query, doc, row, 3, refusal);
    }
    // concat_ws skips a NULL argument together with its separator, so a caller asking for a column
    // that may be NULL has to wrap it, or the fields after it shift. Without tasks string_agg
    // yields NULL, which is expected here as an empty QString.
    QString Tasks(const QString& columns)
    {
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', %1), ';' ORDER BY NuCode, EmpCode)"
                                     " FROM ZpZdn WHERE OrdCode=60")
                          .arg(columns));
    }
};

} // namespace

TEST_F(InputDocsTest, a_zero_parameter_stays_empty_and_a_zero_hand_given_sum_is_written_with_its_mark)
{
    TInpDocument doc = Load();
    ASSERT_EQ(doc.Columns.size(), 2);
    // Both cells hold a zero and neither is empty. The first is a parameter, so pSum stays NULL
    // and Calced 0; the second is a hand-given sum, so cSum becomes 0 and Calced 1.
    TInpRow row = Row(doc, 6, {0.0, 0.0});
    QString refusal;
    ASSERT_TRUE(Save(doc, row, refusal));
    EXPECT_TRUE(refusal.isEmpty());
    // Column 1 has a month shift of -1, hence RepMY is February for code 102 while CalcMY stays
    // March; code 101 has no shift and gets March in both.
    EXPECT_EQ(Tasks(QStringLiteral("NuCode, EmpCode, pSum IS NULL, COALESCE(cSum::text, '-'), Calced, RepMY, CalcMY,"
                                   " ClcID, Place, Podr, UsrCode, ChgDate IS NOT NULL")),
              QStringLiteral("101|6|t|0|1|2024-03-01|2024-03-01|1|1|11|3|t;"
                             "102|6|t|-|0|2024-02-01|2024-03-01|1|1|11|3|t"));
    EXPECT_EQ(row.TaskKeys.size(), 2);
    EXPECT_TRUE(row.TaskKeys.value(101) > 100 && row.TaskKeys.value(102) > 100);
}

TEST_F(InputDocsTest, a_code_whose_cells_are_all_empty_gets_no_task)
{
    TInpDocument doc = Load();
    // An invalid QVariant differs from the 0.0 of the test before: code 101 has no other column,
    // so nothing is left to write for it.
    TInpRow row = Row(doc, 6, {1500.0, QVariant()});
    QString refusal;
    ASSERT_TRUE(Save(doc, row, refusal));
    EXPECT_EQ(Tasks(QStringLiteral("NuCode, pSum, Calced")), QStringLiteral("102|1500|0"));
}

TEST_F(InputDocsTest, changing_a_saved_cell_rewrites_all_four_parameters_of_its_task)
{
    TInpDocument doc = Load();
    TInpRow row = Row(doc, 6, {1500.0, 200.0});
    QString refusal;
    ASSERT_TRUE(Save(doc, row, refusal));
    const int key = row.TaskKeys.value(102);
    // Fills two parameters that no column of the template covers, so that the next save can show
    // it writes them as well, back to 0.
    Exec(QStringLiteral("UPDATE ZpZdn SET pPrc=7, pDays=3 WHERE KeyZdn=%1").arg(key));
    row.Values[0] = 900.0;
    // Emptying a cell does not delete a task that exists already: code 101 stays, with cSum 0 and
    // Calced 0.
    row.Values[1] = QVariant();
    ASSERT_TRUE(Save(doc, row, refusal));
    EXPECT_EQ(row.TaskKeys.value(102), key) << "the task is kept, not made again";
    EXPECT_EQ(Tasks(QStringLiteral("NuCode, pPrc, pDays, pSum, cSum, Calced")),
              QStringLiteral("101|0|0|0|0|0;102|0|0|900|0|0"));
}

TEST_F(InputDocsTest, a_row_is_refused_without_an_employee_or_with_his_calculation_closed)
{
    struct Case {
        const char* name;
        int employee;
        int clc;
        QString refusal;
    };
    const Case cases[] = {
        {"no employee", 0, 1, QStringLiteral("Задайте работника")},
        {"closed calculation", 1, 2, QStringLiteral("У данного работника расчет закрыт. Изменение невозможно.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TInpDocument doc = Load();
        // Set after loading, because document 60 has no tasks here that could bring calculation 2
        // with them.
        doc.ClcID = c.clc;
        TInpRow row = Row(doc, c.employee, {100.0, 5.0});
        QString refusal;
        EXPECT_FALSE(Save(doc, row, refusal));
        EXPECT_EQ(refusal, c.refusal);
        // A refused save must leave no trace, neither a key in the row nor a task in the table.
        EXPECT_TRUE(row.TaskKeys.isEmpty());
        EXPECT_EQ(Tasks(QStringLiteral("KeyZdn")), QString());
    }
}

TEST_F(InputDocsTest, a_payment_sheet_closing_the_calculation_meanwhile_is_seen_by_the_next_save)
{
    TInpDocument doc = Load();
    TInpRow row = Row(doc, 8, {100.0});
    QString refusal;
    ASSERT_TRUE(Save(doc, row, refusal));
    // Another user's payment sheet takes the employee's "Основной" of March.
    Exec(QStringLiteral("INSERT INTO ZpClcEmp(EmpCode, CalcMY, ClcID, VedCode) VALUES (8, DATE '2024-03-01', 1, 9)"));
    // The same document and row are used again without reloading, so the refusal can only come
    // from the closing mark that the save reads from the database itself.
    row.Values[0] = 250.0;
    EXPECT_FALSE(Save(doc, row, refusal));
    EXPECT_FALSE(refusal.isEmpty());
    EXPECT_EQ(Tasks(QStringLiteral("pSum")), QStringLiteral("100")) << "the closed task is not changed";
}

TEST_F(InputDocsTest, a_document_shows_its_tasks_by_employee_with_columns_for_codes_the_template_lost)
{
    // Tasks 70 and 71 belong to one employee and must share a row. Code 500 is not in template 5,
    // so its five days need a column of their own after the two of the template.
    Exec(QStringLiteral(
        "INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, pSum, pDays, Place, OrdCode, Calced) VALUES"
        " (70, 6, 102, DATE '2024-03-01', DATE '2024-02-01', 2, 300, 0, 1, 60, 0),"
        " (71, 6, 500, DATE '2024-03-01', DATE '2024-03-01', 2, 0, 5, 1, 60, 0),"
        " (72, 1, 101, DATE '2024-03-01', DATE '2024-03-01', 2, 0, 0, 1, 60, 1);"
        "UPDATE ZpZdn SET cSum=40 WHERE KeyZdn=72;"));
    const TInpDocument doc = Load();
    EXPECT_EQ(doc.ClcID, 2) << "the calculation of its tasks, not the template's";
    QStringList titles;
    for (const TInpColumn& column : doc.Columns)
        titles << column.Title;
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Премия"), QStringLiteral("Вручную"), QStringLiteral("Отпуск(Дни)")}));
    ASSERT_EQ(doc.Rows.size(), 2);
    // The rows do not follow the employee key: 6 stands before 1.
    EXPECT_EQ(doc.Rows.at(0).EmpCode, 6);
    // The 300 is pSum of task 70, the empty cell is code 101, for which he has no task, and 5 is
    // pDays of task 71.
    EXPECT_EQ(doc.Rows.at(0).Values, (QVariantList{300.0, QVariant(), 5.0}));
    EXPECT_EQ(doc.Rows.at(0).TaskKeys, (QMap<int, int>{{102, 70}, {500, 71}}));
    EXPECT_EQ(doc.Rows.at(1).EmpCode, 1);
    EXPECT_EQ(doc.Rows.at(1).VedCode, 7) << "employee 1's Аванс is closed";
    EXPECT_EQ(doc.Rows.at(1).Values, (QVariantList{QVariant(), 40.0, QVariant()}));
}

TEST_F(InputDocsTest, a_document_without_tasks_takes_the_templates_calculation_on_the_card)
{
    // Passing 0 keeps the helper from putting in its default of 1, so ClcID is what loading left
    // there.
    const TInpDocument doc = Load(0);
    EXPECT_TRUE(doc.Rows.isEmpty());
    EXPECT_EQ(doc.ClcID, 0) << "the card then reads the template's default";
}

TEST_F(InputDocsTest, deleting_a_template_document_keeps_only_the_tasks_of_closed_calculations)
{
    // Task 71 shares the calculation of task 70 and task 72 shares its employee, yet both go: a
    // task is kept only when that employee is closed in that very calculation.
    Exec(QStringLiteral("INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, Place, OrdCode) VALUES"
                        " (70, 1, 102, DATE '2024-03-01', DATE '2024-03-01', 2, 1, 60),"
                        " (71, 6, 102, DATE '2024-03-01', DATE '2024-03-01', 2, 1, 60),"
                        " (72, 1, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 1, 60)"));
    TLwQuery query(QStringLiteral("PayDb"));
    DeleteInputDocTasks(query, 60);
    EXPECT_EQ(Tasks(QStringLiteral("KeyZdn")), QStringLiteral("70"));
}

TEST_F(InputDocsTest, the_employees_of_a_document_come_from_its_tasks_else_from_its_transfers)
{
    TLwQuery query(QStringLiteral("PayDb"));
    EXPECT_EQ(DocEmployeesText(query, 60), QString());
    Exec(
        QStringLiteral("INSERT INTO ZpEmpMove (ID, KeyEmp, DateMove, OrdCode, TabNum, Fio, Place, Podr, BegDate) VALUES"
                       " (1, 8, DATE '2024-03-01', 60, '51', 'Орлов Пётр Андреевич', 1, 11, DATE '2024-03-01')"));
    EXPECT_EQ(DocEmployeesText(query, 60), QStringLiteral("(51) Орлов Пётр Андреевич"));
    // Tasks 1 and 2 are both employee 1's, so three tasks give two names. Орлов disappears because
    // transfers are only a fallback and are not added to the employees of the tasks.
    Exec(QStringLiteral("UPDATE ZpZdn SET OrdCode=60 WHERE KeyZdn IN (1, 2, 5)"));
    EXPECT_EQ(DocEmployeesText(query, 60), QStringLiteral("(11) Иванов Иван Иванович, (41) Кузнецова Мария Ильинична"));
}

TEST_F(InputDocsTest, the_employees_offered_are_those_of_the_place_whose_calculation_is_open)
{
    TLwQuery query(QStringLiteral("PayDb"));
    const auto keys = [&](int clc, const QString& host) {
        QList<int> found;
        for (const TInpEmployee& e : LoadInpEmployees(query, 1, TDateTime::FromDate(2024, 3, 1), clc, host))
            found << e.KeyEmp;
        return found;
    };
    EXPECT_TRUE(keys(1, QString()).contains(1));
    EXPECT_FALSE(keys(2, QString()).contains(1)) << "his Аванс of March is closed";
    EXPECT_FALSE(keys(1, QString()).contains(7)) << "another place";
    // The last argument is a further SQL condition, written against the alias Emp.
    EXPECT_EQ(keys(1, QStringLiteral("Emp.TabNum='41'")), QList<int>{6});
}

TEST_F(InputDocsTest, a_template_fills_each_parameter_of_a_code_in_one_column_at_most)
{
    TLwQuery query(QStringLiteral("PayDb"));
    // Code 101 fills its hand-given sum already; its first parameter may
    // have a column of its own, its hand-given sum not a second one.
    EXPECT_EQ(TemplateLineRefusal(query, 5, 101, 0, 0), QString());
    EXPECT_EQ(TemplateLineRefusal(query, 5, 101, 7, 0),
              QStringLiteral("Данный код параметр для кода 101 уже задействован"));
    // The last argument of the check is the key of the line being edited, 0 for a new one. Without
    // it a line saved unchanged would be refused as a repetition of itself.
    const QString own = Scalar(QStringLiteral("SELECT ID FROM ZpITLst WHERE HdrCode=5 AND NuCode=101"));
    EXPECT_EQ(TemplateLineRefusal(query, 5, 101, 7, own.toInt()), QString()) << "the line itself is no repetition";
    // The table refuses the repeated parameter too, so the rule also holds for an insert that does
    // not ask the check first.
    EXPECT_ANY_THROW(Exec(QStringLiteral("INSERT INTO ZpITLst (HdrCode, NuCode, ParIndex) VALUES (5, 101, 7)")));
}

TEST_F(InputDocsTest, the_parameters_offered_for_a_column_are_the_hand_given_sum_and_those_the_code_has)
{
    const auto names = [](int code) {
        QStringList found;
        for (const auto& choice : CodeParamChoices(code))
            found << choice.first + u'=' + QString::number(choice.second);
        return found;
    };
    EXPECT_EQ(names(0), QStringList{});
    const QStringList salary = names(101);
    ASSERT_EQ(salary.size(), 3) << salary.join(u',').toStdString();
    EXPECT_EQ(salary.at(0), QStringLiteral("Сумма вручную=7"));
    // Only the index after the equals sign is compared, so the wording of the parameter names may
    // change without breaking the test.
    EXPECT_TRUE(salary.at(1).endsWith(QStringLiteral("=0")) && salary.at(2).endsWith(QStringLiteral("=1")));
    const QStringList bonus = names(102);
    ASSERT_EQ(bonus.size(), 2) << bonus.join(u',').toStdString();
    EXPECT_TRUE(bonus.at(1).endsWith(QStringLiteral("=2")));
}
