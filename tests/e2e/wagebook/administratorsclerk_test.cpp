#include "tests/e2e/players.h"
#include "tests/e2e/wagebook/firstmonth.h"

#include "tests/support/listclicks.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The clerk's half of the administrator's day: Wagebook on the central
// server with the login the administrator made. It runs only in the process
// the administrator's play starts for it (hence disabled in any other run).
using DISABLED_AdministratorsClerk = FirstMonthOnCentralServer;

TEST_F(DISABLED_AdministratorsClerk, calculates_his_month_and_is_refused_the_right_taken_from_him_at_once)
{
    const PlaySignals cue(qEnvironmentVariable(kSignalsVariable));
    SetUpBooksAndCodes();
    HireAndCalculate();
    const QString codesBefore =
        Scalar(QStringLiteral("SELECT string_agg(Code || ' ' || Name, ',' ORDER BY Code) FROM ZpNu"));

    // The code "К выдаче" open on its card for a change: the administrator
    // sees the clerk's program and the lock of the code while it is open,
    // and takes the right to set up the calculation from him meanwhile.
    Menu("nLstNu");
    auto* codes = qobject_cast<TGridSpr*>(Clerk::Window(QStringLiteral("NUGrid")));
    ASSERT_NE(codes, nullptr);
    int row = -1;
    for (int r = 0; r < codes->GetDataSet()->RowCount(); ++r)
        if (codes->GetDataSet()->RowValue(r, codes->GetDataSet()->FieldIndex(QStringLiteral("Code"))).toInt() == 300)
            row = r;
    ClickListRow(*codes, row);
    bool refused = false;
    QString refusal;
    clerk_.On(QStringLiteral("FormNU"), [&](QWidget* card) {
        cue.Give("card-open");
        ASSERT_TRUE(cue.Await("right-removed"));
        Clerk::Type(card, "eName", QStringLiteral("К выдаче на руки"));
        // The server's refusal comes in the window of a failed statement.
        clerk_.On(QStringLiteral("FormSQLcall"), [&](QWidget* error) {
            for (QLabel* label : error->findChildren<QLabel*>())
                refusal += label->text() + u'\n';
            for (QPlainTextEdit* edit : error->findChildren<QPlainTextEdit*>())
                refusal += edit->toPlainText() + u'\n';
            for (QTextEdit* edit : error->findChildren<QTextEdit*>())
                refusal += edit->toPlainText() + u'\n';
            Shot(*error, "adminday-clerk-refused");
            Clerk::Key(error, Qt::Key_Escape);
        });
        QApplication::setActiveWindow(card);
        Clerk::Key(card, Qt::Key_F2);
        refused = card->isVisible();
        if (card->isVisible())
            Clerk::Key(card, Qt::Key_Escape);
    });
    PressTool(codes, "BtnChange");
    EXPECT_TRUE(refused);
    EXPECT_TRUE(refusal.contains(QStringLiteral("zpnu"), Qt::CaseInsensitive)) << refusal.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Code || ' ' || Name, ',' ORDER BY Code) FROM ZpNu")),
              codesBefore);
    codes->close();
    cue.Give("clerk-done");
}

} // namespace
