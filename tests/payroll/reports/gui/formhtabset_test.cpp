/*
 * Plays the dialog that assigns grade tables to two settings and compares what it shows with what
 * section РазрТабл of ZpIniFile holds afterwards. Play opens it from the main window's menu, notes
 * the fields as they stood on opening, lets the test's step act as the clerk, and returns those
 * notes once the dialog is closed. Stored turns the section into one comparable string.
 * OtherSaves, called from inside a step, changes the section while the dialog is open, which is
 * how the tests stage two users saving at once.
 */
#include "payroll/reports/gui/formhtabset.h"

#include "libmain/comp/lwfldreflookup.h"
#include "libmain/settings/sqltstrings.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/zptabref.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/gui/mainformclerk.h"
#include "tests/payroll/work/gui/wizardplay.h"
#include "tests/support/shots.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Three grade tables; the clerk opens "Соответствие разрядных таблиц" from
// the main window's menu.
class HTabSetClerk : public MainFormClerk {
protected:
    void SetUp() override
    {
        MainFormClerk::SetUp();
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO ZPHTab(Shifr, Name, InpDate) VALUES ('ТЗВАНИЕ', 'Оклады по званиям', DATE '2024-01-01'),"
            " ('АВЫСЛУГА', 'Выслуга аттестованных', DATE '2024-01-01'),"
            " ('ЗВАНИЕ2', 'Звания с 2024 года', DATE '2024-01-01')"));
    }
    void TearDown() override
    {
        CloseMain();
        MainFormClerk::TearDown();
    }
    // Play fills this by position, so the order of the members must match the list there.
    struct Shown {
        QString title, dopZaZvan, dopName, ageAtt, ageName;
    };
    // Opens the dialog from the menu; the step plays it. What it showed
    // when it opened comes back.
    Shown Play(const std::function<void(TFormHTabSet&)>& step)
    {
        Shown shown;
        int runs = 0;
        ModalDriver driver([&](QDialog& dialog) {
            // A dialog of another kind is rejected and not counted, so it cannot hold up the run,
            // and the check on runs reports if the expected one did not open.
            auto* form = qobject_cast<TFormHTabSet*>(&dialog);
            if (!form) {
                dialog.reject();
                return;
            }
            ++runs;
            // The fields are read before the step runs, so the result shows what was loaded and
            // not what the clerk typed.
            shown = {form->windowTitle(), form->EDopZaZvan()->text(),
                     form->findChild<QLabel*>(QStringLiteral("EDopZaZvanName"))->text(), form->EAgeAtt()->text(),
                     form->findChild<QLabel*>(QStringLiteral("EAgeAttName"))->text()};
            step(*form);
        });
        Choose("NHTabSet");
        EXPECT_EQ(runs, 1);
        return shown;
    }
    QString Stored()
    {
        // ORDER BY makes the string independent of row order. string_agg skips null items, and a
        // null Value would make its whole item null, so COALESCE keeps such a row visible as
        // <null>. With no rows the aggregate itself is null.
        return Scalar(QStringLiteral("SELECT string_agg(Name || '=' || COALESCE(Value, '<null>'), ';' ORDER BY Name)"
                                     " FROM ZpIniFile WHERE Section='РазрТабл'"));
    }
    // Another user's dialog writes the whole section, with the rank table
    // ЗВАНИЕ2 (1) or АВЫСЛУГА (2).
    void OtherSaves(int which)
    {
        db_.Connection().Exec(QStringLiteral("DELETE FROM ZpIniFile WHERE Section='РазрТабл'"));
        // PostgreSQL arrays count from 1, so 1 picks ЗВАНИЕ2 and 2 picks АВЫСЛУГА; another index
        // would store a null.
        db_.Connection().ExecParams(QStringLiteral("INSERT INTO ZpIniFile(Section, Name, Value) VALUES"
                                                   " ('РазрТабл', 'ВыслЛетАтт', 'АВЫСЛУГА'), ('РазрТабл', 'ДоплЗаЗван',"
                                                   " (ARRAY['ЗВАНИЕ2', 'АВЫСЛУГА'])[$1::int])"),
                                    {which});
    }
};

} // namespace

TEST_F(HTabSetClerk, a_fresh_database_shows_the_default_tables_and_saving_writes_both)
{
    const Shown shown = Play([](TFormHTabSet& form) {
        Shot(form, "formhtabset");
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    });
    EXPECT_EQ(shown.title, QStringLiteral("Соответствие разрядных таблиц"));
    EXPECT_EQ(shown.dopZaZvan, QStringLiteral("ТЗВАНИЕ"));
    EXPECT_EQ(shown.dopName, QStringLiteral("Оклады по званиям"));
    EXPECT_EQ(shown.ageAtt, QStringLiteral("АВЫСЛУГА"));
    EXPECT_EQ(shown.ageName, QStringLiteral("Выслуга аттестованных"));
    EXPECT_TRUE(dialogs_.Calls().isEmpty()) << dialogs_.Calls().value(0).text.toStdString();
    EXPECT_EQ(Stored(), QStringLiteral("ВыслЛетАтт=АВЫСЛУГА;ДоплЗаЗван=ТЗВАНИЕ"));
}

TEST_F(HTabSetClerk, cancelling_writes_nothing)
{
    Play([](TFormHTabSet& form) {
        TypeInto(&form, "EDopZaZvan", QStringLiteral("ЗВАНИЕ2"));
        QTest::mouseClick(form.BtnCancel(), Qt::LeftButton);
    });
    EXPECT_EQ(Stored(), QString());
}

// A cleared table stays cleared: the default does not come back when the
// settings are read again, and the rank salary then finds no table.
TEST_F(HTabSetClerk, a_chosen_and_a_cleared_table_are_stored_and_shown_again)
{
    Play([](TFormHTabSet& form) {
        TypeInto(&form, "EDopZaZvan", QString());
        TypeInto(&form, "EAgeAtt", QStringLiteral("ЗВАНИЕ2"));
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    });
    EXPECT_TRUE(dialogs_.Calls().isEmpty()) << dialogs_.Calls().value(0).text.toStdString();
    // The cleared table is stored as a row with nothing after the equals sign, neither left out
    // nor null. That row is what tells a deliberate clearing from a fresh database, where the
    // default is shown.
    EXPECT_EQ(Stored(), QStringLiteral("ВыслЛетАтт=ЗВАНИЕ2;ДоплЗаЗван="));
    StartMain();
    EXPECT_EQ(GetZpRepSection()->GetRankTableSettings().GetValue(QStringLiteral("ДоплЗаЗван")), QString());
    const Shown again = Play([](TFormHTabSet& form) { QTest::mouseClick(form.BtnCancel(), Qt::LeftButton); });
    EXPECT_EQ(again.dopZaZvan, QString());
    EXPECT_EQ(again.ageAtt, QStringLiteral("ЗВАНИЕ2"));
    EXPECT_EQ(again.ageName, QStringLiteral("Звания с 2024 года"));
}

// Another user saves while the dialog is open: a table this clerk did not
// touch takes the other's choice; one both changed is refused, naming the
// other's table, and nothing of the clerk's is written.
TEST_F(HTabSetClerk, another_users_save_is_never_overwritten_unseen)
{
    // The dialog opened with ТЗВАНИЕ and АВЫСЛУГА. The other user changes only the rank table, to
    // ЗВАНИЕ2, and the clerk only the age table, so both changes survive in the stored string.
    Play([&](TFormHTabSet& form) {
        OtherSaves(1);
        TypeInto(&form, "EAgeAtt", QStringLiteral("ТЗВАНИЕ"));
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    });
    EXPECT_TRUE(dialogs_.Calls().isEmpty()) << dialogs_.Calls().value(0).text.toStdString();
    EXPECT_EQ(Stored(), QStringLiteral("ВыслЛетАтт=ТЗВАНИЕ;ДоплЗаЗван=ЗВАНИЕ2"));

    QString shownAfter;
    bool stillOpen = false;
    // Now both change the rank table, which was ЗВАНИЕ2: the other user to АВЫСЛУГА, the clerk to
    // ТЗВАНИЕ. The save is refused and the field switches to the other's value.
    Play([&](TFormHTabSet& form) {
        OtherSaves(2);
        TypeInto(&form, "EDopZaZvan", QStringLiteral("ТЗВАНИЕ"));
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
        // Pending events are handled first, so that a close or a repaint still in the queue would
        // show in the two values read next.
        QApplication::processEvents();
        stillOpen = form.isVisible();
        shownAfter = form.EDopZaZvan()->text();
        // The refused dialog is still open, and Play returns only after it is closed.
        QTest::mouseClick(form.BtnCancel(), Qt::LeftButton);
    });
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    EXPECT_EQ(dialogs_.Calls().first().text,
              QStringLiteral("\"Доплата за звание\" изменено другим пользователем: АВЫСЛУГА. Изменения не сохранены."));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(shownAfter, QStringLiteral("АВЫСЛУГА"));
    EXPECT_EQ(Stored(), QStringLiteral("ВыслЛетАтт=АВЫСЛУГА;ДоплЗаЗван=АВЫСЛУГА"));
}
