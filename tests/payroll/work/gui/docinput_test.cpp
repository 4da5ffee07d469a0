/*
 * Checks the card where a clerk types employees and sums into a table and each filled cell is kept
 * as a task in ZpZdn. A test sets cardStep first and then presses a button of the document list;
 * the step works in the card while it is open, and the database is checked after it has closed.
 * Typing goes through real key presses, so the moves from cell to cell are tested too. Other tests
 * cover closed calculations, a document held by another user, names with a quote and namesakes.
 */
#include "tests/payroll/work/gui/docwindows.h"
#include "tests/support/docholder.h"

#include "payroll/work/gui/formdocsinput.h"
#include "payroll/work/gui/griddocinp.h"

#include <QComboBox>
#include <QTableWidget>

namespace {

// Template 5 "Премия" of place 1 (the tasks of taskdata.h, March 2024):
// the sum of code 102 for the month before and the hand-given sum of code
// 101, by default in calculation 1 "Основной". Document 60 by it holds
// the bonus of employee 6 and one of employee 1 in his closed "Аванс".
class DocInputTest : public DocWindowsTest {
protected:
    void SetUp() override
    {
        DocWindowsTest::SetUp();
        // The sequence is set to 100, so a document made by a test gets a number from 101 on. The
        // tests find new rows by ID>100 or OrdCode>100, which leaves document 60 out.
        Exec(QStringLiteral(
            "INSERT INTO ZpInpTempl (ID, Shifr, Name, ClcID) VALUES (5, 'П', 'Премия', 1);"
            "INSERT INTO ZpITLst (HdrCode, Num, NuCode, ParIndex, Title, MDiff) VALUES"
            " (5, 1, 102, 2, 'Премия', -1), (5, 2, 101, 7, 'Вручную', 0);"
            "INSERT INTO ZpDocs (ID, Kind, RegNum, RegDate, Place, ItemCode, CalcMY, Comm) VALUES"
            " (60, 20, '1', DATE '2024-03-04', 1, 5, DATE '2024-03-01', 'Премия (102 за Февраль 2024)');"
            "INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, pSum, Place, OrdCode, Calced) VALUES"
            " (70, 1, 102, DATE '2024-03-01', DATE '2024-02-01', 2, 300, 1, 60, 0),"
            " (71, 6, 102, DATE '2024-03-01', DATE '2024-02-01', 2, 500, 1, 60, 0);"
            "SELECT setval(pg_get_serial_sequence('zpdocs', 'id'), 100);"));
    }
    // The card opens and closes within the last press, so cardStep must be set before this is
    // called.
    void ChangeDoc60()
    {
        Open(20, 5);
        ClickRow(60);
        Press("BtnChange");
    }
    static TFormDocsInput& Card(QDialog& dialog) { return *qobject_cast<TFormDocsInput*>(&dialog); }
    static QTableWidget* Table(QDialog& dialog)
    {
        TGridDocInp* rows = Card(dialog).Rows();
        return rows->Grid();
    }
    // Types key by key where the focus is (an editor the first key or Enter
    // opened takes the next ones), then the key, letting the grid move on.
    static void Keys(const QString& text, Qt::Key then)
    {
        // With an empty text only the closing key is sent, which is how a cell is passed over.
        for (const QChar ch : text) {
            ModalDriver::Type(QString(ch));
            QApplication::processEvents();
        }
        ModalDriver::Key(then);
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Clicks the cell, opens it with Enter and types the text, then the key.
    static void TypeInto(QTableWidget* table, int row, int column, const QString& text, Qt::Key then)
    {
        table->setFocus();
        // visualRect is in the coordinates of the viewport, so the click has to go there and not
        // to the table itself.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(table->model()->index(row, column)).center());
        QApplication::processEvents();
        ModalDriver::Key(Qt::Key_Return);
        Keys(text, then);
    }
    // Joins the cells of a row with bars. A cell without an item counts as empty, so "300|" at the
    // end of a row means an empty last cell, which differs from "300|0".
    static QStringList ShownCells(QTableWidget* table)
    {
        QStringList rows;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column)
                cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
            rows << cells.join(u'|');
        }
        return rows;
    }
    // concat_ws drops NULL columns without a trace, so a caller that wants to see them wraps them
    // in COALESCE. The order is by employee and code, not by the order of typing.
    QString Tasks(const QString& columns, const QString& where)
    {
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', %1), ';' ORDER BY EmpCode, NuCode)"
                                     " FROM ZpZdn WHERE %2")
                          .arg(columns, where));
    }
};

} // namespace

TEST_F(DocInputTest, a_clerk_types_employees_and_sums_row_by_row_and_each_filled_cell_becomes_a_task)
{
    Open(20, 5);
    QStringList titles, shown;
    QString calc;
    // Starts as the opposite of what is expected, so the test fails if the card step never runs.
    bool stillOpen = true;
    cardStep = [&](QDialog& card) {
        QTableWidget* table = Table(card);
        for (int column = 0; column < table->columnCount(); ++column)
            titles << table->horizontalHeaderItem(column)->text();
        calc = Card(card).EClc()->currentText();
        // The beginning of a name in small letters is enough: Enter picks the employee and moves
        // on to the first sum.
        TypeInto(table, 0, 0, QStringLiteral("кузн"), Qt::Key_Return);
        Keys(QStringLiteral("1500,5"), Qt::Key_Tab);
        // Tab on the last cell writes the row and opens a new one.
        Keys(QStringLiteral("0"), Qt::Key_Tab);
        Keys(QStringLiteral("Орлов"), Qt::Key_Return);
        // Only the first sum is given for this employee; the cell of code 101 stays empty, to set
        // it apart from the typed 0 in the row above.
        Keys(QStringLiteral("0"), Qt::Key_Return);
        shown = ShownCells(table);
        Save(card);
        stillOpen = card.isVisible();
    };
    Press("BtnAdd");
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormDocsInput")});
    EXPECT_FALSE(stillOpen) << dialogs_.MessageTexts().join(u'/').toStdString();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Фамилия, Имя, Отчество"), QStringLiteral("Премия"),
                                   QStringLiteral("Вручную")}));
    EXPECT_EQ(calc, QStringLiteral("Основной")) << "a new document takes the template's calculation";
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Кузнецова Мария Ильинична|1500,5|0"),
                                  QStringLiteral("Орлов Пётр Андреевич|0|")}));
    const QString doc = Scalar(QStringLiteral("SELECT ID FROM ZpDocs WHERE ID>100"));
    ASSERT_FALSE(doc.isEmpty());
    // Document 60 has number 1, and the new one gets 2.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', RegNum, Kind, ItemCode) FROM ZpDocs WHERE ID=") + doc),
              QStringLiteral("2|20|5"));
    // A sum of code 102 goes to pSum with Calced 0 and belongs to February, the month before. The
    // hand-given one of code 101 goes to cSum with Calced 1 and belongs to March. A 0 typed for
    // code 102 still makes a task, with pSum left NULL, while the empty cell of employee 8 makes
    // none.
    EXPECT_EQ(Tasks(QStringLiteral("EmpCode, NuCode, COALESCE(pSum::text, '-'), COALESCE(cSum::text, '-'), Calced,"
                                   " RepMY, ClcID"),
                    QStringLiteral("OrdCode=") + doc),
              QStringLiteral("6|101|-|0|1|2024-03-01|1;6|102|1500.5|-|0|2024-02-01|1;8|102|-|-|0|2024-02-01|1"));
}

TEST_F(DocInputTest, a_row_with_sums_but_no_employee_is_refused_and_nothing_is_written)
{
    Open(20, 5);
    bool stillOpen = false;
    cardStep = [&](QDialog& card) {
        // Column 1 is the first sum; the name in column 0 is left blank.
        TypeInto(Table(card), 0, 1, QStringLiteral("100"), Qt::Key_Return);
        Save(card);
        stillOpen = card.isVisible();
        // The refused save leaves the card open, so the step has to close it itself.
        card.reject();
    };
    Press("BtnAdd");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Задайте работника")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpZdn WHERE OrdCode>100")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpDocs WHERE ID>100")), QStringLiteral("0"))
        << "the document cancelled before anything was written goes";
}

TEST_F(DocInputTest, a_row_of_a_closed_calculation_stays_and_another_row_is_deleted_after_the_question)
{
    QStringList before, after;
    bool closedEditable = true;
    cardStep = [&](QDialog& card) {
        QTableWidget* table = Table(card);
        before = ShownCells(table);
        // Row 0 is employee 1, whose "Аванс" is closed, so his sum must not be open to typing.
        closedEditable = (table->item(0, 1)->flags() & Qt::ItemIsEditable) != 0;
        table->setFocus();
        table->setCurrentCell(0, 1);
        ModalDriver::Key(Qt::Key_Delete, Qt::ControlModifier);
        // The answer is prepared after the first deletion, which only gives a message, and before
        // the second, which asks the question.
        dialogs_.AnswerMessage(mrYes);
        // The refused deletion removed nothing, so employee 6 is still in row 1.
        table->setCurrentCell(1, 1);
        ModalDriver::Key(Qt::Key_Delete, Qt::ControlModifier);
        after = ShownCells(table);
        Save(card);
    };
    ChangeDoc60();
    EXPECT_EQ(before, (QStringList{QStringLiteral("Иванов Иван Иванович|300|"),
                                   QStringLiteral("Кузнецова Мария Ильинична|500|")}));
    EXPECT_FALSE(closedEditable);
    // Stops the test here if a message is lacking, since at(0) and at(1) need both to exist.
    ASSERT_GE(dialogs_.MessageTexts().size(), 2);
    EXPECT_EQ(dialogs_.MessageTexts().at(0),
              QStringLiteral("У данного работника расчет \"Аванс\" закрыт. Удаление невозможно."));
    EXPECT_EQ(dialogs_.MessageTexts().at(1), QStringLiteral("Удалить запись?"));
    EXPECT_EQ(after, QStringList{QStringLiteral("Иванов Иван Иванович|300|")});
    // Task 71 went with its row, and the task of the closed calculation is still there.
    EXPECT_EQ(Tasks(QStringLiteral("KeyZdn"), QStringLiteral("OrdCode=60")), QStringLiteral("70"));
}

TEST_F(DocInputTest, a_document_another_user_holds_is_refused_and_a_calculation_closed_meanwhile_stops_the_row)
{
    // The other user has document 60 open: the clerk only views it.
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpDocs"), QStringLiteral("60"), QStringLiteral("Другая программа"));
    bool editable = true;
    cardStep = [&](QDialog& card) {
        // Row 1 belongs to employee 6, whose calculation is open at this point, so only the other
        // user's hold can make the cell read-only.
        editable = (Table(card)->item(1, 1)->flags() & Qt::ItemIsEditable) != 0;
        card.reject();
    };
    ChangeDoc60();
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("petrov")))
        << dialogs_.MessageTexts().first().toStdString();
    EXPECT_FALSE(editable);
    holder.Connection().Exec(QStringLiteral("SELECT * FROM LwUnlockDoc('ZpDocs', '60')"));

    // Now the clerk changes it; the other is refused the document, and his
    // payment sheet closing employee 6's "Аванс" stops the clerk's change.
    dialogs_.Clear();
    QString otherLock;
    QStringList shown;
    cardStep = [&](QDialog& card) {
        // Asked while the card is open, because that is when the clerk holds the document.
        otherLock = Scalar(QStringLiteral("SELECT IsLock FROM LwLockDoc('ZpDocs', '60', '', 1, 'petrov', 'Другая')"));
        // The calculation is closed only after the card has read its rows. The cell can therefore
        // still be typed into, and the closing has to be noticed when the row is changed.
        Exec(QStringLiteral(
            "INSERT INTO ZpClcEmp(EmpCode, CalcMY, ClcID, VedCode) VALUES (6, DATE '2024-03-01', 2, 9)"));
        TypeInto(Table(card), 1, 1, QStringLiteral("900"), Qt::Key_Return);
        Save(card);
        shown = ShownCells(Table(card));
        card.reject();
    };
    ChangeDoc60();
    EXPECT_EQ(otherLock, QStringLiteral("1"));
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("У данного работника расчет закрыт. Изменение невозможно.")});
    // The sum is still 500: the typed 900 did not reach the task.
    EXPECT_EQ(Tasks(QStringLiteral("pSum"), QStringLiteral("KeyZdn=71")), QStringLiteral("500"));
}

TEST_F(DocInputTest, a_typed_name_with_a_quote_finds_its_employee_and_namesakes_are_told_apart_by_number)
{
    // The doubled quote is SQL's way of writing one, so the stored name is Д'Артаньян Шарль.
    Exec(QStringLiteral("INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Place, BegDate, Podr, Kat, GrpCode)"
                        " VALUES (10, 3, 600, '61', 'Д''Артаньян Шарль', 1, DATE '2020-01-01', 11, 12, 13)"));
    Open(20, 5);
    QStringList shown;
    cardStep = [&](QDialog& card) {
        QTableWidget* table = Table(card);
        TypeInto(table, 0, 0, QStringLiteral("д'арт"), Qt::Key_Return);
        Keys(QStringLiteral("100"), Qt::Key_Return);
        // Nothing is typed for code 101. Tab on this last cell opens the next row, and no task
        // comes of the empty cell.
        Keys(QString(), Qt::Key_Tab);
        // Employees 1 and 2 share a name; the choice names each with his
        // number.
        Keys(QStringLiteral("Иванов Иван Иванович (12)"), Qt::Key_Return);
        Keys(QStringLiteral("200"), Qt::Key_Return);
        shown = ShownCells(table);
        Save(card);
    };
    Press("BtnAdd");
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("Д'Артаньян Шарль|100|"), QStringLiteral("Иванов Иван Иванович|200|")}));
    // The number 12 in brackets led to employee 2 and not to his namesake 1. He comes first here
    // because the tasks are sorted by employee, though he was typed second.
    EXPECT_EQ(Tasks(QStringLiteral("EmpCode, NuCode, pSum"), QStringLiteral("OrdCode>100")),
              QStringLiteral("2|102|200;10|102|100"));
}
