/*
 * Plays a clerk who computes, edits, recalculates, saves and exports the monthly contributions in
 * the list and the windows it opens. Each test puts its data straight into the tables, registers
 * steps for the windows it expects and sends a key or click to the list; the steps then run nested
 * inside that one call, a card's step opening the line grid and so on. What they saw is collected
 * in locals of the test and compared after the call, and the stored lines are read back with Rsv.
 */
#include "davoruz/reports/gui/rsvrptgui.h"
#include "tests/davoruz/reports/gui/rptwindowsfixture.h"

namespace {

// The quarterly calculation's windows: individual records of 2011 with
// their month lines.
class RsvReportWindowsTest : public RptWindowsFixture {
protected:
    // A younger person's record paid 10 000 a month from January to March.
    void Records()
    {
        // The card gets no income lines of its own: the amounts that the tests compute come from
        // the month lines of the individual record.
        const int card = Card(QStringLiteral("Петрова"), "1980-01-01");
        const int record = Int(QStringLiteral("INSERT INTO IncIndSved4 (CardCode, iYear, Kvart, PackType, PackNum, Num)"
                                              " VALUES (%1, 2011, 1, 0, 1, 1) RETURNING ID")
                                   .arg(SqlInt(card)));
        for (int month = 1; month <= 3; ++month)
            Exec(QStringLiteral("INSERT INTO IncIndSvedLst4 (HdrCode, iMonth, AllSum, BaseSum, PrevSum)"
                                " VALUES (%1, %2, 10000, 10000, 0)")
                     .arg(SqlInt(record), SqlInt(month)));
    }
    // Kind 14 and this table belong together; with the defaults of Stored the other report would
    // be read.
    QString Rsv(const char* key, int month) { return Stored(key, month, "IncRsvRptLst", 14); }
};

TEST_F(RsvReportWindowsTest, typed_balances_move_the_totals_and_a_new_computation_from_the_list_replaces_them)
{
    Records();
    auto* list = OpenList<TGridRsvRptMonth>();
    ASSERT_NE(qobject_cast<TGridRsvRptMonth*>(list), nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Расчеты платежей по ПФР для 2014 г (по месяцам)"));
    // Clicked before the first computation, which then stores January and February along with the
    // chosen March. The period dialog has no step here, so the fixture answers it with March 2011.
    QTest::mouseClick(list->EBegYear(), Qt::LeftButton);
    QStringList after;
    QString month;
    // The step refers to locals of the test. That holds because it runs inside the key click
    // below, before they go out of scope.
    steps_[QStringLiteral("FormRsvRptMonth")] = [&](QDialog& dialog) {
        auto* card = qobject_cast<TFormRsvRptMonth*>(&dialog);
        ASSERT_NE(card, nullptr);
        month = card->Month()->currentText();
        TGridRsvRpt* grid = card->Grid();
        Type(grid, 1, 3, QStringLiteral("555"));
        Type(grid, 0, 3, QStringLiteral("1000"));
        for (int row = 0; row < 6; ++row)
            after << Cell(grid, row, 3);
        Shot(*card, "formrsvrptmonth");
        QTest::keyClick(card, Qt::Key_F2);
    };
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();

    EXPECT_EQ(month, QStringLiteral("Март"));
    EXPECT_EQ(Column(list, 0),
              (QStringList{QStringLiteral("январь"), QStringLiteral("февраль"), QStringLiteral("март")}));
    EXPECT_EQ(after, (QStringList{QStringLiteral("1 000,00"), QString(), QString(), QStringLiteral("1 000,00"),
                                  QString(), QStringLiteral("1 000,00")}))
        << "line 110 of the insurance part keeps nothing typed; 130 and 150 grow by the balance";
    EXPECT_EQ(Rsv("OstStrah__", 3), QStringLiteral("1000.00"));
    EXPECT_EQ(Rsv("AllSum____", 1), QStringLiteral("10000.00"));
    // 22% of the 10 000 paid in March; the balance typed in the card doesn't enter into it.
    EXPECT_EQ(Rsv("All_______", 3), QStringLiteral("2200.00"));
    EXPECT_EQ(StoredMonths("IncRsvRptLst"), 3);
    Shot(*list, "gridrsvrptmonth");

    // March computed again from the list: what was typed goes with it.
    QTest::mouseClick(list->EBegYear(), Qt::LeftButton);
    // The card is rejected, so what March holds afterwards comes from the computation and not from
    // a save of the card.
    steps_[QStringLiteral("FormRsvRptMonth")] = [](QDialog& dialog) { dialog.reject(); };
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    // No line at all is left for the key, which reads as an empty string, not as 0.00.
    EXPECT_EQ(Rsv("OstStrah__", 3), QString());
    EXPECT_EQ(Rsv("All_______", 3), QStringLiteral("2200.00"));
}

TEST_F(RsvReportWindowsTest, the_line_grid_of_a_month_without_data_shows_fifteen_blank_rows)
{
    // A single payment line is enough to make March appear in the list, while the month has none
    // of the figures that the line grid shows.
    Exec(QStringLiteral("INSERT INTO IncRsvRptLst (IncCode, LstMY, LstSum) SELECT IncKey, '2011-03-01', 7"
                        " FROM IncTypes WHERE Kind=14 AND Shifr='PayStrah__'"));
    auto* list = OpenList<TGridRsvRptMonth>();
    // The fixture's working year is 2012, so the list is moved to the year of the stored line.
    list->YearSpinEdit()->setValue(2011);
    QStringList captions;
    QStringList values;
    QString caption;
    steps_[QStringLiteral("FormRsvRptMonth")] = [&](QDialog& dialog) {
        auto* card = qobject_cast<TFormRsvRptMonth*>(&dialog);
        ASSERT_NE(card, nullptr);
        // The click opens the line grid and returns once that window is closed; its step runs in
        // between, so both steps must be registered before the card opens.
        QTest::mouseClick(card->Grid()->BtnDistr(), Qt::LeftButton);
        dialog.reject();
    };
    steps_[QStringLiteral("GridRsvRptClc")] = [&](QDialog& dialog) {
        auto* clc = qobject_cast<TGridRsvRptClc*>(&dialog);
        ASSERT_NE(clc, nullptr);
        caption = clc->windowTitle();
        captions = Column(clc, 0);
        values = Column(clc, 2);
        Shot(*clc, "gridrsvrptclc");
        dialog.reject();
    };
    list->Grid()->setFocus();
    // Ctrl+Enter opens the card of the current month, while Insert starts a new computation.
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(caption, QStringLiteral("Сраховые взносы в ПФР и МС за 1-й квартал 2011г."));
    ASSERT_EQ(captions.size(), 15);
    EXPECT_EQ(captions.at(1), QStringLiteral("Суммы, не облагаемые по ст.9"));
    EXPECT_EQ(captions.at(14), QStringLiteral("Начислено страховых взносов на мед страхование"));
    // Fifteen empty strings join to an empty one, so a figure in just one row, even the stored
    // payment of 7, would fail here.
    EXPECT_EQ(values.join(QString()), QString());
}

TEST_F(RsvReportWindowsTest, saving_xml_asks_the_quarter_and_says_how_the_export_went)
{
    // The list needs a month to work with; the amount itself plays no part in this test.
    Exec(QStringLiteral("INSERT INTO IncRsvRptLst (IncCode, LstMY, LstSum) SELECT IncKey, '2011-03-01', 7"
                        " FROM IncTypes WHERE Kind=14 AND Shifr='PayStrah__'"));
    auto* list = OpenList<TGridRsvRptMonth>();
    QStringList periods;
    steps_[QStringLiteral("FormFltIncQu")] = [&](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltIncQu*>(&dialog);
        ASSERT_NE(filter, nullptr);
        for (int i = 0; i < filter->EPeriod()->count(); ++i)
            periods << filter->EPeriod()->itemText(i);
        EXPECT_EQ(filter->BtnOk()->text(), QStringLiteral("Применить"));
        filter->EYear()->setValue(2011);
        // The second entry is the half-year; it comes back from Kept() below as period 2, counted
        // from one.
        filter->EPeriod()->setCurrentIndex(1);
        Shot(*filter, "formfltincqu");
        QTest::keyClick(filter, Qt::Key_F2);
    };
    QTest::mouseClick(list->BtnSaveXml(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(periods, (QStringList{QStringLiteral("квартальный"), QStringLiteral("за полугодие"),
                                    QStringLiteral("за 9 месяцев"), QStringLiteral("за год")}));
    // The enterprise's parameters are not filled in: the export refuses.
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Ошибка экспорта")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    // The choice is kept although the export was refused.
    EXPECT_EQ(TFormFltIncQu::Kept(), (QPair<int, int>(2, 2011)));

    // Cancelled, nothing is said.
    const qsizetype said = dialogs_.MessageTexts().size();
    // The step was used up by the first click, so Play finds none for the filter and rejects it,
    // which is the clerk's cancel.
    QTest::mouseClick(list->BtnSaveXml(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts().size(), said);
}

// An open month recalculated from its line grid: the persons are shown
// first, the computed lines take the new values, the typed ones stay, and
// only the card's OK writes them.
TEST_F(RsvReportWindowsTest, recalculating_an_open_month_keeps_what_was_typed_and_saves_with_the_card)
{
    // Петрова is disabled from February; Сидоров, paid in March only, has
    // an additional record of March.
    Records();
    // Records() doesn't hand back the card it made, so its key is looked up by the family name.
    const int card = Int(QStringLiteral("SELECT CardKey FROM IncCards WHERE iFamily='Петрова'"));
    Exec(QStringLiteral("INSERT INTO IncInvSprav (CardCode, Num, Dat, Srok) VALUES (%1, 'МСЭ-5', '2011-02-01', NULL)")
             .arg(card));
    const int other = Card(QStringLiteral("Сидоров"), "1970-01-01");
    // Pack type 0 is the ordinary record, with 5 000 both as sum and as base. Pack type 1 is the
    // additional one, with no sum and a base of 1 000, from which the additional 220 (22%) and 51
    // (5.1%) come.
    for (int packType : {0, 1}) {
        const int record = Int(QStringLiteral("INSERT INTO IncIndSved4 (CardCode, iYear, Kvart, PackType, PackNum, Num)"
                                              " VALUES (%1, 2011, 1, %2, 2, 1) RETURNING ID")
                                   .arg(SqlInt(other), SqlInt(packType)));
        Exec(QStringLiteral("INSERT INTO IncIndSvedLst4 (HdrCode, iMonth, AllSum, BaseSum, PrevSum)"
                            " VALUES (%1, 3, %2, %3, 0)")
                 .arg(SqlInt(record), packType == 0 ? QStringLiteral("5000") : QStringLiteral("0"),
                      packType == 0 ? QStringLiteral("5000") : QStringLiteral("1000")));
    }
    // The balance 100, the payment 50 and the insurance part's 30 stand for typed values and must
    // survive. 999 and 1 are on computed lines and match no real result, so it shows at once
    // whether a recalculation has replaced them.
    const struct {
        const char* key;
        const char* sum;
    } stored[] = {
        {"OstStrah__", "100"}, {"PayAll____", "50"}, {"DopStrah__", "30"}, {"DopAll____", "999"}, {"All_______", "1"}};
    for (const auto& line : stored)
        Exec(QStringLiteral("INSERT INTO IncRsvRptLst (IncCode, LstMY, LstSum) SELECT IncKey, '2011-03-01', %1"
                            " FROM IncTypes WHERE Kind=14 AND Shifr=%2")
                 .arg(QString::fromLatin1(line.sum), SqlStr(QString::fromLatin1(line.key))));
    auto* list = OpenList<TGridRsvRptMonth>();
    list->YearSpinEdit()->setValue(2011);

    QStringList persons;
    QStringList figures;
    QStringList section;
    bool sectionDocked = false;
    bool recalcWithoutYes = false;
    QString unsaved;
    // Kept in a variable because two recalculations need it, and Play erases a step when it is
    // used.
    const std::function<void(QDialog&)> recalcStep = [&](QDialog& dialog) {
        auto* recalc = qobject_cast<TGridRecalcRsv*>(&dialog);
        ASSERT_NE(recalc, nullptr);
        EXPECT_EQ(recalc->windowTitle(), QStringLiteral("Данные перерасчета за Март 2011"));
        // The persons come up at each recalculation; clearing keeps the last showing only, so the
        // lists don't run together.
        persons.clear();
        for (int row = 0; row < recalc->Grid()->model()->rowCount(); ++row)
            persons << Cell(recalc, row, 1) + u'/' + Cell(recalc, row, 2) + u'/' + Cell(recalc, row, 5) + u'/'
                           + Cell(recalc, row, 6);
        Shot(*recalc, "gridrecalcrsv");
        QTest::mouseClick(recalc->BtnApply(), Qt::LeftButton);
    };
    steps_[QStringLiteral("FormRsvRptMonth")] = [&](QDialog& dialog) {
        auto* month = qobject_cast<TFormRptMonth*>(&dialog);
        ASSERT_NE(month, nullptr);
        auto* grid = month->findChild<TGridRptSection*>();
        ASSERT_NE(grid, nullptr);
        sectionDocked = grid == month->Section();
        Type(grid, 4, 4, QStringLiteral("70")); // line 140, the accumulative part
        // Recalculated and closed without "Сохранить": the month stays.
        QTest::mouseClick(grid->BtnDistr(), Qt::LeftButton);
        unsaved = Cell(grid, 2, 2);
        QTest::mouseClick(grid->BtnDistr(), Qt::LeftButton);
        for (int row = 0; row < 6; ++row)
            section << Cell(grid, row, 2) + u'/' + Cell(grid, row, 3) + u'/' + Cell(grid, row, 5);
        QTest::keyClick(month, Qt::Key_F2);
    };
    // One visit to the line grid: first "Нет", which must not bring up the persons, then "Да",
    // which must. The flag save decides whether the figures are handed to the card or dropped with
    // the window.
    const auto distribution = [&](QDialog& dialog, bool save) {
        auto* lines = qobject_cast<TGridRptFigures*>(&dialog);
        ASSERT_NE(lines, nullptr);
        const qsizetype shown = opened_.count(QStringLiteral("GridRecalcRsv"));
        dialogs_.AnswerMessage(mrNo);
        QTest::mouseClick(lines->BtnRecalc(), Qt::LeftButton);
        // The flag is only ever raised, so a slip in the first visit isn't hidden by a correct
        // second one.
        recalcWithoutYes = recalcWithoutYes || opened_.count(QStringLiteral("GridRecalcRsv")) != shown;
        dialogs_.AnswerMessage(mrYes);
        QTest::mouseClick(lines->BtnRecalc(), Qt::LeftButton);
        figures = Column(lines, 2);
        if (save)
            QTest::mouseClick(lines->BtnSave(), Qt::LeftButton);
        else
            dialog.reject();
    };
    steps_[QStringLiteral("GridRsvRptClc")] = [&](QDialog& dialog) {
        distribution(dialog, false);
        // The first visit used up both steps, so they are set again for the second, which saves.
        // Replacing the running step's own entry does no harm, since Play works on a copy already
        // taken out of the map.
        steps_[QStringLiteral("GridRecalcRsv")] = recalcStep;
        steps_[QStringLiteral("GridRsvRptClc")] = [&](QDialog& again) { distribution(again, true); };
    };
    steps_[QStringLiteral("GridRecalcRsv")] = recalcStep;
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();

    EXPECT_TRUE(sectionDocked);
    EXPECT_EQ(unsaved, QStringLiteral("999,00")) << "a recalculation not saved leaves the month's lines";
    EXPECT_FALSE(recalcWithoutYes) << "\"Нет\" leaves the figures as they were";
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Пересчитать отчет ?")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    // The columns are the certificate flag, the name, the month's amount and the amount since
    // January. Петрова has January's 10 000 before the certificate and nothing there in March;
    // within it she has 10 000 in March and 20 000 with February.
    EXPECT_EQ(persons, (QStringList{QStringLiteral("0/Петрова Иван Ильич//10 000,00"),
                                    QStringLiteral("1/Петрова Иван Ильич/10 000,00/20 000,00"),
                                    QStringLiteral("0/Сидоров Иван Ильич/5 000,00/5 000,00")}))
        << "the months before the certificate apart from those within it";
    ASSERT_EQ(figures.size(), 15);
    // Only Сидоров's 5 000 counts here, and 22% of it is the 1 100 below; Петрова's March falls
    // within her certificate and is saved apart as AllSumI___.
    EXPECT_EQ(figures.at(0), QStringLiteral("5 000,00"));
    EXPECT_EQ(figures.at(5), QStringLiteral("1 100,00"));
    EXPECT_EQ(figures.at(7), QStringLiteral("3,00")) << "Петрова counts once on each side of her certificate";
    // Columns 3, 4 and 8 by line: 120 of the whole and of medical insurance
    // are the additional record's (220 and 51); 100, 140 and the insurance
    // part's 120 are what was typed.
    EXPECT_EQ(section, (QStringList{QStringLiteral("/100,00/"), QStringLiteral("1 100,00//255,00"),
                                    QStringLiteral("220,00/30,00/51,00"), QStringLiteral("1 320,00/130,00/306,00"),
                                    QStringLiteral("50,00//"), QStringLiteral("1 270,00/130,00/306,00")}));
    const struct {
        const char* key;
        const char* sum;
    } saved[] = {{"OstStrah__", "100.00"},  {"PayAll____", "50.00"},    {"DopStrah__", "30.00"},
                 {"PayNakop__", "70.00"},   {"DopAll____", "220.00"},   {"DopMed____", "51.00"},
                 {"All_______", "1100.00"}, {"AllSumI___", "10000.00"}, {"AllSum____", "5000.00"}};
    // Typed and computed lines are checked together: the 70 typed in the card is stored, and the
    // 999 and 1 put in at the start have given way to 220 and 1 100.
    for (const auto& line : saved)
        EXPECT_EQ(Rsv(line.key, 3), QString::fromLatin1(line.sum)) << line.key;
}

TEST_F(RsvReportWindowsTest, the_month_card_shows_the_month_the_clerk_picks_and_keeps_the_others)
{
    // Different balances in the two months, so the value in the cell tells which month the card is
    // showing.
    for (const auto& [month, sum] : {std::pair{2, "5"}, std::pair{3, "7"}})
        Exec(QStringLiteral("INSERT INTO IncRsvRptLst (IncCode, LstMY, LstSum) SELECT IncKey, '2011-0%1-01', %2"
                            " FROM IncTypes WHERE Kind=14 AND Shifr='OstStrah__'")
                 .arg(month)
                 .arg(QString::fromLatin1(sum)));
    auto* list = OpenList<TGridRsvRptMonth>();
    list->YearSpinEdit()->setValue(2011);
    // January has no lines and gets no row; the list shows the months that are stored.
    ASSERT_EQ(list->GetDataSet()->RowCount(), 2);
    QStringList shown;
    QString title;
    steps_[QStringLiteral("FormRsvRptMonth")] = [&](QDialog& dialog) {
        auto* month = qobject_cast<TFormRptMonth*>(&dialog);
        ASSERT_NE(month, nullptr);
        TGridRptSection* grid = month->Section();
        // The card opens on February, the month of the list's current row. The same cell is read
        // before and after the key, so it has to be filled anew when the month changes.
        shown << month->Month()->currentText() + u'=' + Cell(grid, 0, 3);
        month->Month()->setFocus();
        QTest::keyClick(month->Month(), Qt::Key_Down);
        QApplication::processEvents();
        shown << month->Month()->currentText() + u'=' + Cell(grid, 0, 3);
        title = month->windowTitle();
        // Typed after the move to March: a card that still saved under the month it was opened
        // with would overwrite February's 5.
        Type(grid, 0, 3, QStringLiteral("9"));
        QTest::keyClick(month, Qt::Key_F2);
    };
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Февраль=5,00"), QStringLiteral("Март=7,00")}));
    EXPECT_EQ(title, QStringLiteral("Расчет страховых взносов по ПФР за Март 2011"));
    EXPECT_EQ(Rsv("OstStrah__", 3), QStringLiteral("9.00")) << "the month shown is the month saved";
    EXPECT_EQ(Rsv("OstStrah__", 2), QStringLiteral("5.00"));
}

} // namespace
