/*
 * Drives the social tax card through its widgets and compares what it shows with what it leaves in
 * the database. A test opens card 901 through the fixture, takes the tax grid from it, types into
 * cells by row and column, then saves or cancels and reads the stored lines back. Month lines
 * carry a source, 0 for imported figures and 1 for those typed by hand, and the tests check that a
 * correction is stored beside the import instead of replacing it. The last three cover a failing
 * write, a lock held elsewhere and a concurrent change.
 */
#include "davoruz/cards/gui/esncardform.h"

#include "davoruz/cards/gui/invsprav.h"
#include "davoruz/core/gui/inccardform.h"
#include "libmain/data/dataset.h"
#include "platform/pg/pgconnection.h"
#include "tests/davoruz/cards/gui/esncardfixture.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/support/docholder.h"

namespace {

TEST_F(EsnCardTest, the_card_opens_on_its_tax_page_with_the_persons_figures_from_every_source)
{
    TEsnCardForm& card = OpenCard(901);
    ASSERT_TRUE(qobject_cast<TEsnCardForm*>(&card));
    EXPECT_TRUE(card.windowTitle().startsWith(QStringLiteral("Карточка единого социального налога")));
    EXPECT_EQ(card.Pages()->currentIndex(), int(TEsnCardForm::kPageTax));
    EXPECT_EQ(card.CbSrcId()->currentText(), QStringLiteral("Суммарные данные"));
    EXPECT_EQ(card.LFio()->text(), QStringLiteral("Петров Петр Ильич"));
    EXPECT_FALSE(card.findChild<QLineEdit*>(QStringLiteral("EYear"))->isEnabled());
    TGridEsnTax* grid = Tax();
    ASSERT_TRUE(grid);
    QAbstractItemModel* model = grid->Grid()->model();
    // Two rows a month: the month's own figures at the even row 2*(month-1), and the year to date
    // right below. February is therefore rows 2 and 3, and December's year to date is row 23.
    EXPECT_EQ(model->rowCount(), 24);
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Необлаг. во все фонды"));
    EXPECT_EQ(model->headerData(17, Qt::Horizontal).toString(), QStringLiteral("Накопит. часть взноса"));
    EXPECT_EQ(Shown(grid, 0, 0), QStringLiteral("Январь"));
    EXPECT_EQ(Shown(grid, 1, 0), QStringLiteral("с нач. года"));
    EXPECT_EQ(Shown(grid, 0, 1), QStringLiteral("10 000,00"));
    EXPECT_EQ(Shown(grid, 2, 1), QStringLiteral("12 000,00"));
    // 10 000,00 of January plus 12 000,00 of February.
    EXPECT_EQ(Shown(grid, 3, 1), QStringLiteral("22 000,00")) << "February from the start of the year";
    EXPECT_EQ(Shown(grid, 2, 3), QStringLiteral("300,00"));
    EXPECT_EQ(Shown(grid, 0, 5), QStringLiteral("10 000,00")) << "the base is computed";
    EXPECT_EQ(Shown(grid, 4, 1), QString()) << "a zero shows blank";
    Shot(card, "esncardform");

    // The person's page is shown but never edited here.
    card.Pages()->setCurrentIndex(TEsnCardForm::kPageCard);
    QApplication::processEvents();
    EXPECT_FALSE(card.Pages()->widget(TEsnCardForm::kPageCard)->isEnabled());
    EXPECT_EQ(card.findChild<QLineEdit*>(QStringLiteral("EInn"))->text(), QStringLiteral("771234567890"));
    TGridInvSprav* certificates = card.InvSpravList();
    ASSERT_TRUE(certificates);
    EXPECT_EQ(certificates->GetDataSet()->RowCount(), 1);
    EXPECT_EQ(certificates->Grid()->model()->data(certificates->Grid()->model()->index(0, 0)).toString(),
              QStringLiteral("МСЭ-1"));
    Shot(card, "esncardform-card");
}

TEST_F(EsnCardTest, a_figure_typed_as_not_paid_into_any_fund_clears_the_other_exempt_kind_and_is_saved)
{
    OpenCard(901);
    TGridEsnTax* grid = Tax();
    ASSERT_TRUE(grid);
    // Column 3 shows kinds 02 and 04 together: its 300,00 comes from an imported line of kind 04.
    // Typing a sum here makes that the whole figure of the cell, stored under 02.
    TypeInto(grid, 2, 3, QStringLiteral("1 500,5"));
    EXPECT_EQ(Shown(grid, 2, 3), QStringLiteral("1 500,50"));
    EXPECT_EQ(Shown(grid, 3, 3), QStringLiteral("1 500,50")) << "the year to date follows";
    TypeInto(grid, 4, 9, QStringLiteral("abc"));
    EXPECT_EQ(Shown(grid, 4, 9), QString()) << "a text that is no number is 0";
    TypeInto(grid, 4, 1, QStringLiteral("700.25"));
    // March to date: the 22 000,00 up to February plus 700.25. The figure was typed with a point
    // and the earlier one with a comma and a space, so both ways of writing are read.
    EXPECT_EQ(Shown(grid, 5, 1), QStringLiteral("22 700,25"));
    ASSERT_TRUE(Save());
    // Each stored line reads as month:sum:source, the lines being separated by blanks.
    EXPECT_EQ(Sums(901, "02"), QStringLiteral("2:1500.50:1"));
    EXPECT_EQ(Sums(901, "04"), QStringLiteral("2:300.00:0 2:-300.00:1")) << "the imported line stays, offset";
    // The typed March figure becomes a line of source 1, while the imported lines of January and
    // February keep their sums and source 0.
    EXPECT_EQ(Sums(901, "01"), QStringLiteral("1:10000.00:0 2:12000.00:0 3:700.25:1"));
    EXPECT_EQ(Sums(901, "08"), QStringLiteral("1:10000.00:0"));
}

// What a cell takes while the card is edited with every source shown.
struct TEsnCellCase {
    const char* what;
    int row;
    int column;
    // Checked twice: by whether the shown text changes after typing, and by the grid's own
    // read-only answer, which must be the opposite.
    bool takes;
};

TEST_F(EsnCardTest, only_the_months_own_written_figures_take_input)
{
    OpenCard(901);
    TGridEsnTax* grid = Tax();
    ASSERT_TRUE(grid);
    const TEsnCellCase cases[] = {
        {"the month's payments", 0, 1, true},
        {"the month's disabled relief", 0, 7, true},
        {"the funded part", 0, 17, true},
        {"the month's name", 0, 0, false},
        {"the year to date", 1, 1, false},
        {"the year to date of the funded part", 23, 17, false},
        {"the base except the social fund", 0, 5, false},
        {"the base of the social fund", 0, 6, false},
    };
    for (const TEsnCellCase& c : cases) {
        // Read afresh for each case, because the figure typed into January's payments also moves
        // the year to date that a later case looks at.
        const QString before = Shown(grid, c.row, c.column);
        TypeInto(grid, c.row, c.column, QStringLiteral("4321"));
        EXPECT_EQ(Shown(grid, c.row, c.column) != before, c.takes) << c.what;
        // IsCellReadOnly takes the column first, while Shown and TypeInto take the row first.
        EXPECT_EQ(grid->IsCellReadOnly(c.column, c.row), !c.takes) << c.what;
    }
}

TEST_F(EsnCardTest, with_the_payrolls_data_alone_and_in_view_mode_the_table_is_read_only)
{
    TEsnCardForm& card = OpenCard(901);
    TGridEsnTax* grid = Tax();
    ASSERT_TRUE(grid);
    card.CbSrcId()->setFocus();
    // Home picks the first entry of the source list, the payroll's data, which is source mode 0.
    QTest::keyClick(card.CbSrcId(), Qt::Key_Home);
    QApplication::processEvents();
    EXPECT_EQ(card.CbSrcId()->currentText(), QStringLiteral("Данные из вагебука"));
    EXPECT_EQ(card.MonthList().SourceMode, 0);
    TypeInto(grid, 0, 1, QStringLiteral("5"));
    EXPECT_EQ(Shown(grid, 0, 1), QStringLiteral("10 000,00"));
    for (int column = 1; column <= 17; ++column)
        EXPECT_TRUE(grid->IsCellReadOnly(column, 0)) << column;
    // Back to the hand corrections alone: the imported figures are not among them.
    QTest::keyClick(card.CbSrcId(), Qt::Key_Down);
    QApplication::processEvents();
    // January's 10 000,00 is a line of source 0, so the cell is blank here, and the 5 typed next
    // is the whole figure instead of a change to the import.
    EXPECT_EQ(Shown(grid, 0, 1), QString());
    TypeInto(grid, 0, 1, QStringLiteral("5"));
    EXPECT_EQ(Shown(grid, 0, 1), QStringLiteral("5,00"));
    card.reject();
    QApplication::processEvents();
    EXPECT_EQ(Sums(901, "01"), QStringLiteral("1:10000.00:0 2:12000.00:0")) << "cancelled: nothing written";

    OpenCard(901, kOpView);
    // The card has been opened anew, so its grid is fetched again; the earlier pointer belongs to
    // the cancelled card.
    grid = Tax();
    ASSERT_TRUE(grid);
    EXPECT_FALSE(grid->GetAllowEdit());
    QAbstractItemModel* model = grid->Grid()->model();
    for (int column = 1; column <= 17; ++column)
        EXPECT_FALSE(model->flags(model->index(0, column)) & Qt::ItemIsEditable) << column;
}

TEST_F(EsnCardTest, a_save_whose_last_statement_fails_keeps_nothing_and_the_card_open)
{
    OpenCard(901);
    // The write of the card and its month lines together is the income cards' base's.
    ASSERT_NE(qobject_cast<TIncCardForm*>(card_.get()), nullptr);
    auto* tabNum = card_->findChild<QLineEdit*>(QStringLiteral("ETabNum"));
    ASSERT_TRUE(tabNum);
    // A field of the card's own row is changed along with a month line, so that the failure shows
    // whether both are undone together. Tab leaves the field, as a clerk would after typing.
    ModalDriver::Retype(tabNum, QStringLiteral("77"));
    QTest::keyClick(tabNum, Qt::Key_Tab);
    TypeInto(Tax(), 0, 17, QStringLiteral("250"));
    // The month lines are written last; the server refuses the last of them.
    Exec(QStringLiteral("CREATE FUNCTION RefuseFundedPart() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN IF NEW.LstSum=250 THEN RAISE EXCEPTION 'строка не записана'; END IF;"
                        " RETURN NEW; END $$;"
                        " CREATE TRIGGER RefuseFundedPart BEFORE INSERT ON IncLst FOR EACH ROW"
                        " EXECUTE FUNCTION RefuseFundedPart()"));
    {
        // The reader lives for the refused save alone; the second save below has to go through
        // without it.
        ProgramWindowsReader clerk;
        EXPECT_FALSE(Save());
        EXPECT_TRUE(clerk.Texts().join(u'|').contains(QStringLiteral("строка не записана")));
    }
    // The card's row had been changed to 77 in the same save, so the old 17 proves that the failed
    // line rolled it back as well.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TabNum FROM IncCards WHERE CardKey=901")), QStringLiteral("17"));
    EXPECT_EQ(Sums(901, "19"), QString());
    EXPECT_EQ(Sums(901, "01"), QStringLiteral("1:10000.00:0 2:12000.00:0")) << "the imported lines are kept";
    Exec(QStringLiteral("DROP TRIGGER RefuseFundedPart ON IncLst"));
    // Nothing is typed again: 77 and 250 are still in the open card and are written by this second
    // attempt.
    EXPECT_TRUE(Save()) << "the card is still open and saves once the lines can be written";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TabNum FROM IncCards WHERE CardKey=901")), QStringLiteral("77"));
    EXPECT_EQ(Sums(901, "19"), QStringLiteral("1:250.00:1"));
}

TEST_F(EsnCardTest, a_card_another_user_holds_opens_for_viewing_with_his_name)
{
    DocHolder other(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    other.Lock(QStringLiteral("IncCards"), QStringLiteral("901"), QStringLiteral("Вагебук"),
               QStringLiteral("Налоговая карточка"));
    // The answer is set before the card is opened, because the question about the lock comes up
    // during the opening. Yes leads to the card in view mode.
    dialogs_.AnswerMessage(mrYes);
    OpenCard(901);
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("Пользователь: Петрова")))
        << dialogs_.MessageTexts().first().toStdString();
    EXPECT_EQ(card_->Mode(), kOpView);
    EXPECT_FALSE(Tax()->GetAllowEdit());
    other.Close();
}

TEST_F(EsnCardTest, figures_another_user_saved_meanwhile_are_not_overwritten_unseen)
{
    OpenCard(901);
    TGridEsnTax* grid = Tax();
    TypeInto(grid, 0, 12, QStringLiteral("100"));
    // The other user's save (an import of the payroll's results) lands first.
    Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg) SELECT IncKey, 901, 3,"
                        " 5000, 0, 1 FROM IncTypes WHERE Kind=10 AND Shifr='01'"));
    // The card was read before March's line appeared, so the save is refused although the clerk
    // touched a different kind and month.
    EXPECT_FALSE(Save());
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("изменил другой пользователь")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Sums(901, "01"), QStringLiteral("1:10000.00:0 2:12000.00:0 3:5000.00:0"));
    // The typed 100 belongs to kind 10 and must not reach the database, while the other user's
    // March line above stays.
    EXPECT_EQ(Sums(901, "10"), QString());
}

} // namespace
