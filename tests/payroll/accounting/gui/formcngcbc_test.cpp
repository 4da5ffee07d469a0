#include "payroll/accounting/gui/formcngcbc.h"

#include "libmain/forms/modalrunner.h"
#include "tests/payroll/accounting/buhfixture.h"
#include "tests/payroll/accounting/gui/windowdriver.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Balances closed on 1 January 2024 and the КБК book with a code valid then
// and one that expired before.
class NewCbcWindow : public BuhDatabaseTest {
protected:
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg) VALUES ('ПЛАН','101.1','2024-01-01',1,1);"
            "INSERT INTO CBCRef (Shifr, Name, BegDate, EndDate) VALUES ('44444444444444444444','Новый',NULL,NULL),"
            " ('55555555555555555555','Истекший',NULL,'2023-12-31')"));
    }
    void TearDown() override
    {
        SetModalRunner(nullptr);
        BuhDatabaseTest::TearDown();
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
    Drive([&](TFormCngCbc& w) {
        captions << w.windowTitle() << w.BtnOk()->text() << w.BtnCancel()->text();
        Type(w.ECbc(), QStringLiteral("55555555555555555555"));
        w.BtnOk()->click();
        stayed = w.isVisible();
        Type(w.ECbc(), QStringLiteral("44444444444444444444"));
        w.grab().save(QStringLiteral("/tmp/formcngcbc.png"));
        w.BtnOk()->click();
    });
    QString cbc = QStringLiteral("старый");
    EXPECT_TRUE(AskNewCbcDialog(QStringLiteral("Новое КВК "), cbc));
    EXPECT_EQ(cbc, QStringLiteral("44444444444444444444"));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Новое КВК"), QStringLiteral("Заменить"), QStringLiteral("Отказ")}));
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral(
                  "КВК 55555555555555555555 нет в справочнике или оно не действует на 01.01.2024")});

    Drive([](TFormCngCbc& w) { Type(w.ECbc(), QStringLiteral("Код'; --")); });
    cbc = QStringLiteral("старый");
    EXPECT_FALSE(AskNewCbcDialog(QStringLiteral("Новое КВК "), cbc));
    EXPECT_EQ(cbc, QStringLiteral("старый"));
}
