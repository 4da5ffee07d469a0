/*
 * Opens the totals window from the document list and checks its caption, column titles and sums. A
 * modal window would hold up the test, so SetUp installs a runner that copies the window's
 * contents into the fixture and returns at once; the tests compare these copies after the trigger.
 * The documents are written to the database before a test opens the list. With fewer than two
 * marked rows the window sums all rows, from two on it sums the marked ones.
 */
#include "libmain/forms/gridseltotsum.h"

#include "libmain/comp/lwdbgrid.h"
#include "tests/libmain/forms/doctools.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QAction>
#include <QTest>

namespace {

// 25 documents of 100.50 each but the first (1 000 000) in the list window;
// the totals window is caught when it runs.
class Totals : public DocToolsTest {
protected:
    void SetUp() override
    {
        DocToolsTest::SetUp();
        admin.Exec(QStringLiteral("DELETE FROM doc"));
        admin.Exec(QStringLiteral("INSERT INTO doc SELECT n, 'Документ ' || n, CASE WHEN n = 1 THEN 1000000 "
                                  "ELSE 100.5 END FROM generate_series(1, 25) n"));
        previous = SetModalRunnerFor<TFormDataSet>([this](TFormDataSet& window) {
            // Pending events are handled first, so that the window is laid out before it is read
            // and grabbed.
            QApplication::processEvents();
            caption = window.windowTitle();
            auto* totals = dynamic_cast<TGridSelTotSum*>(&window);
            EXPECT_NE(totals, nullptr);
            QAbstractItemModel* model = totals->Grid()->model();
            for (int c = 0; c < model->columnCount(); ++c)
                titles << model->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < model->rowCount(); ++r)
                rows << model->index(r, 0).data().toString() + u'=' + model->index(r, 1).data().toString();
            picture = window.grab().toImage();
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        // The runner captures this fixture, so it must be replaced before the fixture goes away.
        SetModalRunner(previous);
        DocToolsTest::TearDown();
    }
    // The cell's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the grid. Rows count from 0.
    void CtrlClick(int row)
    {
        TLwDBGrid* grid = list->Grid();
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    }

    TModalRunner previous;
    QString caption;
    QStringList titles;
    QStringList rows;
    QImage picture;
};

TEST_F(Totals, without_marks_the_window_counts_none_marked_and_sums_every_row)
{
    Open();
    list->MenuItem(QStringLiteral("nSum"))->trigger();
    EXPECT_EQ(caption, QStringLiteral("Итоги (Отмечено 0 из 25)"));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Колонка"), QStringLiteral("Сумма")}));
    // The codes 1 to 25 add up to 325, and the amounts to 1 000 000 + 24 * 100.5 = 1 002 412.
    // Thousands are parted by no-break spaces, which an ordinary blank would not match.
    const QChar nbsp(0x00A0);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Код=325"), QStringLiteral("Сумма=1") + nbsp + QStringLiteral("002")
                                                                + nbsp + QStringLiteral("412")}));
    ASSERT_FALSE(picture.isNull());
    Shot(picture, "totals");
}

TEST_F(Totals, one_marked_row_still_sums_every_row)
{
    Open();
    CtrlClick(1);
    list->MenuItem(QStringLiteral("nSum"))->trigger();
    // The caption counts the mark although the sums ignore it.
    EXPECT_EQ(caption, QStringLiteral("Итоги (Отмечено 1 из 25)"));
    EXPECT_EQ(rows.value(0), QStringLiteral("Код=325"));
}

TEST_F(Totals, two_marked_rows_sum_only_them)
{
    Open();
    CtrlClick(0);
    CtrlClick(2);
    list->MenuSumButton()->trigger();
    EXPECT_EQ(caption, QStringLiteral("Итоги (Отмечено 2 из 25)"));
    const QChar nbsp(0x00A0);
    // Rows 0 and 2 are documents 1 and 3: the codes give 4, and the amounts 1 000 000 + 100.5.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Код=4"), QStringLiteral("Сумма=1") + nbsp + QStringLiteral("000")
                                                              + nbsp + QStringLiteral("100,5")}));
}

} // namespace
