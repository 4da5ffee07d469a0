/*
 * Drives the windows for transfer lists by post, bank and cash desk with simulated clicks and
 * keys, then checks the texts in the grids and the rows left in the database. A test first arms
 * what is to happen: steps_ answers dialogs by their object name, linesStep_ acts inside the
 * window with a list's lines. It then opens the statements and triggers an operation on them. The
 * dialogs and the lines window run inside that one call, so a step armed after it comes too late.
 * Print jobs go to a box that records their texts, in order, instead of showing them.
 */
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "payroll/sheets/gui/formgenplp.h"
#include "payroll/sheets/gui/gridvedomhdr.h"
#include "payroll/sheets/gui/gridvedomlst.h"
#include "payroll/sheets/gui/postprint.h"
#include "payroll/sheets/gui/postregisters.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/support/docholder.h"
#include "tests/support/recordingdialogs.h"

#include "libmain/books/commonbooks.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/settings/sqltstrings.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/payrollrefs.h"
#include "payroll/refs/zpfilters.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/wgbkstart.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>

namespace {

// The clerk "kassir" over place 1 (March 2024). Иванов (of section 2 of shop
// 1) owes Сидорова (kind 2, by post, at an address) and Кузнецова (kind 2);
// Петров (of shop 1) a bank (kind 3), the cash desk (kind 4) and a fund
// (kind 1). Accrued 1000 of Иванов (tax 130), 2000 of Петров.
class TransferListWindows : public WgbkStartTest {
protected:
    // The base is set up first because the inserts below go through db_. Both modal hooks are in
    // place before a test can open its first window.
    void SetUp() override
    {
        WgbkStartTest::SetUp();
        // A ZpRez row points through ZdCode at a ZpZdn row, whose PayRec names the recipient: the
        // 100 goes through 11 to recipient 1, the 200 through 12 to recipient 2. The sums expected
        // in the tests follow from this: by post 100 + 200 = 300 with a fee of 5, by bank 1234.5 +
        // 50 = 1284.5, at the cash desk 400. Changing an amount here means changing those texts
        // too.
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO subdivision (keysbd, shifr, name, path) VALUES (1, '02', 'Цех 1', '\\'),"
            " (2, '0201', 'Участок', '\\02\\');"
            "INSERT INTO ZpNu (Code, NuType, Name) VALUES (801, 3, 'Алименты'), (611, 2, 'Почтовый сбор'),"
            " (9000, 5, 'Итого начислено'), (540, 2, 'Налог на доходы');"
            "INSERT INTO Flat (KeyCnt, Family, Address) VALUES (501, 'Сидорова', 'г. Тверь, ул. Речная, 5');"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, Podr) VALUES (1, '1', 'Иванов Иван Иванович', 1, 2),"
            " (2, '2', 'Петров Петр Петрович', 1, 1);"
            "INSERT INTO ZpCorr (KeyCorr, Shifr, Name, cType, MainSpr, MainCode) VALUES"
            " (1, 'С1', 'Сидорова', 2, 2, 501), (2, 'К2', 'Кузнецова', 2, 0, 0), (3, 'Б3', 'Банк-получатель', 3, 0, 0),"
            " (4, 'К4', 'Кассовая', 4, 0, 0), (5, 'Б5', 'Фонд', 1, 0, 0);"
            "INSERT INTO ZpZdn (KeyZdn, EmpCode, NuCode, PayRec) VALUES (11, 1, 801, 1), (12, 1, 801, 2),"
            " (13, 2, 801, 3), (14, 2, 801, 4), (15, 2, 801, 5), (16, 1, 611, 1);"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, ClcID, Place, Rez, ZdCode) VALUES"
            " (1, 801, '2024-03-01', '2024-03-01', 1, 1, 100, 11), (1, 801, '2024-03-01', '2024-03-01', 1, 1, 200, 12),"
            " (1, 611, '2024-03-01', '2024-03-01', 1, 1, 5, 16), (1, 9000, '2024-03-01', '2024-03-01', 1, 1, 1000, 0),"
            " (1, 540, '2024-03-01', '2024-03-01', 1, 1, 130, 0), (2, 9000, '2024-03-01', '2024-03-01', 1, 1, 2000, 0),"
            " (2, 801, '2024-03-01', '2024-03-01', 1, 1, 1234.5, 13), (2, 801, '2024-03-01', '2024-03-01', 1, 1, 400, "
            "14),"
            " (2, 801, '2024-03-01', '2024-03-01', 1, 1, 50, 15)"));
        Remember(1, 1);
        // take() removes the step it returns, so a step answers one dialog only and must be armed
        // again for the next. For a name without a step it returns an empty function, and the
        // dialog is rejected; a test cancels a dialog simply by arming nothing.
        driver_ = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            auto step = steps_.take(dialog.objectName());
            if (step)
                step(dialog);
            else
                dialog.reject();
        });
        // Stands in for the modal loop of data set windows: the window is shown, the step runs on
        // it directly, and the result is handed back to the code that opened it. A data set window
        // other than a lines window counts as cancelled at once.
        previousRunner_ = SetModalRunnerFor<TFormDataSet>([this](TFormDataSet& list) {
            auto* lines = dynamic_cast<TGridVedomLst*>(&list);
            if (!lines)
                return int(QDialog::Rejected);
            // Preset so that a step which closes the window in no way gives a rejected list, not a
            // result left from before.
            list.setResult(QDialog::Rejected);
            list.resize(1100, 520);
            list.show();
            QApplication::processEvents();
            // Unlike the steps for dialogs this one is not used up: it runs again at each opening
            // until a test replaces it.
            if (linesStep_)
                linesStep_(*lines);
            // Lets events queued by the step's clicks take effect before the result is read.
            QApplication::processEvents();
            const int result = list.result();
            list.hide();
            return result;
        });
    }
    void TearDown() override
    {
        // The runner's lambda holds this fixture, so it is taken out first. The statements window
        // goes next, before the base tears down what the window was opened on.
        SetModalRunner(previousRunner_);
        hdr_.reset();
        driver_.reset();
        WgbkStartTest::TearDown();
    }

    // Opens the statements of one family and keeps the window in hdr_ for Operate. A second call
    // replaces the window, after which the pointer returned by the first must not be used.
    TGridVedomHdr* OpenStatements(TTransferKind kind)
    {
        hdr_ = std::make_unique<TGridVedomHdr>();
        // The family is set before Execute, which opens the window with that family's title and
        // rows.
        hdr_->SetFamily(kind);
        hdr_->IsChild = true;
        hdr_->Execute();
        QApplication::processEvents();
        return hdr_.get();
    }
    // Triggers the action as a menu or button would. trigger() is synchronous: the filter, the
    // lines window and linesStep_ are all done when it returns, so the database can be checked
    // right after it.
    void Operate(int op)
    {
        hdr_->FindActionByOperation(op)->trigger();
        QApplication::processEvents();
    }
    void ConfirmFilter()
    {
        // Arms a single confirmation of the filter. Every adding that should get past the filter
        // needs its own call, or another step under the same name.
        steps_.insert(QStringLiteral("FltForm"), [](QDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
        });
    }

    // The texts a column of the lines window shows, row by row.
    static QStringList Shown(TGridVedomLst& lines, const QString& title)
    {
        QAbstractItemModel* model = lines.Grid()->model();
        QStringList texts;
        const int column = Column(lines, title);
        // The grid groups thousands with a no-break space; it is turned into a plain one so that
        // expected texts such as "1 000,00р." can be typed normally. The totals row is part of the
        // model and comes back as the last text.
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, column).data().toString().replace(QChar(0x00A0), u' ');
        return texts;
    }
    // Finds a column by its heading, so that the tests do not depend on the order of columns.
    static int Column(TGridVedomLst& lines, const QString& title)
    {
        QAbstractItemModel* model = lines.Grid()->model();
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->headerData(column, Qt::Horizontal).toString() == title)
                return column;
        // ADD_FAILURE records the failure and goes on, which a function returning a value needs:
        // the fatal macros of GoogleTest only work in functions returning void.
        ADD_FAILURE() << "no column " << title.toStdString();
        return -1;
    }
    // Chooses the sum type as a clerk does: the drop-down, then the item.
    static void ChooseSumType(TGridVedomLst& lines, int index)
    {
        QComboBox* box = lines.ETypeSum();
        box->setFocus();
        // Home goes to the first item whatever was chosen before, so index counts from the top.
        // Each Down moves the choice by one: index 2 passes through item 1 on its way.
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        QApplication::processEvents();
    }
    // Types into the cell of the row whose recipient is named so.
    static void TypeInto(TGridVedomLst& lines, const QString& recipient, const QString& title, const QString& text)
    {
        // The recipient's column has one heading in a post list and another in the bank and cash
        // lists.
        const int row =
            Shown(lines, lines.Kind() == TTransferKind::Post ? QStringLiteral("Истец") : QStringLiteral("Истец ФИО"))
                .indexOf(recipient);
        // A fatal assertion leaves only this helper, not the test that called it; the test goes on
        // with nothing typed.
        ASSERT_GE(row, 0) << recipient.toStdString();
        TLwDBGridView* grid = lines.Grid();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, Column(lines, title)));
        QApplication::processEvents();
        // The row was made current first, so that visualRect gives the place of the right cell for
        // the click.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->currentIndex()).center());
        // The first character goes to the grid, which is what opens the cell's editor. The rest
        // must go to the editor itself: "12,5" is typed as "1" into the grid and "2,5" into the
        // editor.
        TypeText(grid, text.left(1));
        auto* edit = grid->findChild<QLineEdit*>(QStringLiteral("InplaceEdit"));
        // No visible editor means that the cell takes no input. This is not a failure here, since
        // one test types into such a cell on purpose and checks that nothing was stored.
        if (!edit || !edit->isVisible())
            return;
        TypeText(edit, text.mid(1));
        // Return ends the editing and hands the text over; without it the correction would still
        // sit in the editor when the test looks for it.
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Presses the button that accepts the window. After adding this keeps the list, and in a
    // window opened for deleting it confirms the deletion.
    static void Select(TGridVedomLst& lines)
    {
        QTest::mouseClick(lines.BtnSelectPan(), Qt::LeftButton);
        QApplication::processEvents();
    }

    std::unique_ptr<ModalDriver> driver_;
    // Answers to dialogs by object name, at most one waiting for each name: a second insert under
    // the same name replaces the first.
    QHash<QString, std::function<void(QDialog&)>> steps_;
    // What the clerk does in the lines window. Steps often refer to locals of the test, so the
    // windows must be opened while those still live.
    std::function<void(TGridVedomLst&)> linesStep_;
    // The runner found at SetUp. TearDown puts it back, which also undoes a runner that a test has
    // set for itself.
    TModalRunner previousRunner_;
    std::unique_ptr<TGridVedomHdr> hdr_;
};

TEST_F(TransferListWindows, a_new_post_list_is_generated_corrected_and_saved)
{
    ASSERT_TRUE(Start());
    OpenStatements(TTransferKind::Post);
    EXPECT_EQ(hdr_->windowTitle(), QStringLiteral("Список ведомостей(Список по алиментам, перечисляемых на почту)"));
    ConfirmFilter();
    linesStep_ = [this](TGridVedomLst& lines) {
        EXPECT_NE(dynamic_cast<TGridAlimToPost*>(&lines), nullptr);
        EXPECT_EQ(lines.windowTitle(), QStringLiteral("Добавление Список по алиментам, перечисляемых на почту"));
        EXPECT_EQ(lines.LTitle()->text(), QStringLiteral("Месяц : Март 2024 г."));
        EXPECT_EQ(lines.ENumVed()->text(), QStringLiteral("1"));
        // The order of the recipients is not part of what is tested, so the totals row is checked
        // and removed and the names are sorted before comparing.
        QStringList recipients = Shown(lines, QStringLiteral("Истец"));
        EXPECT_EQ(recipients.size(), 3);
        EXPECT_EQ(recipients.last(), QStringLiteral("ВСЕГО"));
        recipients.removeLast();
        recipients.sort();
        EXPECT_EQ(recipients, (QStringList{QStringLiteral("Кузнецова"), QStringLiteral("Сидорова")}));
        // Both positions show Иванов's whole accrued; the totals count it once.
        EXPECT_EQ(
            Shown(lines, QStringLiteral("Итого начислено")),
            (QStringList{QStringLiteral("1 000,00р."), QStringLiteral("1 000,00р."), QStringLiteral("1 000,00р.")}));
        // The totals row adds both recipients: 100 + 200 = 300.
        EXPECT_EQ(Shown(lines, QStringLiteral("Почтовый перевод")).last(), QStringLiteral("300,00р."));
        // The employee's own subdivision is 2, which lies under subdivision 1 by its path; the
        // text after the name starts with the upper one.
        EXPECT_TRUE(Shown(lines, QStringLiteral("Ф.И.О. у кого удержано. Подразделение"))
                        .first()
                        .startsWith(QStringLiteral("Иванов Иван Иванович\nЦех 1")));
        Shot(lines, "gridalimtopost.png");
        // Generated amounts are not corrected.
        TypeInto(lines, QStringLiteral("Сидорова"), QStringLiteral("Почтовый перевод"), QStringLiteral("77"));
        // The table is still empty, which shows two things: the 77 was not taken, and a generated
        // list is not written before its first correction.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpAlimToPost")), QStringLiteral("0"));
        // Item 2 shows the corrections, the amounts that may be typed over. They are stored as
        // rows of their own with TS=2, beside the generated ones.
        ChooseSumType(lines, 2);
        TypeInto(lines, QStringLiteral("Сидорова"), QStringLiteral("Почтовый перевод"), QStringLiteral("12,5"));
        // The first correction has stored the list, so the window goes over from adding to
        // changing.
        EXPECT_EQ(lines.windowTitle(), QStringLiteral("Изменение Список по алиментам, перечисляемых на почту"));
        // With a correction stored the list can no longer be given up by the exit button;
        // accepting it is the way out.
        EXPECT_FALSE(lines.BtnExitPan()->isEnabled());
        // Letters in an amount cell must leave the amount at zero. The rows checked at the end
        // show this recipient's correction as 0.0000.
        TypeInto(lines, QStringLiteral("Кузнецова"), QStringLiteral("Почтовый сбор"), QStringLiteral("абв"));
        // Saved at every correction.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT PostPerev FROM ZpAlimToPost a JOIN ZpCorr c ON c.KeyCorr=a.PayRec"
                                        " WHERE TS=2 AND c.Name='Сидорова'")),
                  QStringLiteral("12.5000"));
        // Item 0 shows generated and corrected amounts together: 100 + 12.50 = 112,50. The totals
        // row is expected to keep the generated 300,00.
        ChooseSumType(lines, 0);
        EXPECT_TRUE(Shown(lines, QStringLiteral("Почтовый перевод")).contains(QStringLiteral("112,50р.")));
        EXPECT_EQ(Shown(lines, QStringLiteral("Почтовый перевод")).last(), QStringLiteral("300,00р."));
        // Escape does not leave a corrected list.
        QTest::keyClick(&lines, Qt::Key_Escape);
        EXPECT_TRUE(lines.isVisible());
        lines.EName()->selectAll();
        // The quote, backslash, semicolon and dashes all mean something in SQL, and ё lies apart
        // from the other Cyrillic letters. The name has to come back character for character.
        TypeText(lines.EName(), QStringLiteral("Март \\ 'почта'; -- ё"));
        Select(lines);
    };
    Operate(kOpAdd);
    // VedPrefix holds the name of the table with the list's lines; the statements of one family
    // are told apart from the others by it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', NumVed, Name, VedPrefix) FROM ZpVedomHdr")),
              QStringLiteral("1|Март \\ 'почта'; -- ё|ZpAlimToPost"));
    // Each recipient has a generated row and a correction, followed by the totals. concat_ws
    // leaves out NULL values, so a row showing three parts instead of four has a NULL among them;
    // the 200.0000 row, for one, has no fee.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(concat_ws('/', TS, NN, PostPerev, PostSbor), ',' ORDER BY NN, PayRec,"
                              " TS) FROM ZpAlimToPost")),
        QStringLiteral("1/1/100.0000/5.0000,2/1/12.5000/0.0000,1/1/200.0000,2/1/0.0000/0.0000,2/300.0000/5.0000"));
}

TEST_F(TransferListWindows, a_new_list_given_up_leaves_no_header)
{
    ASSERT_TRUE(Start());
    // No step is armed for the first adding, so the driver rejects the filter and no lines window
    // appears.
    OpenStatements(TTransferKind::Cash);
    // Cancelled at the filter.
    Operate(kOpAdd);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpVedomHdr")), QStringLiteral("0"));
    // Closed in the window.
    ConfirmFilter();
    // Only recipient 4 is of the cash desk's kind, so the list is one line and the totals. Nothing
    // is corrected here, which leaves the exit button usable.
    linesStep_ = [](TGridVedomLst& lines) {
        EXPECT_EQ(Shown(lines, QStringLiteral("Истец ФИО")),
                  (QStringList{QStringLiteral("Кассовая"), QStringLiteral("ВСЕГО")}));
        QTest::mouseClick(lines.BtnExitPan(), Qt::LeftButton);
    };
    Operate(kOpAdd);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpVedomHdr")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpAlimToBank")), QStringLiteral("0"));
}

TEST_F(TransferListWindows, payment_orders_of_a_bank_list_are_numbered_on_and_marked)
{
    ASSERT_TRUE(Start());
    // An order that already exists, for the numbering to continue from.
    db_.Connection().Exec(QStringLiteral("INSERT INTO plp (NumDoc) VALUES (41)"));
    OpenStatements(TTransferKind::Bank);
    ConfirmFilter();
    linesStep_ = [](TGridVedomLst& lines) {
        EXPECT_NE(dynamic_cast<TGridAlimToBank*>(&lines), nullptr);
        // A bank list takes recipients of two kinds, 3 and 1, and its total is 1234.50 + 50 =
        // 1284.50.
        EXPECT_EQ(Shown(lines, QStringLiteral("Истец ФИО")),
                  (QStringList{QStringLiteral("Банк-получатель"), QStringLiteral("Фонд"), QStringLiteral("ВСЕГО")}));
        EXPECT_EQ(Shown(lines, QStringLiteral("Перечисленная сумма")),
                  (QStringList{QStringLiteral("1 234,50р."), QStringLiteral("50,00р."), QStringLiteral("1 284,50р.")}));
        Select(lines);
    };
    Operate(kOpAdd);
    // Two recipients and the totals give five rows here, the same number as in the post list with
    // its two rows for each recipient and one for the totals.
    ASSERT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpAlimToBank")), QStringLiteral("5"));
    // Armed before the list is reopened, because the form comes up inside the nGenPay action. The
    // cast relies on the object name alone to tell the type.
    steps_.insert(QStringLiteral("FormGenPlp"), [](QDialog& dialog) {
        auto& form = static_cast<TFormGenPlp&>(dialog);
        // The form offers the last number in use, not the next: with 41 and a step of 1 the order
        // made below gets 42.
        EXPECT_EQ(form.EBeginNum()->value(), 41);
        EXPECT_EQ(form.EStep()->value(), 1);
        form.EFix()->setFocus();
        TypeText(form.EFix(), QStringLiteral("Алименты \\ 'март'; -- ё"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    });
    // Replaces the step used for adding, which would only have accepted the list again.
    linesStep_ = [this](TGridVedomLst& lines) {
        EXPECT_EQ(lines.windowTitle(),
                  QStringLiteral("Изменение Список по перечислениям и алиментам, перечисляемых в банк"));
        EXPECT_EQ(Shown(lines, QStringLiteral("ПЛ")), (QStringList{QString(), QString(), QString()}));
        // Only the current row when none is marked: the fund.
        TLwDBGridView* grid = lines.Grid();
        grid->setFocus();
        // Row 1 is the fund, after the bank in row 0. Setting the current index marks no row, so
        // the action falls back to the current one.
        grid->setCurrentIndex(grid->model()->index(1, Column(lines, QStringLiteral("Истец ФИО"))));
        QApplication::processEvents();
        lines.findChild<QAction*>(QStringLiteral("nGenPay"))->trigger();
        QApplication::processEvents();
        // The star appears at once in the fund's row; the bank and the totals stay unmarked.
        EXPECT_EQ(Shown(lines, QStringLiteral("ПЛ")), (QStringList{QString(), QStringLiteral("*"), QString()}));
        Shot(lines, "gridalimtobank.png");
        Select(lines);
    };
    Operate(kOpChange);
    // The order of 41 is left out so that only the new one is read. Both codes are 5, the fund's
    // KeyCorr, the sum is its 50, and the typed text is expected in FixText and in Fix.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', NumDoc, CodePay, CodeDst, SumDoc, FixText, Fix) FROM plp"
                                    " WHERE NumDoc<>41")),
              QStringLiteral("42|5|5|50.0000|Алименты \\ 'март'; -- ё|Алименты \\ 'март'; -- ё"));
    // The order is linked to the list once, for the one row it was made from.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpVedomLink WHERE DocTable='Plp'")), QStringLiteral("1"));
}

TEST_F(TransferListWindows, a_list_being_made_is_held_against_a_second_clerk)
{
    ASSERT_TRUE(Start());
    OpenStatements(TTransferKind::Post);
    ConfirmFilter();
    // Declared outside the step, because the lock is asked for while the window is open and judged
    // after it has closed.
    QString holder;
    linesStep_ = [this, &holder](TGridVedomLst& lines) {
        const QString id = QString::number(lines.HeaderId());
        // Asks for the lock as another user at another workstation. IsLock 1 means refused, and
        // UsrID then names the one who holds it.
        holder = Scalar(QStringLiteral("SELECT concat_ws('|', IsLock, UsrID) FROM LwLockDoc('ZpVedomHdr', '%1', '', 1,"
                                       " 'petrov', 'Бухгалтерия-2')")
                            .arg(id));
        Select(lines);
    };
    Operate(kOpAdd);
    EXPECT_TRUE(holder.startsWith(QStringLiteral("1|"))) << holder.toStdString();
    EXPECT_NE(holder, QStringLiteral("1|petrov"));
    // Once the list is saved the second clerk may take it.
    const QString id = Scalar(QStringLiteral("SELECT ID FROM ZpVedomHdr"));
    // The same request now gets 0: closing the window has released the list.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT IsLock FROM LwLockDoc('ZpVedomHdr', '%1', '', 1, 'petrov', 'Бухгалтерия-2')")
                   .arg(id)),
        QStringLiteral("0"));
}

TEST_F(TransferListWindows, a_list_another_clerk_holds_is_refused_with_his_name)
{
    ASSERT_TRUE(Start());
    OpenStatements(TTransferKind::Bank);
    ConfirmFilter();
    // A list must exist before it can be held, so one is made and accepted first.
    linesStep_ = [](TGridVedomLst& lines) { Select(lines); };
    Operate(kOpAdd);
    const QString id = Scalar(QStringLiteral("SELECT ID FROM ZpVedomHdr"));
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpVedomHdr"), id, QStringLiteral("Бухгалтерия-2"));
    bool opened = false;
    // Does nothing but note that the window opened. Were the lock ignored, the flag would show it.
    linesStep_ = [&opened](TGridVedomLst&) { opened = true; };
    // Forgets messages from making the list, so that the last message below can only come from the
    // refused deletion.
    dialogs_.Clear();
    Operate(kOpDelete);
    EXPECT_FALSE(opened);
    // Fatal on purpose: last() must not be called on an empty list.
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().last().contains(QStringLiteral("petrov")))
        << dialogs_.MessageTexts().last().toStdString();
    // The refused deletion has left all five rows of the list in place.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpAlimToBank")), QStringLiteral("5"));
}

TEST_F(TransferListWindows, deleting_a_list_in_its_window_removes_it_whole)
{
    ASSERT_TRUE(Start());
    OpenStatements(TTransferKind::Bank);
    ConfirmFilter();
    linesStep_ = [](TGridVedomLst& lines) { Select(lines); };
    Operate(kOpAdd);
    // The window opens for deleting with its name and sum type disabled, and accepting it is what
    // deletes.
    linesStep_ = [](TGridVedomLst& lines) {
        EXPECT_EQ(lines.windowTitle(),
                  QStringLiteral("Удаление Список по перечислениям и алиментам, перечисляемых в банк"));
        EXPECT_FALSE(lines.EName()->isEnabled());
        EXPECT_FALSE(lines.ETypeSum()->isEnabled());
        Select(lines);
    };
    Operate(kOpDelete);
    // Counts cannot be negative, so a sum of 0 means that header and lines are both gone.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM ZpVedomHdr) + (SELECT COUNT(*) FROM ZpAlimToBank)")),
              QStringLiteral("0"));
}

TEST_F(TransferListWindows, the_codes_of_a_list_are_the_stored_ones_and_a_confirmed_filter_stores_its_own)
{
    ASSERT_TRUE(Start());
    // A second deduction code with 77 for the cash desk's recipient. The sum shown then tells
    // which code was used: 77 for 802, 400 for 801.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name) VALUES (802, 3, 'Исполнительный лист');"
                       "INSERT INTO ZpZdn (KeyZdn, EmpCode, NuCode, PayRec) VALUES (17, 2, 802, 4);"
                       "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, ClcID, Place, Rez, ZdCode) VALUES"
                       " (2, 802, '2024-03-01', '2024-03-01', 1, 1, 77, 17)"));
    TSqlTStrings& settings = GetZpRepSection()->GetAlimonySettings();
    settings.SetValue(QStringLiteral("Отч_Касса"), QStringLiteral("802"));
    // Saved before the statements are opened, since the list is to start from the stored codes.
    settings.Save();
    OpenStatements(TTransferKind::Cash);
    TGridVedomLst* current = nullptr;
    // The filter comes up before the lines window is shown, when linesStep_ has not run yet. This
    // hook gives the window early enough for the filter's step to look at its codes.
    hdr_->OnLinesCreated = [&current](TGridVedomLst& lines) { current = &lines; };
    QStringList sums;
    linesStep_ = [&sums](TGridVedomLst& lines) {
        sums = Shown(lines, QStringLiteral("Перечисленная сумма"));
        QTest::mouseClick(lines.BtnExitPan(), Qt::LeftButton);
    };
    ConfirmFilter();
    Operate(kOpAdd);
    EXPECT_EQ(sums, (QStringList{QStringLiteral("77,00р."), QStringLiteral("77,00р.")}));
    // The clerk names the other code in the filter.
    steps_.insert(QStringLiteral("FltForm"), [&current](QDialog& dialog) {
        // The filter starts with the stored code, shown together with its name; a bare number is
        // enough when typing.
        EXPECT_EQ(current->FltCodes()->GetRowText(0), QStringLiteral("(802)Исполнительный лист"));
        current->FltCodes()->SetRowText(0, QStringLiteral("801"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    Operate(kOpAdd);
    // The list now follows the typed code: one line of 400 and the same total.
    EXPECT_EQ(sums, (QStringList{QStringLiteral("400,00р."), QStringLiteral("400,00р.")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpVedomHdr")), QStringLiteral("0"));
    // Read again from storage, so the check does not see values merely left in memory. The code
    // was kept although the list itself was given up.
    settings.Load();
    EXPECT_EQ(settings.GetValue(QStringLiteral("Отч_Касса")), QStringLiteral("801"));
    EXPECT_EQ(settings.GetValue(QStringLiteral("Отч_Банк")), QStringLiteral("801"));
}

TEST_F(TransferListWindows, only_the_city_branch_sees_the_ruz_column)
{
    ASSERT_TRUE(Start());
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpVedomHdr (NumVed, Name, Created, VedPrefix, Reg) VALUES (1, 'Банк март', '2024-03-05',"
        " 'ZpAlimToBank', 1)"));
    // The current branch is global state. The guard captures the old value now and puts it back
    // even when a fatal assertion ends the test early.
    const auto restore = qScopeGuard([saved = CurCou()] { SetCurCou(saved); });
    // Reads hdr_ at the moment of the call, so the same lambda serves the window opened later.
    const auto titles = [this] {
        QStringList out;
        QAbstractItemModel* model = hdr_->Grid()->model();
        for (int column = 0; column < model->columnCount(); ++column)
            out << model->headerData(column, Qt::Horizontal).toString();
        return out;
    };
    OpenStatements(TTransferKind::Bank);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Номер ведомости"), QStringLiteral("Наименование"),
                                     QStringLiteral("Дата создания"), QStringLiteral("Тип")}));
    // Changed before a new window is opened, and it is that window whose columns are looked at.
    SetCurCou(kCityHeadCou);
    OpenStatements(TTransferKind::Bank);
    EXPECT_TRUE(titles().contains(QStringLiteral("RUZ")));
}

TEST_F(TransferListWindows, the_menu_items_open_the_statements_of_their_family)
{
    ASSERT_TRUE(Start());
    // Number 1 occurs in all three families, so a command showing lists of another family would be
    // noticed by the names.
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpVedomHdr (NumVed, Name, Created, VedPrefix, Reg) VALUES"
        " (1, 'Банк март', '2024-03-05', 'ZpAlimToBank', 1), (2, 'Банк апрель', '2024-04-05', 'ZpAlimToBank', 1),"
        " (1, 'Касса март', '2024-03-05', 'ZpAlimToKas', 1), (1, 'Почта март', '2024-03-05', 'ZpAlimToPost', 1)"));
    const struct {
        const char* item;
        const char* title;
        const char* names;
    } cases[] = {
        {"nLstAlimToPost", "Список ведомостей(Список по алиментам, перечисляемых на почту)", "Почта март"},
        {"nLstAlimToBank", "Список ведомостей(Список по перечислениям и алиментам, перечисляемых в банк)",
         "Банк март,Банк апрель"},
        {"NLstAlimToKas", "Список ведомостей(Список по алиментам, получаемым в кассе)", "Касса март"},
    };
    for (const auto& c : cases) {
        QString title;
        QStringList names;
        // Set anew for each case because it refers to that round's title and names. TearDown puts
        // back the runner from before the test.
        SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& list) {
            auto* statements = dynamic_cast<TGridVedomHdr*>(&list);
            EXPECT_NE(statements, nullptr);
            list.show();
            QApplication::processEvents();
            title = list.windowTitle();
            QAbstractItemModel* model = statements->Grid()->model();
            for (int row = 0; row < model->rowCount(); ++row)
                for (int column = 0; column < model->columnCount(); ++column)
                    if (model->headerData(column, Qt::Horizontal).toString() == QStringLiteral("Наименование"))
                        names << model->index(row, column).data().toString();
            list.hide();
            return int(QDialog::Rejected);
        });
        // Looks the command up by the menu item's name and runs it without a menu. Had no window
        // opened, title would stay empty and the comparison fail.
        const TPayrollCommand* command = FindPayrollCommand(QString::fromLatin1(c.item));
        ASSERT_NE(command, nullptr) << c.item;
        (*command)(nullptr);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(names.join(u','), QString::fromUtf8(c.names)) << c.item;
    }
}

// What the preview shows of each print job, and the messages before it.
class PrintedJobs : public IPreviewBox {
public:
    explicit PrintedJobs(RecordingDialogs& dialogs) : dialogs_(dialogs) {}
    // Runs in step with messagesBefore: the same index in both belongs to the same job.
    QList<QStringList> texts;
    QList<int> messagesBefore;
    void SetPageCount(int) override {}
    void ShowPrintedPage(int) override {}
    // Reads every page of the job with a reader of its own, so the texts of one job do not mix
    // with another's. Pages are fetched from 0 but numbered for the reader from 1.
    void OpenPreview(TPrinterPreview& recorder) override
    {
        PageReader reader;
        for (int i = 0; i < recorder.PageCount(); ++i)
            reader.Read(recorder.GetPage(i), i + 1);
        QStringList all;
        // Trimmed because contains() on a string list compares whole entries; a padded text would
        // not be found.
        for (const QString& t : reader.All())
            all << t.trimmed();
        texts << all;
        // The count so far, not the new messages only. A rise between two jobs shows that a
        // message came between them.
        messagesBefore << int(dialogs_.MessageTexts().size());
    }
    void ClosePreview() override {}

private:
    RecordingDialogs& dialogs_;
};

TEST_F(TransferListWindows, the_post_list_prints_its_marked_positions_on_forms_and_a_register)
{
    ASSERT_TRUE(Start());
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO Firm (code, name, address) VALUES (10, 'Школа', '170001, Тверь')"));
    FreeTakenPrinterPreview();
    // Works without a printer; the one set before is kept to be put back.
    TPlatformPrinter* printer = SetPlatformPrinter(nullptr);
    PrintedJobs jobs(dialogs_);
    GetPrinterPreview()->Box = &jobs;
    // Answers the question for the sender with firm 10, the one inserted above, so no choice has
    // to be made in a window.
    const TPostSenderChooser chooser = SetPostSenderChooser([](int& code) {
        code = 10;
        return true;
    });
    // Declared after jobs, so it runs while jobs still exists and takes the box away before it is
    // destroyed. The register's parameters are remembered between printings, so they are reset to
    // keep list number 3 out of other tests.
    const auto restore = qScopeGuard([&] {
        SetPostSenderChooser(chooser);
        GetPrinterPreview()->Box = nullptr;
        FreeTakenPrinterPreview();
        SetPlatformPrinter(printer);
        RememberedRegisterParams() = TRegisterParams();
    });
    OpenStatements(TTransferKind::Post);
    ConfirmFilter();
    steps_.insert(QStringLiteral("FormReestr2"), [](QDialog& dialog) {
        auto& form = static_cast<TFormReestr2&>(dialog);
        ModalDriver::Retype(form.EListNum(), QStringLiteral("3"));
        QTest::mouseClick(form.BtnSave(), Qt::LeftButton);
    });
    linesStep_ = [this](TGridVedomLst& lines) {
        auto& post = dynamic_cast<TGridAlimToPost&>(lines);
        TLwDBGridView* grid = lines.Grid();
        // The clerk marks Сидорова and the totals row with Ctrl and the mouse.
        const QStringList recipients = Shown(lines, QStringLiteral("Истец"));
        // The totals row is marked on purpose: it must not be printed as a position.
        for (const QString& name : {QStringLiteral("Сидорова"), QStringLiteral("ВСЕГО")}) {
            const QModelIndex cell =
                grid->model()->index(int(recipients.indexOf(name)), Column(lines, QStringLiteral("Адрес")));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, grid->visualRect(cell).center());
        }
        QApplication::processEvents();
        // Fatal only for this step. The test itself goes on, and the count of jobs below then
        // fails.
        ASSERT_NE(post.PostItem(), nullptr);
        EXPECT_EQ(post.PostItem()->KindItems().size(), 3);
        // Kind 2 is the preview among the three ways of printing, the one whose pages reach the
        // box.
        for (TRepMenuItem* item : post.PostItem()->KindItems())
            if (item->Kind == 2) {
                EXPECT_TRUE(item->isEnabled()) << "forms' preview";
                item->trigger();
            }
        for (TRepMenuItem* item : post.RegisterItem()->KindItems())
            if (item->Kind == 2)
                item->trigger();
        // The list is left without being accepted, so printing works on one that is not saved.
        QTest::mouseClick(lines.BtnExitPan(), Qt::LeftButton);
    };
    Operate(kOpAdd);
    // Fatal, because the checks below take the jobs by index.
    ASSERT_EQ(jobs.texts.size(), 3) << "fronts, backs, register";
    // The forms are two jobs, fronts then backs, with the message to turn the sheets over between
    // them: none before the first job, one before the second and still one before the register.
    EXPECT_EQ(jobs.messagesBefore, (QList<int>{0, 1, 1}));
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Переверните листы"));
    EXPECT_TRUE(jobs.texts[0].contains(QStringLiteral("Сидорова")));
    EXPECT_TRUE(jobs.texts[0].contains(QStringLiteral("100 руб. 00 коп.")));
    EXPECT_FALSE(jobs.texts[0].contains(QStringLiteral("Кузнецова"))) << "only the marked position";
    EXPECT_FALSE(jobs.texts[0].contains(QStringLiteral("ВСЕГО")));
    // The month may stand on either side of the form.
    EXPECT_TRUE(jobs.texts[0].contains(QStringLiteral("Март")) || jobs.texts[1].contains(QStringLiteral("Март")));
    EXPECT_TRUE(jobs.texts[2].contains(QStringLiteral("Список № 3")));
    EXPECT_TRUE(jobs.texts[2].contains(QStringLiteral("Сидорова")));
    // The register spells out "one", which fits the single position left once the marked totals
    // row is passed over.
    EXPECT_TRUE(jobs.texts[2].contains(QStringLiteral("Один")));
}

} // namespace
