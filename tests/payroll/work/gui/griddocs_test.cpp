/*
 * Drives the lists of orders and input documents through their buttons and the card they open,
 * then reads the result back from the database. The fixture adds documents and task links to what
 * DocWindowsTest prepares, and the helpers open a list, click rows and press buttons. A test puts
 * its handling of the card in cardStep before Press, because the card is worked through during
 * that press. Afterwards opened names the cards that came up, and dialogs_ holds the messages
 * shown.
 */
#include "tests/payroll/work/gui/docwindows.h"
#include "tests/support/docholder.h"

#include "libmain/comp/lweditcustom.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/work/gui/formdocs.h"
#include "payroll/work/gui/formdocszdn.h"
#include "payroll/work/gui/gridzdn.h"

#include <QPlainTextEdit>

namespace {

// The orders of place 1 in March 2024 (the tasks of taskdata.h): task
// documents 50 "17" (holding task 2 of the closed "Аванс") and 51 "9"
// (holding the open task 1), one of place 2; a document by template 5 made
// in February; dismissal order 55 "12-к".
class DocListTest : public DocWindowsTest {
protected:
    // The base SetUp comes first: the rows go into the database it prepares, and the UPDATEs need
    // tasks 1 and 2 to be there. The sequence is set to 100, above the fixed IDs 50 to 55, so a
    // document added by a test gets ID 101 and can be found with ID>100.
    void SetUp() override
    {
        DocWindowsTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpInpTempl (ID, Shifr, Name, ClcID) VALUES (5, 'П', 'Премия', 1);"
                            "INSERT INTO ZpITLst (HdrCode, Num, NuCode, ParIndex, Title, MDiff) VALUES"
                            " (5, 1, 101, 0, '%', 0), (5, 2, 101, 1, 'дни', 0), (5, 3, 102, 2, 'сумма', -1);"
                            "INSERT INTO ZpDocs (ID, Kind, RegNum, RegDate, Place, ItemCode, CalcMY, Comm) VALUES"
                            " (50, 21, '17', DATE '2024-03-05', 1, 0, DATE '2024-03-01', 'Премии'),"
                            " (51, 21, '9', DATE '2024-03-04', 1, 0, DATE '2024-03-01', 'Оклады'),"
                            " (52, 21, '40', DATE '2024-03-04', 2, 0, DATE '2024-03-01', 'Чужое место'),"
                            " (53, 20, '3', DATE '2024-02-10', 1, 5, DATE '2024-02-01', 'Премия'),"
                            " (55, 4, '12-к', DATE '2024-03-02', 1, 0, DATE '2024-03-01', 'Увольнение Петрова');"
                            "UPDATE ZpZdn SET OrdCode=50 WHERE KeyZdn=2; UPDATE ZpZdn SET OrdCode=51 WHERE KeyZdn=1;"
                            "SELECT setval(pg_get_serial_sequence('zpdocs', 'id'), 100);"));
    }
};

} // namespace

TEST_F(DocListTest, each_kind_lists_its_own_documents_of_the_place_with_add_and_step_input_where_they_apply)
{
    // One kind of document with what its list must show: the caption, whether the add and step
    // buttons are visible, and the IDs of its rows. Document 52 is of kind 21 too, but belongs to
    // place 2 and so is missing from the expected rows.
    struct Case {
        int kind;
        const char* caption;
        bool add;
        bool step;
        QList<int> rows;
    };
    const Case cases[] = {
        {4, "Приказы об увольнении", true, true, {55}},
        {5, "Приказы о переводе работников", false, false, {}},
        {21, "Документы на ввод заданий", true, false, {50, 51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Open(c.kind);
        EXPECT_EQ(list->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(Shows("BtnAdd"), c.add);
        EXPECT_EQ(Shows("BtnStep"), c.step);
        EXPECT_EQ(Shown(), c.rows);
    }
}

TEST_F(DocListTest, a_task_document_added_through_the_card_takes_the_next_number_of_the_place_and_is_stamped)
{
    Open(21);
    bool numberEditable = true;
    cardStep = [&](QDialog& card) {
        auto* form = qobject_cast<TFormCustomDocs*>(&card);
        // A failed ASSERT leaves the lambda only, not the test; the card is then not saved and the
        // checks after Press fail as well.
        ASSERT_NE(form, nullptr);
        auto* number = card.findChild<TLwEditCustom*>(QStringLiteral("eRegNum"));
        EXPECT_EQ(form->ERegNum(), number);
        numberEditable = number->isEnabled();
        // The apostrophe would end an SQL string if the comment went into the statement unescaped,
        // so it must come back unchanged.
        Retype(card, "eComm", QStringLiteral("Доплаты O'Брайену"));
        Save(card);
    };
    Press("BtnAdd");
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormDocsZdn")});
    EXPECT_FALSE(numberEditable);
    // Number 18 follows 17, the highest number of place 1. Compared as text, "9" would be the
    // highest and give 10; counting place 2 with its "40" would give 41.
    EXPECT_EQ(Doc(QStringLiteral("RegNum, Kind, Place, ItemCode, CalcMY, Comm, ChgDate IS NOT NULL"),
                  QStringLiteral("ID>100")),
              QStringLiteral("18|21|1|0|2024-03-01|Доплаты O'Брайену|t"));
    EXPECT_EQ(Shown().size(), 3);
}

TEST_F(DocListTest, a_document_with_a_task_of_a_closed_calculation_stays_and_one_without_goes)
{
    Open(21);
    ClickRow(50);
    Press("BtnDelete");
    // Document 50 must be stopped before a card opens, so the message is checked together with an
    // empty opened list; document 51 then goes the full way.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(dialogs_.MessageTexts().value(0),
              QStringLiteral("Удаление невозможно.\r\nПо данному документу есть задания по закрытым расчетам"));
    EXPECT_EQ(Doc(QStringLiteral("count(*)"), QStringLiteral("ID=50")), QStringLiteral("1"));

    QString employees;
    QList<int> tasks;
    cardStep = [&](QDialog& card) {
        auto* form = qobject_cast<TFormDocsZdn*>(&card);
        ASSERT_NE(form, nullptr);
        employees = card.findChild<QPlainTextEdit*>(QStringLiteral("mEmps"))->toPlainText();
        ASSERT_NE(form->Tasks(), nullptr);
        TLwDataSet* rows = form->Tasks()->GetDataSet();
        for (int row = 0; row < rows->RowCount(); ++row)
            tasks << rows->RowValue(row, rows->FieldIndex(QStringLiteral("KeyZdn"))).toInt();
        Save(card);
    };
    ClickRow(51);
    Press("BtnDelete");
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormDocsZdn")});
    EXPECT_EQ(employees, QStringLiteral("(11) Иванов Иван Иванович"));
    EXPECT_EQ(tasks, QList<int>{1});
    EXPECT_EQ(Doc(QStringLiteral("count(*)"), QStringLiteral("ID=51")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpZdn WHERE KeyZdn=1")), QStringLiteral("0"))
        << "the document's task of the month goes with it";
    EXPECT_EQ(Shown(), QList<int>{50});
}

TEST_F(DocListTest, a_template_document_of_another_month_is_not_opened_for_change)
{
    Open(20, 5);
    ASSERT_EQ(Shown(), QList<int>{53});
    ClickRow(53);
    Press("BtnChange");
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Изменение невозможно.\r\nДругой расч.период"));
}

TEST_F(DocListTest, a_new_template_document_is_commented_with_its_codes_and_months_and_numbered_per_template)
{
    // Moves document 53 into the current month, so its number 3 is the one the new document
    // continues with 4.
    Exec(QStringLiteral("UPDATE ZpDocs SET CalcMY=DATE '2024-03-01' WHERE ID=53"));
    Open(20, 5);
    QString comment;
    cardStep = [&](QDialog& card) {
        comment = card.findChild<QLineEdit*>(QStringLiteral("eComm"))->text();
        Save(card);
    };
    Press("BtnAdd");
    // Each code is named once, though 101 stands in two lines of the template. The month comes
    // from MDiff: 0 gives March 2024 for code 101, -1 gives February 2024 for code 102.
    EXPECT_EQ(comment, QStringLiteral("Премия (101 за Март 2024, 102 за Февраль 2024)"));
    EXPECT_EQ(Doc(QStringLiteral("RegNum, ItemCode, Comm"), QStringLiteral("ID>100")),
              QStringLiteral("4|5|Премия (101 за Март 2024, 102 за Февраль 2024)"));
}

TEST_F(DocListTest, an_order_another_user_holds_is_only_viewed_and_one_being_changed_is_refused_to_the_other)
{
    Open(4);
    // Another program holds the order: the clerk is told who and only views it.
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpDocs"), QStringLiteral("55"), QStringLiteral("Другая программа"));
    cardStep = [&](QDialog& card) {
        Retype(card, "eComm", QStringLiteral("Чужая правка"));
        Save(card);
        // A card that is only viewed may stay open after Save, and the modal step would then not
        // end, so it is rejected here.
        if (card.isVisible())
            card.reject();
    };
    ClickRow(55);
    Press("BtnChange");
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("petrov")))
        << dialogs_.MessageTexts().first().toStdString();
    EXPECT_EQ(Doc(QStringLiteral("Comm, ChgDate IS NULL"), QStringLiteral("ID=55")),
              QStringLiteral("Увольнение Петрова|t"));
    // The lock is released through the connection of the holder that took it; otherwise the second
    // half would meet it again.
    holder.Connection().Exec(QStringLiteral("SELECT * FROM LwUnlockDoc('ZpDocs', '55')"));

    // Now the clerk changes it; meanwhile the other program is refused.
    QString otherLock;
    cardStep = [&](QDialog& card) {
        Retype(card, "eComm", QStringLiteral("Увольнение Петрова П.П."));
        // Asked from inside the card step, while the clerk's change is in progress; IsLock 1 means
        // that the lock was refused.
        otherLock =
            Scalar(QStringLiteral("SELECT IsLock FROM LwLockDoc('ZpDocs', '55', '', 1, 'petrov', 'Другая программа')"));
        Save(card);
    };
    dialogs_.Clear();
    ClickRow(55);
    Press("BtnChange");
    EXPECT_EQ(otherLock, QStringLiteral("1"));
    EXPECT_EQ(Doc(QStringLiteral("RegNum, Comm, ChgDate IS NOT NULL"), QStringLiteral("ID=55")),
              QStringLiteral("12-к|Увольнение Петрова П.П.|t"));
}

TEST_F(DocListTest, the_orders_menu_item_opens_the_list_of_its_kind_once)
{
    const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("nDocDismissal"));
    ASSERT_NE(command, nullptr);
    // The command is run twice on this window: the second call must come back to the list already
    // open rather than add another child.
    QWidget main;
    (*command)(&main);
    (*command)(&main);
    QApplication::processEvents();
    const QList<TGridDocs*> lists = main.findChildren<TGridDocs*>();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first()->Kind(), 4);
    EXPECT_EQ(lists.first()->windowTitle(), QStringLiteral("Приказы об увольнении"));
    lists.first()->close();
    QApplication::processEvents();
}
