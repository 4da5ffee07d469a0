/*
 * Drives the tax grid and its distribution window as a user would, with clicks, keys and cell
 * reads, against a seeded test database. OpenGrid builds a grid for a period; the cell helpers
 * find a cell by row code and column field, and the tests compare what it shows with what the
 * grid's list holds. A modal window is handled by a runner that must be installed before the
 * button is fired, because it runs inside that call and its return value becomes the window's
 * result. The catalogue, the user settings and the runner are global, so each test sets them up
 * and clears them again.
 */
#include "davoruz/core/inccatalogue.h"
#include "davoruz/reports/gui/esnrptgrids.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/incdatabase.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// The text takes a dot for the decimals, as in "2000.25", while the tests type into cells with a
// comma and read back a comma and a no-break space.
Currency GridMoney(const char* text)
{
    return Currency::Parse(QString::fromLatin1(text));
}

// The unified social tax keys in the catalogue, a card of 2009 with its
// lines, and the user's settings in the test's own folder.
class EsnGridsTest : public IncDatabaseTest {
protected:
    // The base set-up goes first because the steps after it work on its database. A failed ASSERT
    // leaves SetUp early, yet TearDown still runs, so TearDown must cope with settings that were
    // not installed.
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        for (const char* shifr : {"08", "09", "10"})
            lines_.insert(QString::fromLatin1(shifr), SeededType(10, shifr));
        ASSERT_TRUE(LoadIncCatalogue());
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings_.get());
    }
    // Clears the global pointers while what they point to still exists: settings_ dies with the
    // fixture after this method, and a runner's lambda holds references to locals of a test body
    // that has already ended.
    void TearDown() override
    {
        SetModalRunner(nullptr);
        SetUserSettings(nullptr);
        FreeIncCatalogue();
        IncDatabaseTest::TearDown();
    }
    void CardMonth(int month, const char* base, const char* tax)
    {
        // Zero means no card yet. The first call inserts it and later calls add their months to
        // the same person.
        if (card_ == 0)
            card_ = Int(QStringLiteral("INSERT INTO IncCards (iYear, TabNum, iFamily, iName, iPatronymic)"
                                       " VALUES (2009, '1', 'Иванов', 'Иван', 'Петрович') RETURNING CardKey"));
        for (const auto& [shifr, sum] : {std::pair{"08", base}, std::pair{"09", base}, std::pair{"10", tax}})
            Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum) VALUES (%1, %2, %3, %4)")
                     .arg(SqlInt(lines_.value(QString::fromLatin1(shifr))), SqlInt(card_), SqlInt(month),
                          SqlCurr(GridMoney(sum))));
    }
    // The caller owns the grid, so it is destroyed at the end of the test body, before TearDown
    // frees the catalogue. The cumulative flag, the period and the edit right are all set before
    // Execute.
    std::unique_ptr<TGridEsnRpt> OpenGrid(const QDate& period, bool cumulative, bool edit)
    {
        auto grid = std::make_unique<TGridEsnRpt>();
        EXPECT_NE(qobject_cast<TGridEsnRpt*>(grid.get()), nullptr);
        grid->IsChild = true;
        grid->resize(900, 600);
        grid->List().Cumulative = cumulative;
        grid->SetPeriod(period);
        grid->SetAllowEdit(edit);
        grid->Execute();
        // Pending layout and posted events are handled here, so a test can click by cell position
        // straight away.
        QApplication::processEvents();
        return grid;
    }
    // Rows are found by their code and columns by their field, which keeps the tests independent
    // of the order on screen. A code that no row has gives an invalid index.
    static QModelIndex CellOf(TRptLineGrid& grid, int code, const QString& field)
    {
        QAbstractItemModel* model = grid.Grid()->model();
        int column = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (grid.ColumnField(c) == field)
                column = c;
        for (int row = 0; row < model->rowCount(); ++row)
            if (grid.Table().RowCode(row) == code)
                return model->index(row, column);
        return {};
    }
    static QString CellText(TRptLineGrid& grid, int code, const char* field)
    {
        return grid.Grid()->model()->data(CellOf(grid, code, QString::fromLatin1(field))).toString().trimmed();
    }
    // Clicks the cell and types into it, then Enter; false when no editor
    // opened (the cell refused the input).
    static bool TypeInCell(TRptLineGrid& grid, int code, const char* field, const QString& text)
    {
        TLwDBGridView* view = grid.Grid();
        const QModelIndex index = CellOf(grid, code, QString::fromLatin1(field));
        // The click below uses the cell's rectangle in the viewport, so a cell scrolled out of
        // sight would be missed.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
        QTest::keyClick(view, Qt::Key_F2);
        // An editor closed earlier may still be a child of the viewport, so only a visible one
        // counts as opened for this cell.
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : view->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        if (!editor)
            return false;
        // With the old content selected, the typed text replaces it instead of being added to it.
        editor->selectAll();
        TypeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Views drop a closed editor with deleteLater, and processEvents alone does not carry out
        // such deletions. Without this line old editors would pile up under the viewport.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        return true;
    }

    // Declared before settings_ and therefore destroyed after it, so the folder outlives the
    // settings object that uses a file in it.
    QTemporaryDir dir_;
    std::unique_ptr<TLwIniFile> settings_;
    // Maps a line's code, such as "08", to its key in the database; filled in SetUp and read by
    // CardMonth.
    QMap<QString, int> lines_;
    int card_ = 0;
};

TEST_F(EsnGridsTest, typing_into_line_300_is_refused_for_the_fund_and_stored_for_the_budget)
{
    auto grid = OpenGrid(QDate(2009, 3, 1), false, true);
    EXPECT_EQ(grid->Grid()->model()->rowCount(), 13);
    EXPECT_EQ(CellText(*grid, 300, "F3"), QStringLiteral("X"));
    EXPECT_FALSE(TypeInCell(*grid, 300, "F3", QStringLiteral("77")));
    EXPECT_EQ(grid->List().Value(QStringLiteral("Insurance_")), Currency());

    grid->List().SetFigure(10, 3, GridMoney("5000"));
    // The input has a space between thousands and a single decimal; it is stored as 1500.5 and
    // shown with two decimals.
    ASSERT_TRUE(TypeInCell(*grid, 300, "F2", QStringLiteral("1 500,5")));
    EXPECT_EQ(grid->List().Value(QStringLiteral("Insurance_")), GridMoney("1500.5"));
    EXPECT_EQ(CellText(*grid, 300, "F2"), QStringLiteral("1\u00A0500,50"));
    EXPECT_EQ(CellText(*grid, 600, "F2"), QStringLiteral("3\u00A0499,50")) << "the tax due follows the deduction";
    // The editor does open and accept the word, so the result is true. The earlier 1500.50 is
    // replaced by zero, not kept.
    ASSERT_TRUE(TypeInCell(*grid, 300, "F2", QStringLiteral("сто")));
    EXPECT_EQ(grid->List().Value(QStringLiteral("Insurance_")), Currency()) << "not a number is 0";
    Shot(*grid, "esn-month-grid");
}

// The quarter row, code 110, adds up April to June: 1000 + 2000.25 + 3000 = 6000.25.
TEST_F(EsnGridsTest, the_last_quarter_row_of_line_100_is_the_sum_of_the_three_month_pages)
{
    // Declared before the grid, because the grid's MonthPage hands out pointers into this array
    // and must not outlive it.
    TEsnRptLst months[3];
    const char* bases[] = {"1000", "2000.25", "3000"};
    for (int i = 0; i < 3; ++i) {
        // Switched off before the period is set; the figure is put in by hand after both.
        months[i].AutoReload = false;
        months[i].SetPeriod(QDate(2009, 4 + i, 1));
        months[i].SetValue(QStringLiteral("000BaseFB_"), GridMoney(bases[i]));
    }
    auto grid = OpenGrid(QDate(2009, 6, 1), true, false);
    // Pages are counted from 1 and the array from 0, hence the subtraction.
    grid->MonthPage = [&months](int page) { return &months[page - 1]; };
    // The year so far holds other figures: the quarter row never comes from it.
    grid->List().SetValue(QStringLiteral("000BaseFB_"), GridMoney("99999"));
    // The figure was put straight into the list and MonthPage was assigned after Execute, so the
    // grid has to be refreshed before its cells are read.
    grid->Repaint();
    // The cumulative grid has 22 rows against the 13 of the single-month grid in the test above.
    EXPECT_EQ(grid->Grid()->model()->rowCount(), 22);
    EXPECT_EQ(CellText(*grid, 110, "Caption"), QStringLiteral("за последний квартал"));
    EXPECT_EQ(CellText(*grid, 110, "F2"), QStringLiteral("6\u00A0000,25"));
    EXPECT_EQ(CellText(*grid, 100, "F2"), QStringLiteral("99\u00A0999,00"));
    EXPECT_EQ(CellText(*grid, 310, "F3"), QStringLiteral("X"));
}

// Two windows open one inside the other: the distribution, then the recalculation started from it.
// The inner one is accepted and the outer one rejected, so the new figures must reach the
// distribution and go no further.
TEST_F(EsnGridsTest, cancelling_the_distribution_leaves_the_list_as_it_was_even_after_a_recalculation)
{
    CardMonth(3, "1000", "260");
    auto grid = OpenGrid(QDate(2009, 3, 1), false, true);
    // Differs from the card's 1000 on purpose. If the distribution worked on the report's own
    // list, the last check would find 1000 here instead of 50.
    grid->List().SetFigure(10, 0, GridMoney("50"));
    // Queued in advance, since the question comes up in the middle of the BtnRecalc press.
    dialogs_.AnswerMessage(mrYes);
    QString recalcTitle;
    QStringList persons;
    QString applyCaption;
    QString distributionTitle;
    // One runner serves both windows and is entered twice: first for the distribution, then again,
    // nested, while its BtnRecalc press is still running. The type of the window decides which
    // part runs.
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) -> int {
        if (auto* recalc = qobject_cast<TGridRecalcEsn*>(&window)) {
            // The title, the persons' table and "Применить" are the
            // recalculation windows' base.
            auto* base = qobject_cast<TGridRecalcRpt*>(&window);
            EXPECT_EQ(base, recalc);
            recalcTitle = base->windowTitle();
            applyCaption = base->Button(QStringLiteral("BtnSelect"))->text();
            base->show();
            persons = ListRowTexts(*base);
            base->hide();
            // Accepting lets the recalculated figures through to the distribution, where row 10
            // turns from 50 into 1000.
            return QDialog::Accepted;
        }
        auto* clc = qobject_cast<TGridEsnRptClc*>(&window);
        EXPECT_NE(clc, nullptr);
        if (!clc)
            return QDialog::Rejected;
        clc->show();
        distributionTitle = clc->windowTitle();
        EXPECT_EQ(CellText(*clc, 10, "F0"), QStringLiteral("50,00"));
        PressListButton(*clc, "BtnRecalc");
        EXPECT_EQ(CellText(*clc, 10, "F0"), QStringLiteral("1\u00A0000,00")) << "recalculated from the card";
        EXPECT_EQ(CellText(*clc, 10, "F7"), QStringLiteral("1"));
        clc->hide();
        return QDialog::Rejected;
    });
    // A click's release would still hold the mouse while the window runs
    // (the runner's clicks then went to this button): the action is fired.
    grid->BtnDistr()->trigger();
    // The runner has finished by now, so the texts it collected can be checked. The grid is for
    // the month of March, but the title names the quarter that March belongs to.
    EXPECT_EQ(distributionTitle, QStringLiteral("Распределение налоговой базы (строка 0100) за 1-й квартал 2009г."));
    EXPECT_EQ(recalcTitle, QStringLiteral("Данные перерасчета за Март 2009"));
    EXPECT_EQ(applyCaption, QStringLiteral("Применить"));
    // Fatal on purpose: the next line reads the first element and needs it to exist.
    ASSERT_EQ(persons.size(), 1);
    EXPECT_TRUE(persons.at(0).startsWith(QStringLiteral("1|Иванов Иван Петрович|"))) << persons.at(0).toStdString();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Пересчитать отчет ?")});
    EXPECT_EQ(grid->List().Figure(10, 0), GridMoney("50"));
}

TEST_F(EsnGridsTest, saving_the_distribution_hands_its_figures_to_the_report)
{
    auto grid = OpenGrid(QDate(2009, 2, 1), false, true);
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) -> int {
        auto* clc = qobject_cast<TGridEsnRptClc*>(&window);
        EXPECT_NE(clc, nullptr);
        if (!clc)
            return QDialog::Rejected;
        clc->show();
        EXPECT_TRUE(clc->BtnSave()->isVisible());
        EXPECT_FALSE(TypeInCell(*clc, 40, "F0", QStringLiteral("5"))) << "the total is computed";
        EXPECT_TRUE(TypeInCell(*clc, 10, "F0", QStringLiteral("1234,56")));
        EXPECT_FALSE(TypeInCell(*clc, 22, "F0", QStringLiteral("1"))) << "the band's part is computed";
        EXPECT_TRUE(TypeInCell(*clc, 10, "F7", QStringLiteral("3")));
        // Row 10 is the one amount entered, so the total equals it: 1234.56.
        EXPECT_EQ(CellText(*clc, 40, "F0"), QStringLiteral("1\u00A0234,56"));
        Shot(*clc, "esn-distribution");
        PressListButton(*clc, "BtnSave");
        // Passes on the result that BtnSave set on the window. A fixed Accepted here would hide a
        // save button that does not close the window with success.
        const int result = clc->result();
        clc->hide();
        return result;
    });
    // A click's release would still hold the mouse while the window runs
    // (the runner's clicks then went to this button): the action is fired.
    grid->BtnDistr()->trigger();
    EXPECT_EQ(grid->List().Value(QStringLiteral("000BaseFB_")), GridMoney("1234.56"));
    EXPECT_EQ(grid->List().Value(QStringLiteral("000CountFB")), GridMoney("3"));
    EXPECT_EQ(CellText(*grid, 100, "F2"), QStringLiteral("1\u00A0234,56"));
}

// The window is run on its own, without a report grid, so its period is set by hand before
// Execute.
TEST_F(EsnGridsTest, from_2010_the_distribution_has_one_band_up_to_415000)
{
    TGridEsnRptClc clc;
    clc.SetAllowEdit(false);
    clc.List().SetPeriod(QDate(2010, 3, 1));
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) -> int {
        EXPECT_EQ(&window, &clc);
        clc.show();
        EXPECT_EQ(CellText(clc, 10, "Caption"), QStringLiteral("До 415 000 руб."));
        // Rows 20 and 40, a further band and the total in earlier years, have no caption here
        // because a single band is left.
        EXPECT_EQ(CellText(clc, 20, "Caption"), QString());
        EXPECT_EQ(CellText(clc, 40, "Caption"), QString());
        EXPECT_FALSE(clc.BtnSave()->isVisible()) << "a view saves nothing";
        clc.hide();
        return QDialog::Rejected;
    });
    // Zero is QDialog::Rejected, the value the runner returned.
    EXPECT_EQ(clc.Execute(), 0);
}

} // namespace
