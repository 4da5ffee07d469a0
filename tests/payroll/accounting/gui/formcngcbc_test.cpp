/*
 * Checks the dialog that asks for a replacement КБК, both with the code typed and with it chosen
 * from the book. The script given to Drive runs inside AskNewCbcDialog, so it has to be installed
 * before that call. The code passes back through the cbc argument, which must change on acceptance
 * and keep its value otherwise. Validity is judged on the date the balances were closed, 1 January
 * 2024, and the fixture's codes lie on both sides of it.
 */
#include "payroll/accounting/gui/formcngcbc.h"

#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwspeedbutton.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "tests/payroll/accounting/gui/accwindowsfixture.h"
#include "tests/payroll/accounting/gui/windowdriver.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Balances closed on 1 January 2024 and the КБК book with a code valid then
// and one that expired before; for the choice also a code valid only later,
// one of 23 characters, one valid since 2023 and one deleted.
class NewCbcWindow : public AccWorkstation {
protected:
    void SetUp() override
    {
        AccWorkstation::SetUp();
        // Against 2024-01-01, the code ending 2023-12-31 is one day too old, the one from
        // 2024-02-01 a month too early, and the one from 2023-01-01 with no end is valid. Missing
        // dates set no limit.
        Exec(QStringLiteral(
            "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg) VALUES ('ПЛАН','101.1','2024-01-01',1,1);"
            "INSERT INTO CBCRef (Shifr, Name, BegDate, EndDate, Del) VALUES"
            " ('44444444444444444444','Новый',NULL,NULL,0), ('55555555555555555555','Истекший',NULL,'2023-12-31',0),"
            " ('66666666666666666666','Будущий','2024-02-01',NULL,0),"
            " ('77777777777777777777777','Длинный',NULL,NULL,0),"
            " ('88888888888888888888','С 2023 ''года''','2023-01-01',NULL,0),"
            " ('99999999999999999999','Удаленный',NULL,NULL,1)"));
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
    }
    static void Drive(std::function<void(TFormCngCbc&)> user) { DriveWindows<TFormCngCbc>(std::move(user)); }
};

} // namespace

TEST_F(NewCbcWindow, replace_takes_only_a_valid_code_and_refusal_keeps_the_old_one)
{
    QStringList captions;
    bool stayed = false;
    // The first OK must be refused with the window still open, so that the second code can be
    // typed into the same window and accepted.
    Drive([&](TFormCngCbc& w) {
        captions << w.windowTitle() << w.BtnOk()->text() << w.BtnCancel()->text();
        Type(w.ECbc(), QStringLiteral("55555555555555555555"));
        w.BtnOk()->click();
        stayed = w.isVisible();
        Type(w.ECbc(), QStringLiteral("44444444444444444444"));
        Shot(w, "formcngcbc");
        w.BtnOk()->click();
    });
    // A recognisable old value shows whether the call wrote to the argument.
    QString cbc = QStringLiteral("старый");
    // The caption is passed with a trailing space, while the title expected below has none.
    EXPECT_TRUE(AskNewCbcDialog(QStringLiteral("Новое КВК "), cbc));
    EXPECT_EQ(cbc, QStringLiteral("44444444444444444444"));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("Новое КВК"), QStringLiteral("Заменить"), QStringLiteral("Отказ")}));
    EXPECT_EQ(
        dialogs_.MessageTexts(),
        QStringList{QStringLiteral("КВК 55555555555555555555 нет в справочнике или оно не действует на 01.01.2024")});

    // The script types a code and ends without pressing OK, which must count as a refusal.
    Drive([](TFormCngCbc& w) { Type(w.ECbc(), QStringLiteral("Код'; --")); });
    cbc = QStringLiteral("старый");
    EXPECT_FALSE(AskNewCbcDialog(QStringLiteral("Новое КВК "), cbc));
    EXPECT_EQ(cbc, QStringLiteral("старый"));
}

TEST_F(NewCbcWindow, the_button_offers_the_codes_valid_on_the_balance_date_and_the_book_is_itself_afterwards)
{
    QStringList offered;
    QString chosen, afterCancel;
    Drive([&](TFormCngCbc& w) {
        // The steps are queued and started before the button is clicked, because the book runs
        // inside the click: the chosen code is read as soon as the click returns.
        ModalSteps user;
        user.Then(QStringLiteral("GridCbcRef"), [&offered](QWidget* l) {
            auto* list = static_cast<TFormDataSet*>(l);
            offered = Rows(list, QStringLiteral("Shifr"));
            EXPECT_TRUE(GoToRow(list, QStringLiteral("Shifr"), QStringLiteral("88888888888888888888")));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        // The clerk leaves the book without a choice the second time.
        user.Then(QStringLiteral("GridCbcRef"),
                  [](QWidget*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
        user.Start();
        // A failed assertion leaves this lambda only, not the whole test, but that is enough to
        // keep the missing button from being clicked.
        ASSERT_NE(w.ECbc()->Button(), nullptr);
        QTest::mouseClick(w.ECbc()->Button(), Qt::LeftButton);
        chosen = w.ECbc()->text();
        QTest::mouseClick(w.ECbc()->Button(), Qt::LeftButton);
        afterCancel = w.ECbc()->text();
        EXPECT_EQ(user.Done(), 2);
        w.BtnOk()->click();
    });
    QString cbc;
    EXPECT_TRUE(AskNewCbcDialog(QStringLiteral("Новое КВК "), cbc));
    // Of the codes inserted, the expired, the future, the 23-character and the deleted one must
    // not be offered.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("44444444444444444444"), QStringLiteral("88888888888888888888")}));
    EXPECT_EQ(chosen, QStringLiteral("88888888888888888888"));
    // Leaving the book by Escape must keep the code chosen before, not clear the field.
    EXPECT_EQ(afterCancel, chosen);
    EXPECT_EQ(cbc, chosen);
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    // Neither the choice nor its cancel leaves the condition on the book.
    EXPECT_TRUE(RefByNumber(kCbcRefNumber)->FixedWhere.isEmpty());
}
