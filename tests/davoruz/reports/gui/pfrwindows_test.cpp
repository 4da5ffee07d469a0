/*
 * Tests the windows of the monthly payments report: the list of months, the card of a month, and
 * the distribution and recalculation windows reached from the card. A test puts a handler for each
 * expected dialog into steps_ under the dialog's name, then presses a key in the list; the
 * handlers run inside that key press, nested when one dialog opens another. They collect texts
 * into locals or check them on the spot, and after the key returns the test compares the texts and
 * the stored lines.
 */
#include "tests/davoruz/reports/gui/rptwindowsfixture.h"

namespace {

using PfrReportWindowsTest = RptWindowsFixture;

TEST_F(PfrReportWindowsTest, computing_from_the_start_of_the_year_stores_each_month_and_opens_the_chosen_one)
{
    // The person has to be stored before the computation, which takes its figures from the
    // database.
    Person();
    TGridPfrRptMonth* list = OpenList<TGridPfrRptMonth>();
    ASSERT_NE(qobject_cast<TGridPfrRptMonth*>(list), nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Расчеты платежей по ПФР (по месяцам)"));
    EXPECT_EQ(list->YearSpinEdit()->value(), 2012);
    QTest::mouseClick(list->EBegYear(), Qt::LeftButton);
    QStringList lines;
    QStringList typed;
    // Registered before the Insert key below, because the card opens and closes while that key is
    // handled.
    steps_[QStringLiteral("FormPfrRptMonth")] = [&](QDialog& dialog) {
        auto* card = qobject_cast<TFormPfrRptMonth*>(&dialog);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->Month()->currentText(), QStringLiteral("Март"));
        TGridPfrRpt* grid = card->Grid();
        lines = Column(grid, 0);
        // Three funds and the medical funds' payments; a figure typed on a
        // computed line does not stay.
        Type(grid, 4, 2, QStringLiteral("1 500,50"));
        Type(grid, 4, 3, QStringLiteral("20"));
        Type(grid, 4, 4, QStringLiteral("30"));
        Type(grid, 4, 5, QStringLiteral("40"));
        // Rows 1 and 5 are computed: they must go back to 2 000,00 and, after the payment, 2
        // 000,00 - 1 500,50 = 499,50.
        Type(grid, 1, 2, QStringLiteral("999"));
        Type(grid, 5, 2, QStringLiteral("999"));
        // Text that is no number leaves the cell empty instead of keeping the words.
        Type(grid, 0, 2, QStringLiteral("не число"));
        // Reads column 2 of all six rows after the typing, so the effect of the payment on the
        // closing line is caught too. The last entry adds the fourth payment column.
        for (int row = 0; row < 6; ++row)
            typed << Cell(grid, row, 2);
        typed << Cell(grid, 4, 5);
        Shot(*card, "formpfrrptmonth");
        // F2 saves the card; the payments found in the table below got there this way.
        QTest::keyClick(card, Qt::Key_F2);
    };
    // The list needs the focus for the Insert key, which starts the computation.
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();

    // March 2012 was offered but the months are stored for 2011, the year the list switches to.
    EXPECT_EQ(asked_, QStringList{QStringLiteral("3.2012")});
    EXPECT_EQ(list->YearSpinEdit()->value(), 2011) << "the spinner shows the year chosen for the computation";
    EXPECT_EQ(Column(list, 0),
              (QStringList{QStringLiteral("январь"), QStringLiteral("февраль"), QStringLiteral("март")}));
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("Остаток взносов, подлежащих уплате"),
                           QStringLiteral("Начислено страховых взносов"), QStringLiteral("Доначислено"),
                           QStringLiteral("Всего к уплате"), QStringLiteral("Уплачено"), QStringLiteral("На конец")}));
    EXPECT_EQ(typed, (QStringList{QString(), QStringLiteral("2 000,00"), QString(), QStringLiteral("2 000,00"),
                                  QStringLiteral("1 500,50"), QStringLiteral("499,50"), QStringLiteral("40,00")}));
    // Three months are stored though one card was opened. January's 10000 stands under AllSum67__;
    // from February, after the certificate, the same amount stands under AllSum67I_.
    EXPECT_EQ(Stored("PayStrah__", 3), QStringLiteral("1500.50"));
    EXPECT_EQ(Stored("PayTFoms__", 3), QStringLiteral("40.00"));
    EXPECT_EQ(Stored("AllSum67I_", 1), QString()) << "January is before the certificate";
    EXPECT_EQ(Stored("AllSum67__", 1), QStringLiteral("10000.00"));
    EXPECT_EQ(Stored("AllSum67I_", 2), QStringLiteral("10000.00"));
    EXPECT_EQ(Stored("Strah67I__", 3), QStringLiteral("2000.00"));
    EXPECT_EQ(StoredMonths(), 3);
    Shot(*list, "gridpfrrptmonth");
}

// Nothing may happen at all: no question about the period, no window, no message and no stored
// month.
TEST_F(PfrReportWindowsTest, a_head_branch_user_must_name_a_branch_before_computing)
{
    SetCurCou(kRegionHeadCou);
    Person();
    TGridPfrRptMonth* list = OpenList<TGridPfrRptMonth>();
    // An index of -1 clears the choice, so no branch is named.
    list->EReg()->setCurrentIndex(-1);
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_TRUE(asked_.isEmpty());
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());
    EXPECT_EQ(StoredMonths(), 0);
}

// The windows nest three deep: the card opens the distribution, which opens the recalculation.
// Each is closed by its own handler, and control returns in reverse order until F2 saves the card.
TEST_F(PfrReportWindowsTest, the_distribution_shows_the_codes_read_only_and_recalculates_through_the_persons)
{
    Person();
    QStringList captions;
    QStringList persons;
    QString caption;
    bool anyEditable = false;
    QStringList before;
    QStringList after;
    steps_[QStringLiteral("FormPfrRptMonth")] = [&](QDialog& dialog) {
        auto* card = qobject_cast<TFormPfrRptMonth*>(&dialog);
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card->Grid()->BtnDistr(), Qt::LeftButton);
        // Reached after the distribution has been saved and closed, so the card stores the new
        // figures.
        QTest::keyClick(card, Qt::Key_F2);
    };
    steps_[QStringLiteral("GridPfrRptClc")] = [&](QDialog& dialog) {
        auto* clc = qobject_cast<TGridPfrRptClc*>(&dialog);
        ASSERT_NE(clc, nullptr);
        caption = clc->windowTitle();
        captions = Column(clc, 0);
        // Looks at every cell, because one editable cell is enough to break the read-only rule.
        QAbstractItemModel* model = clc->Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                anyEditable = anyEditable || (model->flags(model->index(row, column)) & Qt::ItemIsEditable);
        before = Column(clc, 2);
        Type(clc, 0, 2, QStringLiteral("5"));
        // Returns when the recalculation window has been applied, so the column read next holds
        // the new figures.
        QTest::mouseClick(clc->BtnRecalc(), Qt::LeftButton);
        after = Column(clc, 2);
        Shot(*clc, "gridpfrrptclc");
        QTest::mouseClick(clc->BtnSave(), Qt::LeftButton);
    };
    steps_[QStringLiteral("GridRecalcPfr")] = [&](QDialog& dialog) {
        auto* recalc = qobject_cast<TGridRecalcPfr*>(&dialog);
        ASSERT_NE(recalc, nullptr);
        EXPECT_EQ(recalc->windowTitle(), QStringLiteral("Данные перерасчета за Март 2011"));
        // Joins column 1 with the amount in column 6: "0/10 000,00" is the time before the
        // certificate, one month, and "1/20 000,00" the two months after it.
        for (int row = 0; row < recalc->Grid()->model()->rowCount(); ++row)
            persons << Cell(recalc, row, 1) + u'/' + Cell(recalc, row, 6);
        Shot(*recalc, "gridrecalcpfr");
        QTest::mouseClick(recalc->BtnApply(), Qt::LeftButton);
    };
    // A stored March without figures: the distribution starts empty.
    Exec(QStringLiteral("INSERT INTO IncPfrRptLst (IncCode, LstMY, LstSum) SELECT IncKey, '2011-03-01', 7"
                        " FROM IncTypes WHERE Kind=13 AND Shifr='PayStrah__'"));
    // The year is set by hand, and March with its one typed payment of 7 is then the single row.
    TGridPfrRptMonth* list = OpenList<TGridPfrRptMonth>();
    list->YearSpinEdit()->setValue(2011);
    ASSERT_EQ(list->GetDataSet()->RowCount(), 1);
    list->Grid()->setFocus();
    // Ctrl+Enter opens the card of the stored month, where Insert would start a new computation.
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();

    EXPECT_EQ(caption, QStringLiteral("Сраховые взносы в ПФР и ФОМС за 1-й квартал 2011г."));
    // The rows are two equal blocks of 19: 0 to 18 for all persons and 19 to 37 for the disabled.
    // The size is asserted because at() needs the index to exist.
    ASSERT_EQ(captions.size(), 38);
    EXPECT_EQ(captions.at(0), QStringLiteral("Сумма выплат всего"));
    EXPECT_EQ(captions.at(18), QStringLiteral("Численность"));
    EXPECT_EQ(captions.at(19), QStringLiteral("Сумма выплат всего  инвалидов"));
    EXPECT_EQ(captions.at(37), QStringLiteral("Численность инвалидов"));
    EXPECT_FALSE(anyEditable);
    ASSERT_EQ(before.size(), 38);
    ASSERT_EQ(after.size(), 38);
    EXPECT_EQ(before.at(0), QString());
    EXPECT_EQ(persons, (QStringList{QStringLiteral("0/10 000,00"), QStringLiteral("1/20 000,00")}))
        << "two rows for a person disabled in part of the year";
    // March alone, 10 000,00, though the persons' window showed 20 000,00 for February and March
    // together.
    EXPECT_EQ(after.at(19), QStringLiteral("10 000,00")) << "March's payments to the disabled person";
    EXPECT_EQ(after.at(37), QStringLiteral("1,00"));
    EXPECT_EQ(Stored("AllSum67I_", 3), QStringLiteral("10000.00")) << "saved with the card";
    EXPECT_EQ(Stored("PayStrah__", 3), QStringLiteral("7.00")) << "the typed payment stays";
}

// The clerk types 100 over a stored 7 while another user saves 8. The 8 has to win, and the
// clerk's card has to stay open.
TEST_F(PfrReportWindowsTest, a_month_another_user_saved_meanwhile_is_not_overwritten)
{
    Exec(QStringLiteral("INSERT INTO IncPfrRptLst (IncCode, LstMY, LstSum) SELECT IncKey, '2011-03-01', 7"
                        " FROM IncTypes WHERE Kind=13 AND Shifr='PayStrah__'"));
    TGridPfrRptMonth* list = OpenList<TGridPfrRptMonth>();
    list->YearSpinEdit()->setValue(2011);
    // Starts as true, so the test also fails if the card does not open.
    bool closed = true;
    steps_[QStringLiteral("FormPfrRptMonth")] = [&](QDialog& dialog) {
        auto* card = qobject_cast<TFormPfrRptMonth*>(&dialog);
        ASSERT_NE(card, nullptr);
        Type(card->Grid(), 4, 2, QStringLiteral("100"));
        // The other user saves March meanwhile: his save writes the
        // month's lines anew.
        Exec(QStringLiteral("DELETE FROM IncPfrRptLst; INSERT INTO IncPfrRptLst (IncCode, LstMY, LstSum)"
                            " SELECT IncKey, '2011-03-01', 8 FROM IncTypes WHERE Kind=13 AND Shifr='PayStrah__'"));
        QTest::keyClick(card, Qt::Key_F2);
        // Taken before reject, which closes the card and lets the key press in the list return.
        closed = !card->isVisible();
        dialog.reject();
    };
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(closed) << "the card stays open with what the clerk typed";
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("другой пользователь")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    // A 100 here would mean that the clerk's save went through, a 7 that the other user's save was
    // lost.
    EXPECT_EQ(Stored("PayStrah__", 3), QStringLiteral("8.00"));
}

} // namespace
