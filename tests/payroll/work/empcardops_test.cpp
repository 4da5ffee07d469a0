/*
 * Checks the operations on an employee card: transfer, return from a transfer, deletion, the
 * choice of calculations, the property list and the spreading of changed personal data. Most tests
 * edit the loaded record rec and hand it over with before, the copy taken at loading, so the
 * operation can tell what changed and keep the old values. A transfer touches three tables
 * together: the card, its history and the person's row in the employees book. A return undoes this
 * from the history row, and both refuse to write anything once the card is gone.
 */
#include "payroll/work/empcardops.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/fldsrec.h"
#include "payroll/refs/zptablerecs.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/literals.h"

#include <memory>

namespace {

// Card 1 (person 100 of the employees book) works in subdivision 10 since
// 2020; it was transferred once, on 10 February 2024, by order 7.
class EmpCardOpsTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // The history row has subdivision 9 while the card has 10, so a return that really reads
        // the row can be told from one that leaves the card as it is.
        Exec(QStringLiteral(
            "INSERT INTO Employee (keyemp, tabnum, family, Name, Patronymic, SbdCode) VALUES"
            " (100, '11', 'Иванов', 'Иван', 'Иванович', 10);"
            "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Sex, Place, Podr, Kat, BegDate) VALUES"
            " (1, 3, 100, '11', 'Иванов Иван Иванович', 'М', 1, 10, 5, DATE '2020-01-01');"
            "INSERT INTO ZpDocs (ID) VALUES (7);"
            "INSERT INTO ZpEmpMove (KeyEmp, DateMove, OrdCode, TabNum, Fio, Podr, Kat, Place, BegDate, Sex) VALUES"
            " (1, DATE '2024-02-10', 7, '11', 'Иванов Иван Иванович', 9, 5, 1, DATE '2020-01-01', 'М')"));
        rec = std::make_unique<TZpEmpRec>(GetCurDatabaseName());
        rec->ReadByKey(1);
        // The copy has to be taken after the read and before a test edits rec, because it stands
        // for the card's values before the change.
        before = std::make_unique<TFldsRec>(*rec);
    }
    // The argument is everything after FROM, so a condition can follow the table name.
    int Count(const QString& sql) { return Scalar(QStringLiteral("SELECT count(*) FROM ") + sql).toInt(); }

    std::unique_ptr<TZpEmpRec> rec;
    TZpEmpRec& emp() { return *rec; }
    std::unique_ptr<TFldsRec> before;
};

} // namespace

TEST_F(EmpCardOpsTest, a_transfer_is_refused_without_a_change_outside_the_month_or_before_the_last_one)
{
    struct Case {
        const char* what;
        bool changePodr;
        TDateTime date;
        TTransferRefusal refusal;
    };
    const TDateTime march = D(2024, 3, 1);
    // The date of 9 February is both outside March and earlier than the last transfer of the 10th,
    // and the answer is OtherMonth, so the month is checked first. The case of March 2023 shows
    // that the year is compared along with the month.
    const Case cases[] = {
        {"only the key fields differ", false, D(2024, 3, 5), TTransferRefusal::NothingChanged},
        {"a date of another month", true, D(2024, 4, 1), TTransferRefusal::OtherMonth},
        {"the same month of another year", true, D(2023, 3, 5), TTransferRefusal::OtherMonth},
        {"a date of the month before", true, D(2024, 2, 9), TTransferRefusal::OtherMonth},
        {"a change in the month", true, D(2024, 3, 5), TTransferRefusal::None},
    };
    for (const Case& c : cases) {
        // Reading the card again drops the edits of the previous case; without it a changed Podr
        // would carry over into later cases.
        emp().ReadByKey(1);
        // MainCode differs in each case, yet the first one still counts as unchanged: the link to
        // the person is not something a transfer can alter.
        emp().FieldByName(QStringLiteral("MainCode"))->SetAsInteger(101);
        if (c.changePodr)
            emp().FieldByName(QStringLiteral("Podr"))->SetAsInteger(20);
        EXPECT_EQ(CheckEmpTransfer(emp(), *before, c.date, march), c.refusal) << c.what;
    }
    EXPECT_EQ(TransferRefusalText(TTransferRefusal::OtherMonth),
              QStringLiteral("Перевод возможен только в текущем расчетном периоде"));
}

TEST_F(EmpCardOpsTest, a_transfer_on_the_day_of_the_last_one_passes_and_a_day_earlier_is_refused)
{
    emp().FieldByName(QStringLiteral("Podr"))->SetAsInteger(20);
    // February is passed as the calculation month so that both dates get past the month check and
    // reach the comparison with the transfer of the 10th.
    const TDateTime feb = D(2024, 2, 1);
    EXPECT_EQ(CheckEmpTransfer(emp(), *before, D(2024, 2, 10), feb), TTransferRefusal::None);
    EXPECT_EQ(CheckEmpTransfer(emp(), *before, D(2024, 2, 9), feb), TTransferRefusal::BeforePrevious);
    EXPECT_EQ(TransferRefusalText(TTransferRefusal::BeforePrevious),
              QStringLiteral("Дата перевода не должна быть меньше дат предыдущих переводов"));
}

TEST_F(EmpCardOpsTest, a_transfer_writes_one_history_row_with_the_old_values_and_moves_the_person)
{
    emp().FieldByName(QStringLiteral("Podr"))->SetAsInteger(20);
    emp().FieldByName(QStringLiteral("Kat"))->SetAsInteger(6);
    ASSERT_TRUE(WriteEmpTransfer(emp(), *before, D(2024, 3, 5)));
    EXPECT_EQ(Count(QStringLiteral("ZpEmpMove WHERE KeyEmp=1")), 2);
    // The new history row keeps what was in force until the transfer, 10/5, under the date of the
    // transfer; the new 20/6 goes only to the card.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Podr || '/' || Kat || '/' || Sex || '/' || TabNum FROM ZpEmpMove"
                                    " WHERE DateMove='2024-03-05'")),
              QStringLiteral("10/5/М/11"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Podr || '/' || Kat FROM ZpEmp WHERE KeyEmp=1")), QStringLiteral("20/6"));
    // The person's row in the employees book is found through the card's MainCode 100 and follows
    // the card to the new subdivision.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SbdCode FROM Employee WHERE keyemp=100")), QStringLiteral("20"));
}

TEST_F(EmpCardOpsTest, a_transfer_whose_card_went_meanwhile_writes_no_history)
{
    // The card is deleted after rec was loaded, as if another user had done it while the form was
    // open. The one history row counted below is the one from the set-up, and the book keeps
    // subdivision 10.
    Exec(QStringLiteral("DELETE FROM ZpEmp WHERE KeyEmp=1"));
    emp().FieldByName(QStringLiteral("Podr"))->SetAsInteger(20);
    EXPECT_FALSE(WriteEmpTransfer(emp(), *before, D(2024, 3, 5)));
    EXPECT_EQ(Count(QStringLiteral("ZpEmpMove")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SbdCode FROM Employee WHERE keyemp=100")), QStringLiteral("10"));
}

TEST_F(EmpCardOpsTest, a_return_restores_the_card_and_removes_the_row_and_its_order)
{
    // Puts the card and the book into the state after a transfer, so that the values restored
    // below can only come from the history row.
    Exec(QStringLiteral("UPDATE ZpEmp SET Podr=20, Kat=6 WHERE KeyEmp=1; UPDATE Employee SET SbdCode=20"));
    TZpEmpMoveRec move{GetCurDatabaseName()};
    // The database assigns the ID of the history row, so it is looked up; the set-up leaves
    // exactly one row to find.
    ASSERT_TRUE(move.ReadByKey(Scalar(QStringLiteral("SELECT ID FROM ZpEmpMove")).toInt()));
    QString message;
    ASSERT_TRUE(ApplyEmpReturn(move, message));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Podr || '/' || Kat FROM ZpEmp WHERE KeyEmp=1")), QStringLiteral("9/5"));
    EXPECT_EQ(Count(QStringLiteral("ZpEmpMove")), 0);
    // Order 7, which the history row names in OrdCode, goes with the row.
    EXPECT_EQ(Count(QStringLiteral("ZpDocs")), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SbdCode FROM Employee WHERE keyemp=100")), QStringLiteral("9"));
}

TEST_F(EmpCardOpsTest, a_return_without_the_card_keeps_the_row_and_the_order)
{
    TZpEmpMoveRec move{GetCurDatabaseName()};
    ASSERT_TRUE(move.ReadByKey(Scalar(QStringLiteral("SELECT ID FROM ZpEmpMove")).toInt()));
    // The history row is read before the card is deleted, so the return starts from a valid row
    // and fails only when it looks for the card. The number and name in the message are therefore
    // still known without the card.
    Exec(QStringLiteral("DELETE FROM ZpEmp WHERE KeyEmp=1"));
    QString message;
    EXPECT_FALSE(ApplyEmpReturn(move, message));
    EXPECT_EQ(message, QStringLiteral("11 Иванов Иван Иванович\r\nРаботника вернуть нельзя!"));
    EXPECT_EQ(Count(QStringLiteral("ZpEmpMove")), 1);
    EXPECT_EQ(Count(QStringLiteral("ZpDocs")), 1);
}

TEST_F(EmpCardOpsTest, deletion_is_refused_for_tasks_and_for_a_tax_card_of_the_year)
{
    struct Case {
        const char* data;
        const char* refusal;
    };
    // The cases build on each other, since the rows they insert stay: the fourth expects the line
    // about tasks because the third one's task is still there. A tax card counts only for the year
    // asked about, so that of 2023 does not hinder a deletion in 2024, while a task counts from
    // any month, even January 2019.
    const Case cases[] = {
        {"", ""},
        {"INSERT INTO IncCards (iYear, EmpCode) VALUES (2023, 1)", ""},
        {"INSERT INTO ZpZdn (EmpCode, CalcMY) VALUES (1, DATE '2019-01-01')",
         "Удаление невозможно: \r\nЕсть ссылки на задания"},
        {"INSERT INTO IncCards (iYear, EmpCode) VALUES (2024, 1)",
         "Удаление невозможно: \r\nЕсть ссылки на задания\r\nЕсть ссылки на налоговую карточку"},
    };
    for (const Case& c : cases) {
        // The first case has no statement to run and checks the card with nothing referring to it.
        if (*c.data)
            Exec(QString::fromUtf8(c.data));
        EXPECT_EQ(EmpDeleteRefusal(1, 2024), QString::fromUtf8(c.refusal)) << c.data;
    }
    // With the tasks gone the tax card has to refuse the deletion by itself, and the heading line
    // has to stay.
    Exec(QStringLiteral("DELETE FROM ZpZdn"));
    EXPECT_EQ(EmpDeleteRefusal(1, 2024), QStringLiteral("Удаление невозможно: \r\nЕсть ссылки на налоговую карточку"));
}

TEST_F(EmpCardOpsTest, the_calculations_offered_hold_tasks_and_are_neither_closed_nor_children)
{
    // Only calculation 1 is left to offer: its mark has sheet 0 and is open. Calculation 2 is
    // closed by sheet 5, 3 is a child of 1 through TblToTbl, and 4 has a task of employee 1 only
    // in February and a March task only of employee 2.
    Exec(QStringLiteral(
        "INSERT INTO ZpCalcs (ID, Shifr, Name) VALUES (1, '1', 'Основной'), (2, '2', 'Аванс'),"
        " (3, '3', 'Дополнительный'), (4, '4', 'Премия');"
        "INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('ZpCalcs', 1, 'ZpCalcs', 3);"
        "INSERT INTO ZpZdn (EmpCode, CalcMY, ClcID) VALUES (1, DATE '2024-03-01', 1), (1, DATE '2024-03-01', 2),"
        " (1, DATE '2024-03-01', 3), (1, DATE '2024-02-01', 4), (2, DATE '2024-03-01', 4);"
        "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, DATE '2024-03-01', 2, 5),"
        " (1, DATE '2024-03-01', 1, 0)"));
    const QList<TEmpCalcChoice> choices = EmpCalcChoices(1, D(2024, 3, 1));
    ASSERT_EQ(choices.size(), 1);
    EXPECT_EQ(choices[0].ID, 1);
    EXPECT_EQ(choices[0].Name, QStringLiteral("Основной"));
    EXPECT_TRUE(EmpCalcChoices(1, D(2024, 4, 1)).isEmpty());
}

TEST_F(EmpCardOpsTest, the_property_list_shows_the_period_only_with_a_start_date)
{
    Exec(QStringLiteral("INSERT INTO RefWithC (Code, Name, Shifr, Type) VALUES (5, 'Врачи', 'ВР', 'kateg');"
                        "INSERT INTO subdivision (keysbd, shifr, name, path) VALUES (10, '10', 'Хирургия', '\\')"));
    emp().ReadByKey(1);
    // A property that is found gives at least the equals sign, so an empty result can only mean
    // that the list lacks the field.
    auto find = [](const QList<TEmpProperty>& list, const QString& field) {
        for (const TEmpProperty& p : list)
            if (p.Field == field)
                return p.Caption + u'=' + p.Value;
        return QString();
    };
    QList<TEmpProperty> list = BuildEmpProperties(emp(), false);
    // The subdivision has to be the first entry. value(0) gives an empty property for an empty
    // list, so the check fails without reading past the end.
    EXPECT_EQ(list.value(0).Caption + u'=' + list.value(0).Value, QStringLiteral("Подразделение=Хирургия"));
    EXPECT_EQ(find(list, QStringLiteral("Kat")), QStringLiteral("Категория=Врачи"));
    EXPECT_EQ(find(list, QStringLiteral("BegEndDate")), QStringLiteral("Период работы=с 01/01/2020"));
    EXPECT_EQ(find(list, QStringLiteral("Sex")), QStringLiteral("Пол=Мужской"));
    emp().FieldByName(QStringLiteral("EndDate"))->SetAsDateTime(D(2024, 5, 31));
    // The lower-case letter has to give the same text as the capital one would.
    emp().FieldByName(QStringLiteral("Sex"))->SetAsString(QStringLiteral("ж"));
    list = BuildEmpProperties(emp(), false);
    EXPECT_EQ(find(list, QStringLiteral("BegEndDate")), QStringLiteral("Период работы=с 01/01/2020 по 31/05/2024"));
    EXPECT_EQ(find(list, QStringLiteral("Sex")), QStringLiteral("Пол=Женский"));
    // The end date of 31 May is still set here, and it is not enough to show a period without a
    // start.
    emp().FieldByName(QStringLiteral("BegDate"))->SetNull();
    EXPECT_EQ(find(BuildEmpProperties(emp(), false), QStringLiteral("BegEndDate")), QString());
}

TEST_F(EmpCardOpsTest, a_change_of_the_persons_data_reaches_the_book_and_every_tax_card)
{
    // Person 100 has tax cards in two years and both have to change; the card of person 999 is
    // there to show that the update is limited to the person.
    Exec(QStringLiteral("INSERT INTO IncCards (iYear, MainSpr, MainCode, iFamily) VALUES (2023, 3, 100, 'Иванов'),"
                        " (2024, 3, 100, 'Иванов'), (2024, 3, 999, 'Другой')"));
    emp().FieldByName(QStringLiteral("Fio"))->SetAsString(QStringLiteral("Петров Пётр Петрович"));
    emp().FieldByName(QStringLiteral("Sex"))->SetAsString(QStringLiteral("Ж"));
    const QStringList statements = ChgEmpStatements(*before, emp());
    // One statement is for the employees book and the other for the tax cards, which is why the
    // case-only change below gives one fewer.
    ASSERT_EQ(statements.size(), 2);
    Exec(statements.join(u';'));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT family || ' ' || Name || ' ' || Patronymic FROM Employee")),
              QStringLiteral("Петров Пётр Петрович"));
    // The single Fio is split into family, first name and patronymic, and the letter for the sex
    // becomes the number 2 on the tax cards.
    EXPECT_EQ(Count(QStringLiteral("IncCards WHERE iFamily='Петров' AND iName='Пётр' AND Sex=2")), 2);
    EXPECT_EQ(Count(QStringLiteral("IncCards WHERE iFamily='Другой'")), 1);
    // A name that differs only in case changes no tax card.
    TFldsRec same(*before);
    same.FieldByName(QStringLiteral("Fio"))->SetAsString(QStringLiteral("ИВАНОВ иван иванович"));
    EXPECT_EQ(ChgEmpStatements(*before, same).size(), 1);
}
