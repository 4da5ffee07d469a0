/*
 * Plays the pay slip dialog as a user would and checks the outcome in the recorded pages, the
 * message boxes and the session's temporary tables. The call under test runs the dialog modally,
 * so each test first creates a ModalDriver whose callback presses the buttons. The counter "shown"
 * tells the callback which opening it is answering, and afterwards proves how often the user was
 * asked. Month and place come from shared state and from filters found by name, so they are set
 * before the dialog opens.
 */
#include "payroll/reports/gui/formfltrl.h"

#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltselect.h"
#include "payroll/core/zpcurrent.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/reports/gui/payslipprintfixture.h"
#include "tests/support/shots.h"

#include <QPushButton>
#include <QTest>

namespace {

class PaySlipDialog : public PaySlipPrintTest {
protected:
    void SetUp() override
    {
        PaySlipPrintTest::SetUp();
        // ZpCurrent() gives access to shared state, so the copy is taken before place and month
        // are overwritten; TearDown writes it back for later tests.
        saved = ZpCurrent();
        ZpCurrent().CurPlaceCode = 1;
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 3, 1);
        PaySlipFilter(QStringLiteral("ALL")).FltCalcMY->SetDateValue(0, ZpCurrent().CurCalcMY);
    }
    void TearDown() override
    {
        ZpCurrent() = saved;
        PaySlipPrintTest::TearDown();
    }

    TZpCurrentState saved;
};

} // namespace

TEST_F(PaySlipDialog, preview_prints_the_slips_of_the_place_and_the_dialog_comes_back)
{
    int shown = 0;
    ModalDriver driver([&](QDialog& dialog) {
        ++shown;
        // The dialog returns after a preview, so the second opening has to be cancelled or the
        // loop would go on. Opening 1 previews, opening 2 cancels, and the count ends at 2.
        if (shown > 1) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButCancel")), Qt::LeftButton);
            return;
        }
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Печать расчетных листков"));
        auto* preview = dialog.findChild<QPushButton*>(QStringLiteral("ButOk"));
        EXPECT_EQ(preview->text(), QStringLiteral("Просмотр"));
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("ButPrint"))->text(), QStringLiteral("Печать"));
        Shot(dialog, "formfltrl");
        QTest::mouseClick(preview, Qt::LeftButton);
    });
    ShowPaySlipsDialog();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(box.opened, 1);
    const QStringList texts = Pages().All();
    EXPECT_TRUE(texts.contains(QStringLiteral("Иванов Иван Иванович")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Петрова Анна Сергеевна")));
    // Employee 4 works at another place.
    EXPECT_FALSE(texts.contains(QStringLiteral("Другое Место")));
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'\n').toStdString();
    if (recorder->PageCount() > 0) {
        // One factor serves both directions, which keeps the proportions: a page 2800 units wide
        // and 4000 high gives 0.5 and a picture of 1400 by 2000.
        const qreal scale = 1400.0 / recorder->GetPageWidth();
        QImage page(1400, int(recorder->GetPageHeight() * scale), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.scale(scale, scale);
        recorder->DrawPage(painter, 1);
        // Painting must end before the image is handed on, as the painter still holds it as its
        // device.
        painter.end();
        Shot(page, "payslip-page");
    }
}

TEST_F(PaySlipDialog, the_excel_way_asks_again_when_there_are_no_lines)
{
    int shown = 0;
    ModalDriver driver([&](QDialog& dialog) {
        ++shown;
        QTest::mouseClick(
            dialog.findChild<QPushButton*>(shown == 1 ? QStringLiteral("ButOk") : QStringLiteral("ButCancel")),
            Qt::LeftButton);
    });
    TDateTime month;
    // Employee 3 yields no lines: OK brings the message and a second opening, and cancelling that
    // one makes the call return false.
    EXPECT_FALSE(PreparePaySlipForExcelDialog({3}, month));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет начислений с такими условиями поиска.")});
    EXPECT_EQ(SessionTables(QStringLiteral("Dtl")), 0);

    // The callback reads this counter by reference. Left at 2, it would reach 3 on the next
    // opening and press cancel instead of OK.
    shown = 0;
    EXPECT_TRUE(PreparePaySlipForExcelDialog({1}, month));
    EXPECT_EQ(month, TDateTime::FromDate(2024, 3, 1));
    EXPECT_EQ(SessionTables(QStringLiteral("Dtl")), 1);
}

TEST_F(PaySlipDialog, the_employee_lists_way_prints_the_given_employees_only)
{
    int shown = 0;
    ModalDriver driver([&](QDialog& dialog) {
        ++shown;
        // The rows fix the employees: the subdivision is not the user's.
        EXPECT_TRUE(PaySlipFilter(QStringLiteral("Query")).FltSbdCode->UsrReadOnly);
        QTest::mouseClick(
            dialog.findChild<QPushButton*>(shown == 1 ? QStringLiteral("ButOk") : QStringLiteral("ButCancel")),
            Qt::LeftButton);
    });
    // SetUp dates only the "ALL" filter; the way through employee rows uses "Query", which needs
    // its own month.
    PaySlipFilter(QStringLiteral("Query")).FltCalcMY->SetDateValue(0, ZpCurrent().CurCalcMY);
    ShowPaySlipsDialogForRows({2});
    EXPECT_EQ(shown, 2);
    const QStringList texts = Pages().All();
    EXPECT_TRUE(texts.contains(QStringLiteral("Петрова Анна Сергеевна")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Иванов Иван Иванович")));
    // No rows: nothing is asked or printed.
    ShowPaySlipsDialogForRows({});
    EXPECT_EQ(shown, 2);
}

TEST_F(PaySlipDialog, missing_total_codes_are_said_and_the_dialog_is_not_shown_again)
{
    Exec(QStringLiteral("DELETE FROM zpRlSets WHERE Kind=1 AND NuCode=4"));
    int shown = 0;
    ModalDriver driver([&](QDialog& dialog) {
        ++shown;
        // There is no cancel branch, because the failed check is expected to end the call after
        // one opening.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    ShowPaySlipsDialog();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("В настройке печати Расчетного листка не заданы коды: К выдаче.")});
    EXPECT_EQ(recorder->PageCount(), 0);
    EXPECT_EQ(SessionTables(QStringLiteral("TmpEmp")), 0);
}
