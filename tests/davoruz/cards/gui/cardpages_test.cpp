/*
 * Drives the tax card form with simulated tab switches, keys and clicks, then checks both what its
 * pages display and which rows a save leaves in PostgreSQL. The derived fixtures add rows to the
 * shared card fixture, so the tests start from the same cards and differ in the data inserted
 * before a card is opened. A call that opens a modal dialog does not return until the dialog
 * closes, so the ModalDriver callback that answers it has to be in place first. In the month grids
 * the column is the month and column 13 the year; Cell and Amount take the column first, then the
 * row.
 */
#include "davoruz/cards/gui/cardform.h"

#include "davoruz/cards/gui/gridcards.h"
#include "davoruz/cards/gui/gridretax.h"
#include "davoruz/certs/gui/formcreatedoc.h"
#include "davoruz/certs/gui/griddocs.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/gui/kladdress.h"
#include "tests/davoruz/cards/gui/cardfixture.h"
#include "tests/davoruz/certs/certfixture.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/support/docholder.h"

#include <QGroupBox>
#include <QLabel>

namespace {

// The card fixture with the catalogue's groups of the month pages given a
// member each: a basic-rate income "2000" and a prize income "2740".
class CardPagesTest : public CardFormTest {
protected:
    void SetUp() override
    {
        CardFormTest::SetUp();
        // The cross join pairs headers with incomes and the WHERE keeps two of the pairs. The
        // headers of Kind 18 are not created here, so the base fixture must supply them: without
        // them the second INSERT would add no member and raise no error.
        Exec(QStringLiteral(
            "INSERT INTO IncTypes (Kind, Shifr, Name) VALUES (0, '2000', 'Оплата труда'), (0, '2740', 'Призы');"
            "INSERT INTO IncTypeLst (HdrCode, Code) SELECT g.IncKey, d.IncKey FROM IncTypes g, IncTypes d"
            " WHERE g.Kind=18 AND d.Kind=0 AND ((g.Shifr='SovIncSums' AND d.Shifr='2000')"
            " OR (g.Shifr='PrPriz____' AND d.Shifr='2740'))"));
        // The types and members just inserted reach the program's catalogue through this call, so
        // it has to follow the INSERTs and come before a card is opened.
        LoadIncCatalogue();
    }
    // The month page of the card shown by its tab, its grid.
    TNumericGrid* ShowPage(int index)
    {
        card_->Pages()->setCurrentIndex(index);
        // Events queued by the tab change are handled here, before the page is asked for its grid.
        QApplication::processEvents();
        TChildCardGrid* page = card_->PageGrid(index);
        // Google Test's ASSERT macros return without a value, so a function with a result has to
        // use EXPECT. A missing page is reported here and comes back as null, which the callers
        // stop on with ASSERT_TRUE.
        EXPECT_TRUE(page) << index;
        return page ? page->Grid() : nullptr;
    }
    // The sub-page of "Основной доход" shown by its tab.
    QWidget* ShowMainPage(int index)
    {
        // The main page is itself a tab widget, so the outer tab is switched first and the inner
        // one after it. Inner index 0 holds TGridIncBasic, 1 TGridDeductBasic and 2 TGridIncTax,
        // as the casts in the tests show.
        card_->Pages()->setCurrentIndex(TCardForm::kPageMain);
        auto* host = qobject_cast<QTabWidget*>(card_->Pages()->currentWidget());
        EXPECT_TRUE(host);
        host->setCurrentIndex(index);
        QApplication::processEvents();
        return host->currentWidget();
    }
    static QString Amount(TNumericGrid* grid, int column, int row)
    {
        // The displayed amount separates thousands with a no-break space. Turning it into a plain
        // space lets the tests write "1 000,00" with ordinary characters; without it the
        // comparisons would fail on strings that look alike.
        return TNumericGrid::DisplayAmount(grid->Cell(column, row)).replace(QChar(0xA0), u' ');
    }
};

// Two figures are typed for February: 1 000 of prizes in row 1 and 300 in row 8. The rest follows
// from them: base 1 000, tax 1 000 × 35 % = 350, owed 350 − 300 = 50. The save must write two
// lines, 2740 for the prizes and 2PrTax____ for the 300, and none for the computed rows.
TEST_F(CardPagesTest, the_benefits_page_computes_the_35_percent_tax_and_stores_only_what_was_typed)
{
    OpenCard(901);
    TNumericGrid* grid = ShowPage(TCardForm::kPageProfit);
    ASSERT_TRUE(grid);
    ASSERT_TRUE(qobject_cast<TGridProfit*>(card_->PageGrid(TCardForm::kPageProfit)));
    EXPECT_EQ(grid->Cell(0, 1), QStringLiteral("Призы, выигрыши"));
    EXPECT_EQ(grid->Cell(0, 12), QStringLiteral("Возвращено"));
    for (int row : {6, 7, 9, 10})
        EXPECT_TRUE(grid->IsClosedCell(2, row)) << row;
    EnterAmount(grid, 2, 1, QStringLiteral("1000"));
    EnterAmount(grid, 2, 8, QStringLiteral("300"));
    EXPECT_EQ(Amount(grid, 2, 6), QStringLiteral("1 000,00")) << "the base";
    EXPECT_EQ(Amount(grid, 2, 7), QStringLiteral("350,00")) << "35 % of it";
    EXPECT_EQ(Amount(grid, 2, 9), QStringLiteral("50,00")) << "the person still owes";
    EXPECT_EQ(Amount(grid, 13, 1), QStringLiteral("1 000,00"));
    EnterAmount(grid, 2, 7, QStringLiteral("999"));
    EXPECT_EQ(Amount(grid, 2, 7), QStringLiteral("350,00")) << "a computed row takes nothing";
    Shot(*card_, "cardform-profit");
    ASSERT_TRUE(Save());
    EXPECT_EQ(Lines(901), QStringLiteral("2740:2:1000.00:1 2PrTax____:2:300.00:1"));
}

TEST_F(CardPagesTest, the_tax_page_sums_the_year_by_rate_and_takes_nothing_typed)
{
    // Each code in the VALUES list becomes one January line of card 901. The Kind condition keeps
    // a catalogue row of another kind with the same Shifr, such as a group header, from adding a
    // second line.
    Exec(QStringLiteral("INSERT INTO IncLst (CardCode, IncCode, iMonth, LstSum, SrcId)"
                        " SELECT 901, IncKey, 1, v, 1 FROM IncTypes, (VALUES ('1DvSum____', 1000), ('1DvTax____', 50),"
                        " ('2740', 2000), ('2PrTax____', 700), ('2000', 10000), ('0BasTax___', 1000)) AS x (s, v)"
                        " WHERE Shifr=s AND Kind IN (0, 4)"));
    OpenCard(901);
    TNumericGrid* grid = ShowPage(TCardForm::kPageTax);
    ASSERT_TRUE(grid);
    ASSERT_TRUE(qobject_cast<TGridTaxItog*>(card_->PageGrid(TCardForm::kPageTax)));
    EXPECT_EQ(grid->Cell(1, 0), QStringLiteral("Исчислено"));
    EXPECT_EQ(grid->Cell(0, 5), QStringLiteral("Итого"));
    struct Case {
        int column;
        int row;
        const char* amount;
    };
    const Case cases[] = {
        {1, 1, "60,00"},    {2, 1, "50,00"},    {6, 1, "10,00"}, // 6 %: calculated, withheld, owed
        {1, 2, "1 300,00"}, {2, 2, "1 000,00"},                  // 13 %
        {1, 4, "700,00"},   {2, 4, "700,00"},                    // 35 %
        {1, 5, "2 060,00"}, {2, 5, "1 750,00"},                  // the total
    };
    for (const Case& c : cases)
        EXPECT_EQ(Amount(grid, c.column, c.row), QString::fromUtf8(c.amount)) << c.column << "/" << c.row;
    // The withheld tax can be typed on the month pages, but here it is a sum over the year, so the
    // cell is closed and the typed 5 leaves 1 000,00 in place.
    EXPECT_TRUE(grid->IsClosedCell(2, 2));
    EnterAmount(grid, 2, 2, QStringLiteral("5"));
    EXPECT_EQ(Amount(grid, 2, 2), QStringLiteral("1 000,00"));
    Shot(*card_, "cardform-taxitog");
}

// Enter in a cell the clerk may not change stays in the cell: it is no
// press of the card's own buttons, the certificate's among them, which the
// program offers on every card it may make one of.
TEST_F(CardPagesTest, enter_in_a_closed_cell_makes_no_certificate_of_the_card)
{
    Exec(QStringLiteral("INSERT INTO IncLst (CardCode, IncCode, iMonth, LstSum, SrcId)"
                        " SELECT 901, IncKey, 1, 10000, 1 FROM IncTypes WHERE Shifr='2000' AND Kind=0"));
    QStringList windows;
    // Records the name of any dialog that appears and rejects it, so an unexpected window shows up
    // in the list instead of leaving the test waiting in its modal loop.
    const ModalDriver clerk([&windows](QDialog& dialog) {
        windows << dialog.objectName();
        dialog.reject();
    });
    OpenCard(901);
    // The button has to be enabled for the test to mean anything: a disabled one could not react
    // to Enter, and the checks below would pass whatever the grid did with the key.
    ASSERT_TRUE(card_->BtnCertificate()->isEnabled());
    TNumericGrid* grid = ShowPage(TCardForm::kPageTax);
    ASSERT_TRUE(grid);
    ASSERT_TRUE(grid->IsClosedCell(2, 2));
    EnterAmount(grid, 2, 2, QStringLiteral("5"));
    EXPECT_TRUE(windows.isEmpty()) << windows.join(u'|').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM IncDocs")), QStringLiteral("0"));
    EXPECT_TRUE(card_->isVisible());
    EXPECT_EQ(card_->Pages()->currentIndex(), int(TCardForm::kPageTax));
}

// The incomes are corrections a clerk of another branch entered: saving
// what the page shows keeps them as they are.
TEST_F(CardPagesTest, the_basic_tax_page_takes_the_withheld_tax_month_by_month_and_adds_it_up_below)
{
    // generate_series makes one line of 10 000 for January and one for February, both with Reg 7.
    Exec(QStringLiteral(
        "INSERT INTO IncLst (CardCode, IncCode, iMonth, LstSum, SrcId, Reg)"
        " SELECT 901, IncKey, m, 10000, 1, 7 FROM IncTypes, generate_series(1, 2) m WHERE Kind=0 AND Shifr='2000'"));
    OpenCard(901);
    auto* page = qobject_cast<TGridIncTax*>(ShowMainPage(2));
    ASSERT_TRUE(page);
    TNumericGrid* grid = page->Grid();
    EXPECT_EQ(grid->Cell(0, 1), QStringLiteral("Налоговая база"));
    for (int row : {1, 2, 4, 5})
        EXPECT_TRUE(grid->IsClosedCell(1, row)) << row;
    // At 13 % a month's 10 000 gives 1 300. January withholds 1 000 and falls short by 300,
    // February withholds the full 1 300. Row 3 is the one that takes the typing; rows 1, 2, 4 and
    // 5 were found closed above.
    EnterAmount(grid, 1, 3, QStringLiteral("1000"));
    EnterAmount(grid, 2, 3, QStringLiteral("1300"));
    EXPECT_EQ(Amount(grid, 1, 2), QStringLiteral("1 300,00"));
    EXPECT_EQ(Amount(grid, 1, 4), QStringLiteral("300,00")) << "January's shortfall";
    // The lower grid runs from the start of the year, so its column 2 holds January and February
    // together: 10 000 + 10 000 of base and 1 000 + 1 300 withheld.
    TNumericGrid* year = page->GridY();
    EXPECT_EQ(Amount(year, 2, 1), QStringLiteral("20 000,00")) << "the base from the start of the year";
    EXPECT_EQ(Amount(year, 2, 3), QStringLiteral("2 300,00"));
    EXPECT_TRUE(year->IsClosedCell(2, 3)) << "the running figures are read only";
    Shot(*card_, "cardform-inctax");
    ASSERT_TRUE(Save());
    // Two 0BasTax___ lines join the two incomes, whose amounts are unchanged; the base, the
    // calculated tax and the shortfall leave no line of their own.
    EXPECT_EQ(Lines(901), QStringLiteral("0BasTax___:1:1000.00:1 0BasTax___:2:1300.00:1 2000:1:10000.00:1 "
                                         "2000:2:10000.00:1"));
}

TEST_F(CardPagesTest, the_opening_debts_are_one_balance_of_the_person_against_the_employer)
{
    // The opening balance is the line of month 0. Of the three certificates only the first counts
    // towards the previous income: the second belongs to the same card but has FlgDir 0, the third
    // belongs to card 902.
    Exec(QStringLiteral("INSERT INTO IncLst (CardCode, IncCode, iMonth, LstSum, SrcId, Reg)"
                        " SELECT 901, IncKey, 0, 250, 1, 1 FROM IncTypes WHERE Kind=4 AND Shifr='0BegDuty__';"
                        "INSERT INTO IncDocs (CardCode, FlgDir, iYear, BasicInc) VALUES (901, 1, 2025, 12345.6),"
                        " (901, 0, 2025, 99999), (902, 1, 2025, 777)"));
    OpenCard(901);
    auto* page = qobject_cast<TGridIncBasic*>(ShowMainPage(0));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->BegDutyMen()->text(), QStringLiteral("250,00"));
    EXPECT_EQ(page->BegDutyOrg()->text(), QString());
    // This text is read straight from the field and not through Amount, so the no-break space
    // stays in the expected string.
    EXPECT_EQ(page->PrevIncome()->text(), QStringLiteral("12\u00A0345,60")) << "the card's incoming certificates only";
    ModalDriver::Retype(page->BegDutyMen(), QString());
    ModalDriver::Retype(page->BegDutyOrg(), QStringLiteral("1 500,5"));
    Shot(*card_, "cardform-incbasic");
    ASSERT_TRUE(Save());
    EXPECT_EQ(Lines(901), QStringLiteral("0BegDuty__:0:-1500.50:1")) << "the employer's debt is negative";
}

// The recalculations of the card of 2012 of Петров.
class ReTaxPageTest : public CardPagesTest {
protected:
    void SetUp() override
    {
        CardPagesTest::SetUp();
        // The card's year matters to the tests below: with 2012 here the dialog offers 2011, the
        // year before, for a new recalculation.
        Exec(QStringLiteral("INSERT INTO IncCards (CardKey, iYear, Place, MainSpr, MainCode, CardNum, TabNum, iFamily)"
                            " VALUES (903, 2012, 1, 3, 10, 1, '17', 'Петров')"));
    }
    TGridReTax* ShowReTax()
    {
        card_->Pages()->setCurrentIndex(TCardForm::kPageReTax);
        QApplication::processEvents();
        auto* list = qobject_cast<TGridReTax*>(card_->ExistingPageForm(TCardForm::kPageReTax));
        EXPECT_TRUE(list);
        return list;
    }
    // Collects the SDir text of the list's rows in the order shown. One recalculation takes two
    // lines, so the size is twice the number of records.
    static QStringList Labels(TGridReTax* list)
    {
        QStringList labels;
        // Read without moving the list's current row.
        const TLwDataSet* rows = list->GetDataSet();
        for (int row = 0; row < rows->RowCount(); ++row)
            labels << rows->RowValue(row, rows->FieldIndex(QStringLiteral("SDir"))).toString();
        return labels;
    }
    QString ReTax()
    {
        // In SQL a NULL joined with || makes the whole text NULL, and string_agg skips it, so a
        // recalculation with an empty amount would vanish from the result; COALESCE shows it as
        // '-'. With no rows left the aggregate itself is NULL, which the check after the deletion
        // sees as an empty string.
        return Scalar(
            QStringLiteral("SELECT string_agg(CardCode || ':' || iYear || ':' || COALESCE(Income::numeric(19,2)"
                           "::text,'-') || ':' || COALESCE(Deduct::numeric(19,2)::text,'-') || ':'"
                           " || COALESCE(ReIncome::numeric(19,2)::text,'-'), ' ' ORDER BY i_Key)"
                           " FROM IncReTax"));
    }
};

// One record goes through its whole life in the same kind of dialog. The driver stays and only its
// callback is swapped before the Insert, Return and Delete keys, since each key is still being
// handled while its dialog is open.
TEST_F(ReTaxPageTest, the_clerk_enters_changes_and_deletes_a_recalculation_of_the_year_before_the_card)
{
    OpenCard(903);
    TGridReTax* list = ShowReTax();
    ASSERT_TRUE(list);
    QString yearShown;
    ModalDriver clerk([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormReTax*>(&dialog);
        ASSERT_TRUE(form);
        Shot(dialog, "formretax");
        auto* year = form->findChild<QLineEdit*>(QStringLiteral("EYear"));
        // The offered year is copied out because it can be read only while the dialog is open; the
        // check comes after it has closed.
        yearShown = year->text();
        // Return moves on from the year to the next fields, so 1000,5 lands in Income and 200 in
        // Deduct while the offered year stays untouched. The form is accepted by the click on its
        // button.
        year->setFocus();
        ModalDriver::Key(Qt::Key_Return);
        ModalDriver::Type(QStringLiteral("1000,5"));
        ModalDriver::Key(Qt::Key_Return);
        ModalDriver::Type(QStringLiteral("200"));
        ModalDriver::Key(Qt::Key_Return);
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    });
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_EQ(yearShown, QStringLiteral("2011"));
    // The amount that was not typed is stored as 0.00 and not as NULL, which ReTax would have
    // shown as '-'.
    EXPECT_EQ(ReTax(), QStringLiteral("903:2011:1000.50:200.00:0.00"));
    // The first line names the year recalculated, the second the year of the card itself.
    EXPECT_EQ(Labels(list), (QStringList{QStringLiteral("Отражено в налоговой карточке за 2011 год"),
                                         QStringLiteral("Результаты перерасчета за 2012 год")}));
    Shot(*card_, "cardform-retax");

    clerk.SetDrive([](QDialog& dialog) {
        auto* form = qobject_cast<TFormReTax*>(&dialog);
        ASSERT_TRUE(form);
        ModalDriver::Retype(form->findChild<QLineEdit*>(QStringLiteral("EReIncome")), QStringLiteral("900"));
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    });
    list->Grid()->setFocus();
    // Down goes to the second line of the same record. Opening it from there and changing only
    // EReIncome must alter the existing row, leaving 1000.50 and 200.00 as they were.
    QTest::keyClick(list->Grid(), Qt::Key_Down);
    QTest::keyClick(list->Grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(ReTax(), QStringLiteral("903:2011:1000.50:200.00:900.00"))
        << "either line edits the one row " << clerk.Runs() << dialogs_.MessageTexts().join(u'|').toStdString();

    // Deletion also passes through this dialog and is confirmed with OK. The qobject_cast check
    // has to come first, because static_cast does not test the type at run time.
    clerk.SetDrive([](QDialog& dialog) {
        ASSERT_TRUE(qobject_cast<TFormReTax*>(&dialog));
        QTest::mouseClick(static_cast<TFormReTax&>(dialog).BtnOk(), Qt::LeftButton);
    });
    // Set before the key is pressed, since a question put during the deletion has to be answered
    // while the key is still being handled.
    dialogs_.SetDefaultMessageAnswer(mrYes);
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(ReTax(), QString());
    EXPECT_TRUE(Labels(list).isEmpty());
}

TEST_F(ReTaxPageTest, a_card_another_clerk_holds_shows_its_recalculations_without_letting_them_change)
{
    Exec(QStringLiteral("INSERT INTO IncReTax (CardCode, iYear, Income) VALUES (903, 2010, 10), (903, 2011, 20),"
                        " (903, 2010, 30)"));
    // A second holder takes the lock on card 903 before the form opens. It keeps it until Close at
    // the end, so the whole test runs against a held card.
    DocHolder other(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    other.Lock(QStringLiteral("IncCards"), QStringLiteral("903"), QStringLiteral("Вагебук"),
               QStringLiteral("Налоговая карточка"));
    // The answer is prepared in advance because the message comes up inside OpenCard; the card
    // then opens in kOpView.
    dialogs_.AnswerMessage(mrYes);
    OpenCard(903);
    ASSERT_EQ(card_->Mode(), kOpView);
    TGridReTax* list = ShowReTax();
    ASSERT_TRUE(list);
    // Three records give six lines, so index 4 begins the third record. The row of 2011 was
    // inserted second, between two of 2010; finding it last shows that the list goes by year and
    // not by order of entry.
    EXPECT_EQ(Labels(list).size(), 6);
    EXPECT_EQ(Labels(list).at(4), QStringLiteral("Отражено в налоговой карточке за 2011 год"));
    int cards = 0;
    // Counts dialogs and closes them, so a form opened by mistake fails the check on the counter
    // and does not block the test.
    ModalDriver clerk([&](QDialog& dialog) {
        ++cards;
        dialog.reject();
    });
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QTest::keyClick(list->Grid(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(cards, 0) << "nothing to add or delete on a card held by another clerk";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM IncReTax")), QStringLiteral("3"));
    other.Close();
}

TEST_F(ReTaxPageTest, a_recalculation_another_clerk_changed_meanwhile_is_not_written_over)
{
    Exec(QStringLiteral("INSERT INTO IncReTax (CardCode, iYear, Income) VALUES (903, 2011, 10)"));
    OpenCard(903);
    TGridReTax* list = ShowReTax();
    ASSERT_TRUE(list);
    // The order inside the callback makes the conflict: the form has already read Income 10, the
    // clerk types 11, another connection writes 99, and only then is OK pressed. Updating before
    // the dialog opened would simply show the clerk 99.
    ModalDriver clerk([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormReTax*>(&dialog);
        ASSERT_TRUE(form);
        ModalDriver::Retype(form->findChild<QLineEdit*>(QStringLiteral("EIncome")), QStringLiteral("11"));
        PgConnection other;
        other.Open(db_.Params());
        other.Exec(QStringLiteral("UPDATE IncReTax SET Income=99"));
        other.Close();
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
        // A refused save can leave the form open, and the key press that opened it returns only
        // when it closes; reject ends it in that case.
        form->reject();
    });
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Return);
    QApplication::processEvents();
    // 99.00 shows that the other clerk's figure stood: neither the typed 11 nor the original 10
    // was written.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Income::numeric(19,2) FROM IncReTax")), QStringLiteral("99.00"));
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("изменена другим пользователем")))
        << "the clerk is told: " << dialogs_.MessageTexts().join(u'|').toStdString();
}

TEST_F(CardPagesTest, the_certificate_pages_list_the_cards_own_certificates_and_a_new_card_has_none)
{
    // FlgDir tells the two pages apart: 1 for incoming, 0 for outgoing. Card 901 has one of the
    // first and two of the second; the row of card 902 must appear on neither page.
    Exec(QStringLiteral("INSERT INTO IncDocs (CardCode, FlgDir, iYear, NumReg, BasicInc) VALUES"
                        " (901, 1, 2025, 5, 100), (901, 0, 2025, 6, 200), (901, 0, 2025, 7, 300),"
                        " (902, 0, 2025, 8, 400)"));
    OpenCard(901);
    struct Case {
        int page;
        int direction;
        int rows;
    };
    for (const Case c : {Case{TCardForm::kPageDocsIn, 1, 1}, Case{TCardForm::kPageDocsOut, 0, 2}}) {
        EXPECT_TRUE(card_->Pages()->isTabVisible(c.page));
        card_->Pages()->setCurrentIndex(c.page);
        QApplication::processEvents();
        auto* list = qobject_cast<davoruz::TGridDocs*>(card_->ExistingPageForm(c.page));
        ASSERT_TRUE(list) << c.page;
        EXPECT_EQ(list->Direction(), c.direction);
        EXPECT_EQ(list->AllKeys().size(), c.rows) << c.page;
    }
    Shot(*card_, "cardform-docsout");
    card_->close();
    QApplication::processEvents();
    // The old form is destroyed before rec_ is replaced, so it is gone before the record object it
    // was shown with. The new record gets its year, place and number by hand because no stored
    // card lies behind it.
    card_.reset();
    rec_ = std::make_unique<TIncCardsRec>();
    rec_->FieldByName(QStringLiteral("iYear"))->SetAsInteger(2025);
    rec_->FieldByName(QStringLiteral("Place"))->SetAsInteger(1);
    rec_->FieldByName(QStringLiteral("CardNum"))->SetAsInteger(3);
    Show(kOpAdd);
    // A card being added has no stored row for certificates to refer to, so both pages are hidden
    // and the certificate button is off.
    EXPECT_FALSE(card_->Pages()->isTabVisible(TCardForm::kPageDocsIn));
    EXPECT_FALSE(card_->Pages()->isTabVisible(TCardForm::kPageDocsOut));
    EXPECT_FALSE(card_->BtnCertificate()->isEnabled());
}

// Петров of card 901 is the employee 10 of the book with an account in
// the payroll place.
class WriteBackTest : public CardPagesTest {
protected:
    void SetUp() override
    {
        CardPagesTest::SetUp();
        // The person is split over two tables joined by MainCode = keyemp = 10: Employee keeps the
        // name, passport and phone, ZpEmp the birth date. A write-back therefore has to update
        // both.
        Exec(QStringLiteral("INSERT INTO Employee (keyemp, tabnum, family, Name, path, Passport, Phone) VALUES"
                            " (10, '17', 'Петров', 'Петр', '\\', 'Паспорт 1234', '111');"
                            "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, Place) VALUES (701, 3, 10, 1)"));
    }
    QString Book()
    {
        return Scalar(QStringLiteral("SELECT e.tabnum || '|' || e.family || '|' || COALESCE(e.Passport,'-') || '|'"
                                     " || COALESCE(e.Phone,'-') || '|' || COALESCE(z.BirthDay::text,'-')"
                                     " FROM Employee e JOIN ZpEmp z ON z.MainCode=e.keyemp WHERE e.keyemp=10"));
    }
};

// Family and phone must reach Employee and the birth date ZpEmp, while the passport, which is not
// typed here, keeps its value. The phone contains a quote, a semicolon and a comment mark to show
// that the text is stored literally and does not become part of a statement.
TEST_F(WriteBackTest, a_changed_card_of_a_payroll_place_writes_the_person_back_to_the_book_and_the_accounts)
{
    OpenCard(901);
    Type("EFamily", QStringLiteral("Петров-Водкин"));
    Type("EPhone", QStringLiteral("222'; --"));
    Type("EBirthDay", QStringLiteral("05.06.1980"));
    ASSERT_TRUE(Save()) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Book(), QStringLiteral("17|Петров-Водкин|Паспорт 1234|222'; --|1980-06-05"))
        << "what the card lacks stays in the book";
}

TEST_F(WriteBackTest, a_write_back_that_fails_at_its_last_statement_leaves_card_book_and_accounts_as_they_were)
{
    // The trigger raises an exception on any update of ZpEmp, so the save breaks only when it
    // reaches the account.
    Exec(QStringLiteral("CREATE FUNCTION RefuseBirthDay() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN RAISE EXCEPTION 'счет не записан'; END $$;"
                        " CREATE TRIGGER RefuseBirthDay BEFORE UPDATE ON ZpEmp FOR EACH ROW"
                        " EXECUTE FUNCTION RefuseBirthDay()"));
    OpenCard(901);
    Type("EFamily", QStringLiteral("Петров-Водкин"));
    Type("EBirthDay", QStringLiteral("05.06.1980"));
    // Created before the save so that it can read the window in which the error is reported; its
    // text is checked at the end.
    ProgramWindowsReader clerk;
    EXPECT_FALSE(Save());
    // The card's own row and Employee must also be back at Петров, though the failing statement
    // was for ZpEmp. This holds only if the three tables are written in one transaction.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily || '|' || COALESCE(BirthDay::text,'-') FROM IncCards"
                                    " WHERE CardKey=901")),
              QStringLiteral("Петров|-"));
    EXPECT_EQ(Book(), QStringLiteral("17|Петров|Паспорт 1234|111|-"));
    EXPECT_TRUE(clerk.Texts().join(u'|').contains(QStringLiteral("счет не записан")));
}

TEST_F(CardPagesTest, the_house_number_finds_its_post_index_among_the_streets_houses)
{
    // The region, the street under it and the street's houses are linked by their ids. The house
    // rows cover 1 to 9, the even numbers 10 to 20 (Ч) and the odd numbers 11 to 21 (Н), each with
    // its own index.
    Exec(QStringLiteral(
        "INSERT INTO LwKlAdr (Id, Type, GNINMB, Name) VALUES ('00000000-0000-0000-0000-000000000001', 1, '77',"
        " 'Москва');"
        "INSERT INTO LwKlAdr (Id, Type, Name, Region) VALUES ('00000000-0000-0000-0000-000000000005', 5, 'Ленина',"
        " '00000000-0000-0000-0000-000000000001');"
        "INSERT INTO LwKlAdrHome (Number, PostIndex, StrCode) VALUES"
        " ('1-9', '101000', '00000000-0000-0000-0000-000000000005'),"
        " ('Ч(10-20)', '101002', '00000000-0000-0000-0000-000000000005'),"
        " ('Н(11-21)', '101001', '00000000-0000-0000-0000-000000000005')"));
    OpenCard(901);
    struct Case {
        const char* house;
        const char* index;
    };
    // The index starts from a value no house row has, so the first match must visibly replace it.
    // Region and street come before the house number, because the house ranges are found through
    // the street.
    Type("EInd", QStringLiteral("999999"));
    Type("ERegCode", QStringLiteral("77"));
    Type("EStreet", QStringLiteral("Ленина"));
    // 12 is even and takes 101002, 13 is odd and takes 101001, 5 falls in 1-9 and takes 101000. 40
    // is in no range and keeps what the field held, so its expected value depends on 5 coming just
    // before it.
    for (const Case c : {Case{"12", "101002"}, Case{"13", "101001"}, Case{"5", "101000"}, Case{"40", "101000"}}) {
        Type("EBldNum", QString::fromUtf8(c.house));
        EXPECT_EQ(card_->findChild<QLineEdit*>(QStringLiteral("EInd"))->text(), QString::fromUtf8(c.index))
            << c.house << " (a house not listed keeps the index)";
    }
    Shot(*card_, "cardform-address");
    ASSERT_TRUE(Save());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Ind FROM IncCards WHERE CardKey=901")), QStringLiteral("101000"));
}

TEST_F(CardPagesTest, the_branch_chosen_in_the_header_shows_its_amounts_and_only_the_users_own_take_entries)
{
    // The same deduction 103 in March is entered twice, 100 for branch 1 and 40 for branch 7, so
    // the cell shows 140, 40 or 100 depending on the branch chosen.
    Exec(QStringLiteral("INSERT INTO LwReg (Id, Name) VALUES (7, 'Северный') ON CONFLICT DO NOTHING;"
                        "INSERT INTO IncLst (CardCode, IncCode, iMonth, LstSum, SrcId, Reg)"
                        " SELECT 901, IncKey, 3, v, 1, r FROM IncTypes, (VALUES (1, 100), (7, 40)) AS x (r, v)"
                        " WHERE Kind=2 AND Shifr='103'"));
    // Branch 7 may have just been added to LwReg; the names are read again before the card fills
    // its branch list.
    ReloadCouNames();
    OpenCard(901);
    TNumericGrid* grid = DeductionGrid();
    ASSERT_TRUE(grid);
    EXPECT_EQ(Amount(grid, 3, 1), QStringLiteral("140,00")) << "no branch chosen: all of them";
    QComboBox* reg = card_->EReg();
    EXPECT_EQ(card_->findChild<QLabel*>(QStringLiteral("LReg"))->text(), QStringLiteral("RUZ- 1 - Центральный"));
    // Finds the branch by its code and walks to it with the arrow keys, as a clerk would. Only one
    // of the two loops moves, depending on which side of the current item the branch lies.
    const auto choose = [&](int code) {
        const int index = reg->findData(code);
        ASSERT_GE(index, 0) << code;
        EXPECT_EQ(reg->itemText(index), QStringLiteral("%1 - ").arg(code) + GetCouName(code));
        reg->setFocus();
        while (reg->currentIndex() < index)
            QTest::keyClick(reg, Qt::Key_Down);
        while (reg->currentIndex() > index)
            QTest::keyClick(reg, Qt::Key_Up);
    };
    choose(7);
    EXPECT_EQ(Amount(grid, 3, 1), QStringLiteral("40,00"));
    EXPECT_TRUE(grid->IsClosedCell(4, 1)) << "another branch's amounts are for reading";
    choose(1);
    EXPECT_EQ(Amount(grid, 3, 1), QStringLiteral("100,00"));
    EnterAmount(grid, 4, 1, QStringLiteral("5"));
    Shot(*card_, "cardform-branch");
    ASSERT_TRUE(Save());
    // The 5 typed for April is stored under branch 1, the one chosen at the time, and the March
    // amounts of both branches stay separate and unchanged.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(l.iMonth || ':' || l.Reg || ':' || l.LstSum::numeric(19,2), ' '"
                                    " ORDER BY l.iMonth, l.Reg) FROM IncLst l WHERE l.CardCode=901")),
              QStringLiteral("3:1:100.00 3:7:40.00 4:1:5.00"));
}

TEST_F(CardPagesTest, creating_the_certificate_saves_the_card_first_and_shows_it_among_the_outgoing)
{
    // Every field a certificate requires, and an income.
    Exec(CertReadyCardsSql(QStringLiteral("901")));
    Exec(QStringLiteral("INSERT INTO IncLst (CardCode, IncCode, iMonth, LstSum, SrcId)"
                        " SELECT 901, IncKey, 1, 10000, 1 FROM IncTypes WHERE Shifr='2000' AND Kind=0"));
    // The requisites are stored for the current place first and the settings loaded after, so that
    // the loaded settings include them.
    StoreCertRequisites(db_.Connection(), ZpCurrent().CurPlaceReg);
    ASSERT_TRUE(LoadIncSettings());
    QString offeredNumber;
    QStringList protocol;
    // Accepts the creation form after noting the number it offers, and collects the text of the
    // program's other windows to explain a failure. An unknown dialog is reported and rejected, so
    // that it cannot hold up the test.
    const ModalDriver clerk([&](QDialog& dialog) {
        if (auto* create = qobject_cast<TCreateDocForm*>(&dialog)) {
            offeredNumber = create->findChild<QLineEdit*>(QStringLiteral("eNumReg"))->text();
            QTest::mouseClick(create->BtnOk(), Qt::LeftButton);
        } else if (const std::optional<QString> text = ReadProgramWindow(dialog)) {
            protocol << *text;
        } else {
            ADD_FAILURE() << dialog.objectName().toStdString();
            dialog.reject();
        }
    });
    OpenCard(901);
    // The new family is left unsaved when the certificate button is pressed. Finding Петрова in
    // IncDocs below is what proves that the card was saved before the certificate was made from
    // it.
    Type("EFamily", QStringLiteral("Петрова"));
    ASSERT_TRUE(card_->BtnCertificate()->isEnabled());
    QTest::mouseClick(card_->BtnCertificate(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(offeredNumber, QStringLiteral("1")) << "the first certificate of 2025";
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Операция выполнена успешно."))
        << protocol.join(u'|').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', CardCode, FlgDir, iYear, NumReg, iFamily,"
                                    " BasicInc::numeric(19,2)), ' ') FROM IncDocs")),
              QStringLiteral("901|0|2025|1|Петрова|10000.00"))
        << "the certificate is made of the saved card";
    // After the creation the form turns to the outgoing page by itself; the test switches no tab
    // here.
    EXPECT_EQ(card_->Pages()->currentIndex(), int(TCardForm::kPageDocsOut));
    auto* list = qobject_cast<davoruz::TGridDocs*>(card_->ExistingPageForm(TCardForm::kPageDocsOut));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->AllKeys().size(), 1);
    EXPECT_TRUE(card_->isVisible());
}

TEST_F(CardPagesTest, the_cards_own_fields_typed_and_chosen_reach_its_row)
{
    OpenCard(901);
    EXPECT_FALSE(card_->findChild<QWidget*>(QStringLiteral("EPostCode"))->isEnabled())
        << "the post of a payroll employee is the payroll's";
    EXPECT_TRUE(card_->findChild<QWidget*>(QStringLiteral("EBegDate"))->isEnabled());
    // Home goes to the first item whatever was selected, so the number of Down keys alone decides
    // the choice: one step selects the second item, stored as 2 for both fields. Tab then leaves
    // the box.
    const auto choose = [&](const char* name, int steps) {
        auto* box = card_->findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_TRUE(box) << name;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Tab);
    };
    choose("ESex", 1);
    choose("EStatus", 1);
    Type("ECountryCode", QStringLiteral("643"));
    Type("EStatusDoc", QStringLiteral("21"));
    // The page with the next fields is brought up before typing, since Qt gives no keyboard focus
    // to a widget on a hidden tab.
    card_->Pages()->setCurrentIndex(TCardForm::kPageDeductions);
    Type("EChildPeriod", QStringLiteral("с 01.01 по 31.12"));
    Type("EWidowOsn", QStringLiteral("Свидетельство о смерти; 'Ш-12' --"));
    Type("ECNO", QStringLiteral("7701"));
    Shot(*card_, "cardform-deductionrights");
    card_->Pages()->setCurrentIndex(TCardForm::kPageCard);
    Shot(*card_, "cardform-card");
    ASSERT_TRUE(Save()) << dialogs_.MessageTexts().join(u'|').toStdString();
    // The columns are joined with || and no COALESCE, so a single field left NULL would make the
    // whole result NULL and fail the comparison.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT Sex || '|' || Status || '|' || CountryCode || '|' || StatusDoc || '|'"
                              " || ChildPeriod || '|' || WidowOsn || '|' || CNO FROM IncCards WHERE CardKey=901")),
        QStringLiteral("2|2|643|21|с 01.01 по 31.12|Свидетельство о смерти; 'Ш-12' --|7701"));
}

} // namespace

namespace {

// The income 2000 of the basic rate was 10 000 in January and 8 000 in
// February; "501" is a deduction applied to it.
class DeductBasicTest : public CardPagesTest {
protected:
    void SetUp() override
    {
        CardPagesTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO IncTypes (Kind, Shifr, Name) VALUES (2, '501', 'Подарки');"
            "INSERT INTO IncTypeLst (HdrCode, Code) SELECT g.IncKey, d.IncKey FROM IncTypes g, IncTypes d"
            " WHERE g.Kind=18 AND g.Shifr='SovIncDdc_' AND d.Kind=2 AND d.Shifr='501';"
            "INSERT INTO IncLst (CardCode, IncCode, iMonth, LstSum, SrcId, Reg)"
            " SELECT 901, IncKey, m, v, 1, 1 FROM IncTypes, (VALUES (1, 10000), (2, 8000)) AS x (m, v)"
            " WHERE Kind=0 AND Shifr='2000'"));
        // The base SetUp loaded the catalogue before "501" and its place in the group SovIncDdc_
        // existed, so it has to be loaded once more for the page to have a row for it.
        LoadIncCatalogue();
    }
};

TEST_F(DeductBasicTest, the_deductions_of_the_income_show_what_is_left_of_it_month_by_month_and_from_january)
{
    OpenCard(901);
    auto* page = qobject_cast<TGridDeductBasic*>(ShowMainPage(1));
    ASSERT_TRUE(page);
    TNumericGrid* grid = page->Grid();
    EXPECT_EQ(grid->Cell(0, 0), QStringLiteral("Код вычета"));
    EXPECT_EQ(grid->Cell(0, 1), QStringLiteral("501"));
    EXPECT_EQ(grid->Cell(0, 2), QStringLiteral("Доход - вычеты"));
    EXPECT_EQ(grid->Cell(0, 3), QStringLiteral("Доход - вычеты с н.г"));
    EXPECT_EQ(grid->Cell(13, 0), QStringLiteral("Итого"));
    EXPECT_EQ(page->GridStd()->Cell(0, 1), QStringLiteral("103")) << "the standard deductions below";
    EXPECT_EQ(Amount(grid, 1, 2), QStringLiteral("10 000,00")) << "nothing deducted yet";
    // January deducts less than its income of 10 000, February more than its 8 000, so the two
    // computed rows part ways from February on.
    EnterAmount(grid, 1, 1, QStringLiteral("1500"));
    EnterAmount(grid, 2, 1, QStringLiteral("9000,5"));
    struct Case {
        int column;
        int row;
        const char* amount;
    };
    // Row 2 treats each month alone: 8 000 − 9 000,50 is below zero, so February is blank and adds
    // nothing to the year, which stays at 8 500. Row 3 carries the excess over: 18 000 − 10 500,50
    // = 7 499,50, and March, with no entries, repeats it.
    const Case cases[] = {
        {1, 2, "8 500,00"},                       // January: 10 000 less 1 500
        {2, 2, ""},                               // February deducts more than the income: nothing is left
        {13, 2, "8 500,00"},                      // the year of the months
        {1, 3, "8 500,00"},   {2, 3, "7 499,50"}, // from January: 18 000 less 10 500,50
        {3, 3, "7 499,50"},   {13, 3, ""},        // no year for a running figure
        {13, 1, "10 500,50"},                     // the deduction's year
    };
    for (const Case& c : cases)
        EXPECT_EQ(Amount(grid, c.column, c.row), QString::fromUtf8(c.amount)) << c.column << "/" << c.row;
    for (int row : {2, 3})
        EXPECT_TRUE(grid->IsClosedCell(3, row)) << row;
    EXPECT_TRUE(grid->IsClosedCell(13, 1));
    EnterAmount(grid, 3, 2, QStringLiteral("77"));
    EXPECT_EQ(Amount(grid, 3, 2), QString()) << "a computed row takes nothing";
    // The standard deductions have a grid of their own on the same page; the amount goes in row 1
    // and the row below it adds the month up.
    EnterAmount(page->GridStd(), 1, 1, QStringLiteral("400"));
    EXPECT_EQ(Amount(page->GridStd(), 1, 2), QStringLiteral("400,00"));
    Shot(*card_, "cardform-deductbasic");
    ASSERT_TRUE(Save());
    // One save collects the entries of both grids, 103 from the standard one and 501 from the
    // upper one. The two rows of remaining income are not stored.
    EXPECT_EQ(Lines(901), QStringLiteral("103:1:400.00:1 2000:1:10000.00:1 2000:2:8000.00:1 501:1:1500.00:1 "
                                         "501:2:9000.50:1"));
}

// The CardPagesTest fixture gives no member to SovIncDdc_, so the upper grid has the header row
// and nothing else, and even the header is closed to typing. The standard grid does not depend on
// that group and still takes and saves 300 for February.
TEST_F(CardPagesTest, a_deduction_group_without_members_shows_its_header_only_and_the_standard_grid_still_works)
{
    OpenCard(901);
    auto* page = qobject_cast<TGridDeductBasic*>(ShowMainPage(1));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Grid()->rowCount(), 1);
    EXPECT_TRUE(page->Grid()->IsClosedCell(1, 0));
    EnterAmount(page->GridStd(), 2, 1, QStringLiteral("300"));
    ASSERT_TRUE(Save());
    EXPECT_EQ(Lines(901), QStringLiteral("103:2:300.00:1"));
}

// Dividends of 1 175 in February were entered earlier.
TEST_F(CardPagesTest, the_dividend_grid_keeps_each_typed_figure_under_its_own_key)
{
    Exec(QStringLiteral("INSERT INTO IncLst (CardCode, IncCode, iMonth, LstSum, SrcId, Reg)"
                        " SELECT 901, IncKey, 2, 1175, 1, 1 FROM IncTypes WHERE Kind=4 AND Shifr='1DvSum____'"));
    OpenCard(901);
    TNumericGrid* grid = ShowPage(TCardForm::kPageDividends);
    ASSERT_TRUE(grid);
    auto* page = qobject_cast<TGridDivid*>(card_->PageGrid(TCardForm::kPageDividends));
    ASSERT_TRUE(page);
    EXPECT_EQ(grid->Cell(0, 0), QStringLiteral("Показатели"));
    QStringList captions;
    for (int row = 1; row < grid->rowCount(); ++row)
        captions << grid->Cell(0, row);
    EXPECT_EQ(captions, TGridDivid::RowCaptions());
    EXPECT_EQ(captions.at(1), QStringLiteral("Налог исчисленный"));
    // 1 175 × 6 % is 70,50, exactly between two roubles. Rounding half up would give 71; the
    // expected 70 pins the rounding to the even neighbour.
    EXPECT_EQ(Amount(grid, 2, 2), QStringLiteral("70,00")) << "6 % of 1 175 to the even rouble";
    // The clerk types over the calculated tax: it is computed, not kept.
    EnterAmount(grid, 2, 2, QStringLiteral("999"));
    EXPECT_EQ(Amount(grid, 2, 2), QStringLiteral("70,00"));
    // 70 calculated less 50 withheld leaves 20 owed. The calculated row must not follow the
    // withheld one, though both are tax of the same month.
    EnterAmount(grid, 2, 3, QStringLiteral("50"));
    EXPECT_EQ(Amount(grid, 2, 2), QStringLiteral("70,00")) << "the withheld tax is not the calculated one";
    EXPECT_EQ(Amount(grid, 2, 4), QStringLiteral("20,00")) << "the person still owes";
    // Rows 6 and 7 are filled in different months, so a mix-up of their keys would show in the
    // saved lines as a wrong code beside the month.
    EnterAmount(grid, 3, 6, QStringLiteral("20"));
    EnterAmount(grid, 4, 7, QStringLiteral("3,5"));
    EXPECT_EQ(Amount(grid, 13, 1), QStringLiteral("1 175,00"));
    EXPECT_EQ(Amount(grid, 13, 3), QStringLiteral("50,00"));
    for (int row : {2, 4, 5})
        EXPECT_TRUE(grid->IsClosedCell(5, row)) << row;
    Shot(*card_, "cardform-divid");
    ASSERT_TRUE(Save());
    // The four entered figures come back each under its own code: row 1 as 1DvSum____, row 3 as
    // 1DvTax____, row 6 as 1DvExact__ and row 7 as 1DvReturn_. Neither the computed 70 nor the
    // typed 999 is among them.
    EXPECT_EQ(Lines(901), QStringLiteral("1DvExact__:3:20.00:1 1DvReturn_:4:3.50:1 1DvSum____:2:1175.00:1 "
                                         "1DvTax____:2:50.00:1"));
}

} // namespace
