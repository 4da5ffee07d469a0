/*
 * Opens four accounting report windows over the same seeded postings and checks that no shown
 * column cuts off its heading or a cell. SetUp seeds the data and clears the filter options the
 * windows remember; each case then pairs a callback that fills in the filter dialog with a factory
 * for the window. The ModalDriver has to exist before Execute, because its callback answers the
 * dialog raised there. Before measuring, the test looks for a known text in the grid, so that an
 * empty window cannot pass for one whose columns all fit.
 */
#include "payroll/accounting/reports/gui/journalopswindow.h"
#include "payroll/accounting/reports/gui/mainbook0511811window.h"
#include "payroll/accounting/reports/gui/mainbookwindow.h"
#include "payroll/accounting/reports/gui/trialwindows.h"

#include "libmain/books/firmref.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/accounting/reports/gui/reportwindowsfixture.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QStyle>

#include <functional>

namespace {

// The report fixture with a 20-digit КБК on both sides of the large receipt,
// as the budget's postings carry it, and the firm current for the forms.
class ColumnWidths : public ReportWindows {
protected:
    void SetUp() override
    {
        // The base fixture goes first: the updates below change rows that must already be there,
        // such as the posting with NumDoc '1'.
        ReportWindows::SetUp();
        Exec(QStringLiteral(
            "UPDATE BUHPROV SET DebCBC='07020000000000000111', CreCBC='07020000000000000111', DebCOSGU='211',"
            " CreCOSGU='211', ZhoCode=11 WHERE NumDoc='1';"
            "UPDATE buhplan SET ByCosgu=1 WHERE Path='101';"
            "INSERT INTO BUHZHO (Id, Plan_Id, Shifr, Name, Acc) VALUES (11,'ПЛАН','1','Касса','101,302.11');"
            "INSERT INTO Firm (code, name, OKPO) VALUES (77, 'Школа № 5', '12345678')"));
        ResetBuhSchema();
        SetCurFirmCode(77);
        // Remembered() refers to options that outlive a window, so values left by an earlier test
        // would otherwise turn up in the next filter dialog. The journal's name is kept apart from
        // its options and is cleared separately.
        TGridJO0511802::Remembered() = TJournalOpsOptions();
        TGridJO0511802::RememberedJournalName().clear();
        TGridMB0511811::Remembered() = TMainBook0511811Options();
    }
    void TearDown() override
    {
        // The firm and the options are shared by the whole process, and tests of other fixtures do
        // not run this SetUp, so they are put back here too.
        SetCurFirmCode(0);
        TGridJO0511802::Remembered() = TJournalOpsOptions();
        TGridMB0511811::Remembered() = TMainBook0511811Options();
        ReportWindows::TearDown();
    }

    // Every heading and every cell of the shown columns, measured in the
    // font the grid draws it with, against its column: what does not fit,
    // as "heading: text".
    static QStringList Cut(TAccReportWindow& window)
    {
        TLwDBGrid* grid = window.Grid();
        QAbstractItemModel* model = grid->model();
        QHeaderView* header = grid->horizontalHeader();
        // An item view keeps the focus frame margin plus one pixel free on each side of the text,
        // hence the doubling: a style margin of 2 takes 2 * (2 + 1) = 6 pixels from the column.
        const int cellMargins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        const int headMargins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const QFontMetrics cellFont(grid->font());
        const QFontMetrics headFont(header->font());
        QStringList cut;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (grid->isColumnHidden(c))
                continue;
            const int width = grid->columnWidth(c);
            const QString heading = model->headerData(c, Qt::Horizontal).toString();
            // Text and margins exactly as wide as the column still fit. A cut heading has no cell
            // text to report, so it stands on both sides of the colon.
            if (headFont.horizontalAdvance(heading) + headMargins > width)
                cut << heading + QStringLiteral(": ") + heading;
            // Texts come from the model and not from the screen, so rows scrolled out of view are
            // measured as well.
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString text = model->data(model->index(r, c)).toString();
                if (cellFont.horizontalAdvance(text) + cellMargins > width)
                    cut << heading + QStringLiteral(": ") + text;
            }
        }
        return cut;
    }
};

} // namespace

TEST_F(ColumnWidths, every_heading_and_amount_and_20_digit_kbk_fits_its_column)
{
    // One window to check. The name in what also goes into the failure trace and the picture's
    // file name; make builds the window only when its turn comes.
    struct Case {
        const char* what;
        std::function<void(QDialog&)> filter;
        std::function<std::unique_ptr<TAccReportWindow>()> make;
        // A text the window must hold whole.
        QString holds;
    };
    const std::vector<Case> cases = {
        {"main book",
         [](QDialog& dialog) {
             TypePeriodAndAccount(dialog, QString());
             Apply();
         },
         [] { return std::make_unique<TGridMainBook>(); }, QStringLiteral("Дб Нач.сальдо")},
        {"main book 0504072",
         [](QDialog& dialog) {
             auto* filter = qobject_cast<TFormFltMB0511811*>(&dialog);
             // ASSERT_NE returns from this callback only, not from the test.
             ASSERT_NE(filter, nullptr);
             TypePeriodAndAccount(dialog, QStringLiteral("101.1"));
             ModalDriver::Retype(filter->EDateYearMin(), QStringLiteral("01.01.2024"));
             // Tick toggles the box, so it is pressed only while clear; pressing a checked one
             // would switch the breakdown off.
             if (!filter->EByCOSGU()->isChecked())
                 Tick(filter->EByCOSGU());
             Apply();
         },
         [] { return std::make_unique<TGridMB0511811>(); }, QStringLiteral("07020000000000000111")},
        {"journal of operations 0504071",
         [](QDialog& dialog) {
             auto* filter = qobject_cast<TFormFltJO0511802*>(&dialog);
             ASSERT_NE(filter, nullptr);
             ModalDriver::Retype(filter->EDateBeg(), QStringLiteral("01.02.2024"));
             ModalDriver::Retype(filter->EDateEnd(), QStringLiteral("29.02.2024"));
             ModalDriver::Retype(filter->ELstAcc(), QStringLiteral("101"));
             Apply();
         },
         [] { return std::make_unique<TGridJO0511802>(); }, QStringLiteral("07020000000000000111")},
        {"trial balance",
         [](QDialog& dialog) {
             TypePeriodAndAccount(dialog, QString());
             Apply();
         },
         [] { return std::make_unique<TGridObor>(); }, QStringLiteral("*")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the window, the driver is ready when Execute raises the dialog and is
        // destroyed after the window.
        ModalDriver driver(c.filter);
        std::unique_ptr<TAccReportWindow> window = c.make();
        window->IsChild = true;
        window->Execute();
        ASSERT_TRUE(window->isVisible());
        bool seen = false;
        QAbstractItemModel* model = window->Grid()->model();
        // Both loops stop at the first hit. A heading has to equal the text, a cell only has to
        // contain it, and hidden columns are searched too, unlike in Cut.
        for (int col = 0; col < model->columnCount() && !seen; ++col) {
            seen = model->headerData(col, Qt::Horizontal).toString() == c.holds;
            for (int r = 0; r < model->rowCount() && !seen; ++r)
                seen = model->data(model->index(r, col)).toString().contains(c.holds);
        }
        // Gathered for the failure message alone: one line per row, cells joined by bars.
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int col = 0; col < model->columnCount(); ++col)
                cells << model->data(model->index(r, col)).toString();
            rows << cells.join(u'|');
        }
        EXPECT_TRUE(seen) << "the window shows " << c.holds.toStdString() << "\n" << rows.join(u'\n').toStdString();
        // An EXPECT, like the one before it, so a window that fails still has its picture taken
        // and the remaining cases still run.
        EXPECT_EQ(Cut(*window), QStringList());
        // Blanks turn into hyphens: "trial balance" is stored as columnwidths-trial-balance.
        Shot(*window, QStringLiteral("columnwidths-") + QString::fromUtf8(c.what).replace(u' ', u'-'));
        window->close();
    }
}
