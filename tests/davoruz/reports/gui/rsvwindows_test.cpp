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
        const int card = Card(QStringLiteral("Петрова"), "1980-01-01");
        const int record = Int(QStringLiteral("INSERT INTO IncIndSved4 (CardCode, iYear, Kvart, PackType, PackNum, Num)"
                                              " VALUES (%1, 2011, 1, 0, 1, 1) RETURNING ID")
                                   .arg(SqlInt(card)));
        for (int month = 1; month <= 3; ++month)
            Exec(QStringLiteral("INSERT INTO IncIndSvedLst4 (HdrCode, iMonth, AllSum, BaseSum, PrevSum)"
                                " VALUES (%1, %2, 10000, 10000, 0)")
                     .arg(SqlInt(record), SqlInt(month)));
    }
    QString Rsv(const char* key, int month) { return Stored(key, month, "IncRsvRptLst", 14); }
};

TEST_F(RsvReportWindowsTest, typed_balances_move_the_totals_and_a_new_computation_from_the_list_replaces_them)
{
    Records();
    auto* list = OpenList<TGridRsvRptMonth>();
    ASSERT_NE(qobject_cast<TGridRsvRptMonth*>(list), nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Расчеты платежей по ПФР для 2014 г (по месяцам)"));
    QTest::mouseClick(list->EBegYear(), Qt::LeftButton);
    QStringList after;
    QString month;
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
    EXPECT_EQ(Rsv("All_______", 3), QStringLiteral("2200.00"));
    EXPECT_EQ(StoredMonths("IncRsvRptLst"), 3);
    Shot(*list, "gridrsvrptmonth");

    // March computed again from the list: what was typed goes with it.
    QTest::mouseClick(list->EBegYear(), Qt::LeftButton);
    steps_[QStringLiteral("FormRsvRptMonth")] = [](QDialog& dialog) { dialog.reject(); };
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_EQ(Rsv("OstStrah__", 3), QString());
    EXPECT_EQ(Rsv("All_______", 3), QStringLiteral("2200.00"));
}

TEST_F(RsvReportWindowsTest, the_line_grid_of_a_month_without_data_shows_fifteen_blank_rows)
{
    Exec(QStringLiteral("INSERT INTO IncRsvRptLst (IncCode, LstMY, LstSum) SELECT IncKey, '2011-03-01', 7"
                        " FROM IncTypes WHERE Kind=14 AND Shifr='PayStrah__'"));
    auto* list = OpenList<TGridRsvRptMonth>();
    list->YearSpinEdit()->setValue(2011);
    QStringList captions;
    QStringList values;
    QString caption;
    steps_[QStringLiteral("FormRsvRptMonth")] = [&](QDialog& dialog) {
        auto* card = qobject_cast<TFormRsvRptMonth*>(&dialog);
        ASSERT_NE(card, nullptr);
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
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(caption, QStringLiteral("Сраховые взносы в ПФР и МС за 1-й квартал 2011г."));
    ASSERT_EQ(captions.size(), 15);
    EXPECT_EQ(captions.at(1), QStringLiteral("Суммы, не облагаемые по ст.9"));
    EXPECT_EQ(captions.at(14), QStringLiteral("Начислено страховых взносов на мед страхование"));
    EXPECT_EQ(values.join(QString()), QString());
}

TEST_F(RsvReportWindowsTest, saving_xml_asks_the_quarter_and_says_how_the_export_went)
{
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
    EXPECT_EQ(TFormFltIncQu::Kept(), (QPair<int, int>(2, 2011)));

    // Cancelled, nothing is said.
    const qsizetype said = dialogs_.MessageTexts().size();
    QTest::mouseClick(list->BtnSaveXml(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts().size(), said);
}

} // namespace
