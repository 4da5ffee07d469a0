/*
 * Tests the two lists of account pairs, allowed and forbidden, and the card that edits a forbidden
 * pair. Each test opens a list over rows of two charts and then works on it through its filter, a
 * change of the current chart, or key presses. The card is driven by steps queued before the key
 * that opens it, and the outcome is read from the grid, the card or the database. The tests cover
 * which rows show, when the stamp of user and date changes, and what a lock held by someone else
 * does.
 */
#include "payroll/accounting/gui/prvrulewindows.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltselect.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/accounting/gui/accwindowsfixture.h"
#include "tests/support/docholder.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"

#include <QLabel>

namespace {

// Forbidden pairs: 101.1/302.11 of the chart "ПЛАН", entered by "Петрова"
// on 6 May 2023, and one of another chart; an allowed pair of each chart.
class PrvPairWindows : public AccWindows {
protected:
    void SetUp() override
    {
        AccWindows::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO BuhPrvInvalid (Id, Plan_Id, Deb, Cre, Name, UserName, ChgDate) VALUES"
            " (1, 'ПЛАН', '101.1', '302.11', 'Здания в зарплату', 'Петрова', '2023-05-06 07:08:09'),"
            " (2, 'ДРУГОЙ', '101', '302', 'Чужой план', 'Петрова', '2023-05-06');"
            "INSERT INTO BuhPrvRule (Id, Plan_Id, Deb, Cre, Name) VALUES (1, 'ПЛАН', '401.20.5', '302.11', 'Зарплата'),"
            " (2, 'ДРУГОЙ', '101', '302', 'Чужой')"));
    }
    // Operations, rights and the child flag are set before Execute. The grid then gets the focus
    // because the tests send their key presses to it. The caller owns the list, which has to
    // outlive any card opened from it.
    template <class T>
    std::unique_ptr<T> Open()
    {
        auto list = std::make_unique<T>();
        list->IsChild = true;
        list->SetOperations(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpSort}));
        list->SetRights(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpSort}));
        list->Execute();
        QApplication::processEvents();
        list->Grid()->setFocus();
        return list;
    }
    // Formats the date without its time, so 07:08:09 does not show: the untouched row reads
    // "Здания в зарплату/Петрова/06.05.2023".
    QString Stamp()
    {
        return Scalar(QStringLiteral("SELECT Name || '/' || UserName || '/' || to_char(ChgDate, 'DD.MM.YYYY')"
                                     " FROM BuhPrvInvalid WHERE Id=1"));
    }
};

TEST_F(PrvPairWindows, each_list_shows_the_pairs_of_the_current_chart)
{
    const auto rule = Open<TGridPrvRule>();
    // Both lists are the one pair list over their own table.
    EXPECT_NE(qobject_cast<TGridPrvPairs*>(rule.get()), nullptr);
    EXPECT_EQ(Rows(rule.get(), QStringLiteral("Name")), QStringList{QStringLiteral("Зарплата")});
    const auto invalid = Open<TGridPrvInvalid>();
    EXPECT_EQ(Rows(invalid.get(), QStringLiteral("Name")), QStringList{QStringLiteral("Здания в зарплату")});
    Shot(*invalid, "gridprvinvalid");
    // The chart changes while the list is open, and Reopen makes it read its rows again for the
    // new one.
    SetBuhCurrentPlan(QStringLiteral("ДРУГОЙ"));
    invalid->Reopen();
    EXPECT_EQ(Rows(invalid.get(), QStringLiteral("Name")), QStringList{QStringLiteral("Чужой план")});
}

// The filter of the pairs: a debit account takes in its sub-accounts, the
// description is found anywhere in it.
TEST_F(PrvPairWindows, the_filter_keeps_the_pairs_of_its_accounts_and_words)
{
    // A second pair in the current chart, so that each filter below has one row to keep and one to
    // drop.
    Exec(QStringLiteral("INSERT INTO BuhPrvRule (Id, Plan_Id, Deb, Cre, Name) VALUES (3, 'ПЛАН', '101.1', '302.11',"
                        " 'Здания')"));
    const auto rule = Open<TGridPrvRule>();
    EXPECT_EQ(rule->GetFilter()->Title, QStringLiteral("Фильтр"));
    auto* debit = dynamic_cast<TFltSelect*>(
        rule->GetFilter()->FindFieldByName(QStringLiteral("FltDeb"), QStringLiteral("TFltAccSelect")));
    ASSERT_NE(debit, nullptr);
    // Keeps 401.20.5 and drops 101.1. Unlike the description field below, this one gets no
    // separate SetIsOn(true) before the reopen.
    debit->SetSelected(QVariant(), QStringLiteral("401"));
    rule->Reopen();
    EXPECT_EQ(Rows(rule.get(), QStringLiteral("Name")), QStringList{QStringLiteral("Зарплата")});
    // Left on, the 401 condition would still shut out the pair with debit 101.1 that the next
    // check expects.
    debit->SetIsOn(false);
    auto* words = rule->GetFilter()->FindFieldByName(QStringLiteral("FltPrvComm"), QStringLiteral("TFltString"));
    ASSERT_NE(words, nullptr);
    // A piece from the middle of "Здания" that does not occur in "Зарплата", so a match on the
    // start of the text would fail here.
    words->SetRowText(0, QStringLiteral("дани"));
    words->SetIsOn(true);
    rule->Reopen();
    EXPECT_EQ(Rows(rule.get(), QStringLiteral("Name")), QStringList{QStringLiteral("Здания")});
    const auto invalid = Open<TGridPrvInvalid>();
    EXPECT_EQ(invalid->GetFilter()->Title, QStringLiteral("Фильтр по Недопустимым проводкам"));
}

// The clerk opens the pair and saves it as it is: the other clerk's stamps
// stay; then he changes the description and saves: his own replace them.
TEST_F(PrvPairWindows, a_forbidden_pair_saved_unchanged_keeps_who_changed_it)
{
    const auto list = Open<TGridPrvInvalid>();
    // Opens the current pair with Ctrl+Enter, saves it with F2 and returns the user label as it
    // stood before any change. An empty name means save without touching the description.
    const auto edit = [&](const QString& name) {
        QString shown;
        ModalSteps steps;
        steps.Then(QStringLiteral("FormPrvInvalid"), [&](QWidget* w) {
            auto* card = qobject_cast<TFormPrvInvalid*>(w);
            ASSERT_NE(card, nullptr);
            EXPECT_NE(qobject_cast<TFormPrvPair*>(w), nullptr);
            shown = card->LUser()->text();
            if (!name.isEmpty()) {
                ModalDriver::Retype(card->EName(), name);
                // Moves the focus off the description before F2 is sent to the card.
                ModalDriver::Key(Qt::Key_Tab);
            }
            Shot(*card, "formprvinvalid");
            QTest::keyClick(card, Qt::Key_F2);
        });
        steps.Start();
        QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
        return shown;
    };
    EXPECT_EQ(edit(QString()), QStringLiteral("Пользователь: Петрова от 06.05.2023"));
    EXPECT_EQ(Stamp(), QStringLiteral("Здания в зарплату/Петрова/06.05.2023"));
    // Quotes, a backslash, a semicolon and a double dash must come back from the database
    // character for character.
    edit(QStringLiteral("Нельзя: здания 'в' \\ зарплату; --"));
    // The old stamp fails both parts: the user must differ from "Петрова", and 6 May 2023 lies
    // before the 2024-01-01 bound. The new user and time vary from run to run, so they are
    // compared and not spelled out.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name || '/' || (UserName<>'Петрова')::text || '/' ||"
                                    " (ChgDate > '2024-01-01')::text FROM BuhPrvInvalid WHERE Id=1")),
              QStringLiteral("Нельзя: здания 'в' \\ зарплату; --/true/true"));
}

// While another clerk holds the pair, the card only shows it and names him.
TEST_F(PrvPairWindows, a_second_clerk_only_views_a_pair_another_holds)
{
    // Takes the lock on row 1 before the card is opened and stays in scope to the end of the test.
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    holder.Lock(QStringLiteral("BuhPrvInvalid"), QStringLiteral("1"), QStringLiteral("БУХ2"),
                QStringLiteral("Недопустимые проводки"));
    const auto list = Open<TGridPrvInvalid>();
    int mode = 0;
    ModalSteps steps;
    steps.Then(QStringLiteral("FormPrvInvalid"), [&](QWidget* w) {
        mode = qobject_cast<TFormPrvInvalid*>(w)->Mode();
        QTest::keyClick(w, Qt::Key_F10);
    });
    steps.Start();
    // The same key that opens the card for editing in the test above; here the lock has to turn it
    // into a view.
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(mode, kOpView);
    // The texts are joined so that the name may stand in any message, and they are printed if it
    // is missing.
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("Петрова")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
}

} // namespace
