#include "davoruz/cards/payrollimport.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incrights.h"
#include "davoruz/reports/gui/pfrrpt.h"
#include "davoruz/reports/gui/pfrrptmonth.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/data/dataset.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "tests/davoruz/incdatabase.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

// The pension-fund report's windows over the real server for a clerk with
// the right to compute (level 2) at no branch: cards of 2011 with their
// unified social tax lines; the modal windows are answered by the steps of
// a test, named by their object names.
class PfrReportWindowsTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        for (const char* shifr : {"01", "02", "08", "11", "12", "18", "19"})
            incomes_[shifr] = AddType(10, QString::fromLatin1(shifr));
        ASSERT_TRUE(LoadIncCatalogue());
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings_.get());
        IncMainParams() = TIncMainPars();
        IncMainParams().Year = 2012;
        IncMainParams().Month = 3;
        IncRights().EsnRptLevel = 2;
        previousCou_ = CurCou();
        SetCurCou(0);
        PayrollImportDialogs().SelectPeriod = [this](int& year, int& month, bool) {
            asked_ << QStringLiteral("%1.%2").arg(month).arg(year);
            year = chosenYear_;
            month = chosenMonth_;
            return true;
        };
        driver_ = std::make_unique<ModalDriver>([this](QDialog& dialog) { Play(dialog); });
        previousLists_ = SetListRunner([this](TFormDataSet& window) {
            window.setResult(QDialog::Rejected);
            window.show();
            QApplication::processEvents();
            Play(window);
            window.hide();
            return window.result();
        });
    }
    void TearDown() override
    {
        list_.reset();
        SetListRunner(previousLists_);
        driver_.reset();
        PayrollImportDialogs() = TPayrollImportDialogs();
        SetCurCou(previousCou_);
        IncRights() = TIncRights();
        IncMainParams() = TIncMainPars();
        SetUserSettings(nullptr);
        FreeIncCatalogue();
        IncDatabaseTest::TearDown();
    }
    void Play(QDialog& dialog)
    {
        opened_ << dialog.objectName();
        const auto step = steps_.find(dialog.objectName());
        if (step == steps_.end()) {
            dialog.reject();
            return;
        }
        auto action = step->second;
        steps_.erase(step);
        action(dialog);
    }
    int Card(const QString& family, const char* birthDay)
    {
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, TabNum, iFamily, iName, iPatronymic, BirthDay)"
                                  " VALUES (2011, '1', %1, 'Иван', 'Ильич', %2) RETURNING CardKey")
                       .arg(SqlStr(family), SqlStr(QString::fromLatin1(birthDay))));
    }
    void Line(int card, const char* shifr, int month, const char* sum)
    {
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum) VALUES (%1, %2, %3, %4)")
                 .arg(SqlInt(incomes_.at(shifr)), SqlInt(card), SqlInt(month),
                      SqlCurr(Currency::Parse(QString::fromLatin1(sum)))));
    }
    // A younger person paid 10 000 a month with 2 000 of insurance part,
    // disabled from February on.
    int Person()
    {
        const int card = Card(QStringLiteral("Иванов"), "1975-04-04");
        for (int month = 1; month <= 3; ++month) {
            Line(card, "01", month, "10000");
            Line(card, "08", month, "10000");
            Line(card, "18", month, "2000");
        }
        Exec(QStringLiteral("INSERT INTO IncInvSprav (CardCode, Num, Dat, Srok, GrInv) VALUES"
                            " (%1, 'МСЭ-1', '2011-02-01', NULL, 1)")
                 .arg(card));
        return card;
    }
    TGridPfrRptMonth* OpenList()
    {
        list_ = std::make_unique<TGridPfrRptMonth>();
        list_->IsChild = true;
        list_->Execute();
        list_->show();
        QApplication::processEvents();
        return list_.get();
    }
    static QString Cell(TGridTools* window, int row, int column)
    {
        QAbstractItemModel* model = window->Grid()->model();
        return model->data(model->index(row, column)).toString().replace(QChar(0xA0), u' ').trimmed();
    }
    static QStringList Column(TGridTools* window, int column)
    {
        QStringList cells;
        for (int row = 0; row < window->Grid()->model()->rowCount(); ++row)
            cells << Cell(window, row, column);
        return cells;
    }
    // Types the text into the cell as a clerk: clicks it, F2, the keys, Enter.
    static void Type(TGridTools* window, int row, int column, const QString& text)
    {
        auto* grid = window->Grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, column)).center());
        QTest::keyClick(grid, Qt::Key_F2);
        auto* edit = grid->findChild<QLineEdit*>(QStringLiteral("InplaceEdit"));
        if (!edit)
            return;
        edit->selectAll();
        TypeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        QApplication::processEvents();
    }
    QString Stored(const char* key, int month)
    {
        return Scalar(QStringLiteral("SELECT string_agg(l.LstSum::numeric(19,2)::text, ',') FROM IncPfrRptLst l"
                                     " JOIN IncTypes t ON t.IncKey=l.IncCode WHERE t.Kind=13 AND t.Shifr=%1"
                                     " AND l.LstMY=%2")
                          .arg(SqlStr(QString::fromLatin1(key)), SqlStr(QStringLiteral("2011-%1-01").arg(month))));
    }
    int StoredMonths() { return Int(QStringLiteral("SELECT COUNT(DISTINCT LstMY) FROM IncPfrRptLst")); }

    std::map<std::string, int> incomes_;
    QTemporaryDir dir_;
    std::unique_ptr<TLwIniFile> settings_;
    std::unique_ptr<ModalDriver> driver_;
    TListRunner previousLists_;
    std::map<QString, std::function<void(QDialog&)>> steps_;
    QStringList opened_;
    QStringList asked_;
    int chosenYear_ = 2011;
    int chosenMonth_ = 3;
    int previousCou_ = 0;
    std::unique_ptr<TGridPfrRptMonth> list_;
};

TEST_F(PfrReportWindowsTest, computing_from_the_start_of_the_year_stores_each_month_and_opens_the_chosen_one)
{
    Person();
    TGridPfrRptMonth* list = OpenList();
    ASSERT_NE(qobject_cast<TGridPfrRptMonth*>(list), nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Расчеты платежей по ПФР (по месяцам)"));
    EXPECT_EQ(list->YearSpinEdit()->value(), 2012);
    QTest::mouseClick(list->EBegYear(), Qt::LeftButton);
    QStringList lines;
    QStringList typed;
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
        Type(grid, 1, 2, QStringLiteral("999"));
        Type(grid, 5, 2, QStringLiteral("999"));
        Type(grid, 0, 2, QStringLiteral("не число"));
        for (int row = 0; row < 6; ++row)
            typed << Cell(grid, row, 2);
        typed << Cell(grid, 4, 5);
        Shot(*card, "formpfrrptmonth");
        QTest::keyClick(card, Qt::Key_F2);
    };
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();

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
    EXPECT_EQ(Stored("PayStrah__", 3), QStringLiteral("1500.50"));
    EXPECT_EQ(Stored("PayTFoms__", 3), QStringLiteral("40.00"));
    EXPECT_EQ(Stored("AllSum67I_", 1), QString()) << "January is before the certificate";
    EXPECT_EQ(Stored("AllSum67__", 1), QStringLiteral("10000.00"));
    EXPECT_EQ(Stored("AllSum67I_", 2), QStringLiteral("10000.00"));
    EXPECT_EQ(Stored("Strah67I__", 3), QStringLiteral("2000.00"));
    EXPECT_EQ(StoredMonths(), 3);
    Shot(*list, "gridpfrrptmonth");
}

TEST_F(PfrReportWindowsTest, a_head_branch_user_must_name_a_branch_before_computing)
{
    SetCurCou(kRegionHeadCou);
    Person();
    TGridPfrRptMonth* list = OpenList();
    list->EReg()->setCurrentIndex(-1);
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_TRUE(asked_.isEmpty());
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());
    EXPECT_EQ(StoredMonths(), 0);
}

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
        QTest::keyClick(card, Qt::Key_F2);
    };
    steps_[QStringLiteral("GridPfrRptClc")] = [&](QDialog& dialog) {
        auto* clc = qobject_cast<TGridPfrRptClc*>(&dialog);
        ASSERT_NE(clc, nullptr);
        caption = clc->windowTitle();
        captions = Column(clc, 0);
        QAbstractItemModel* model = clc->Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                anyEditable = anyEditable || (model->flags(model->index(row, column)) & Qt::ItemIsEditable);
        before = Column(clc, 2);
        Type(clc, 0, 2, QStringLiteral("5"));
        QTest::mouseClick(clc->BtnRecalc(), Qt::LeftButton);
        after = Column(clc, 2);
        Shot(*clc, "gridpfrrptclc");
        dialog.reject();
    };
    steps_[QStringLiteral("GridRecalcPfr")] = [&](QDialog& dialog) {
        auto* recalc = qobject_cast<TGridRecalcPfr*>(&dialog);
        ASSERT_NE(recalc, nullptr);
        EXPECT_EQ(recalc->windowTitle(), QStringLiteral("Данные перерасчета за Март 2011"));
        for (int row = 0; row < recalc->Grid()->model()->rowCount(); ++row)
            persons << Cell(recalc, row, 1) + u'/' + Cell(recalc, row, 6);
        Shot(*recalc, "gridrecalcpfr");
        QTest::mouseClick(recalc->BtnApply(), Qt::LeftButton);
    };
    // A stored March without figures: the distribution starts empty.
    Exec(QStringLiteral("INSERT INTO IncPfrRptLst (IncCode, LstMY, LstSum) SELECT IncKey, '2011-03-01', 7"
                        " FROM IncTypes WHERE Kind=13 AND Shifr='PayStrah__'"));
    TGridPfrRptMonth* list = OpenList();
    list->YearSpinEdit()->setValue(2011);
    ASSERT_EQ(list->GetDataSet()->RowCount(), 1);
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();

    EXPECT_EQ(caption, QStringLiteral("Сраховые взносы в ПФР и ФОМС за 1-й квартал 2011г."));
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
    EXPECT_EQ(after.at(19), QStringLiteral("10 000,00")) << "March's payments to the disabled person";
    EXPECT_EQ(after.at(37), QStringLiteral("1,00"));
    EXPECT_EQ(Stored("AllSum67I_", 3), QStringLiteral("10000.00")) << "saved with the card";
    EXPECT_EQ(Stored("PayStrah__", 3), QStringLiteral("7.00")) << "the typed payment stays";
}

TEST_F(PfrReportWindowsTest, a_month_another_user_saved_meanwhile_is_not_overwritten)
{
    Exec(QStringLiteral("INSERT INTO IncPfrRptLst (IncCode, LstMY, LstSum) SELECT IncKey, '2011-03-01', 7"
                        " FROM IncTypes WHERE Kind=13 AND Shifr='PayStrah__'"));
    TGridPfrRptMonth* list = OpenList();
    list->YearSpinEdit()->setValue(2011);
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
        closed = !card->isVisible();
        dialog.reject();
    };
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(closed) << "the card stays open with what the clerk typed";
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("другой пользователь")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Stored("PayStrah__", 3), QStringLiteral("8.00"));
}

} // namespace
