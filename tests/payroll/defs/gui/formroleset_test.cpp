/*
 * Runs the two role dialogs, EditPrzRoles and EditNuRoles, on a started workstation and checks
 * what they leave in the sections in memory and in the ZpIniFile table. Both calls are modal, so
 * the work happens inside a ModalDriver callback that finds the dialog by its type, edits fields
 * by role name and ends with F2 to save or F10 to cancel. The call then returns true or false, and
 * the test compares the stored values. The cases cover cancelling, saving, filtering of codes by
 * type and two users saving at the same time.
 */
#include "libmain/forms/formdataset.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/sqltstrings.h"
#include "payroll/core/zpsections.h"
#include "payroll/defs/gui/formroleset.h"
#include "payroll/defs/gui/selectnucodes.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/core/zpsectionsstart.h"
#include "tests/payroll/paydatabase.h"
#include "tests/payroll/work/wagebookworkstation.h"
#include "tests/support/modalrunnerfor.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The three payroll sections of a started workstation, and codes of each
// type.
class RoleDialogs : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // Type 1 codes stand beside one of type 2 and one of type 4, so a filter that lets only
        // accruals through has something to reject.
        Exec(QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name) VALUES (11,1,'Больничный'),(88,1,'Больничный ФСС'),"
                            "(300,2,'Налог'),(6001,4,'Вычет');"
                            "INSERT INTO ZpSLst(Shifr,Name,Codes) VALUES ('БОЛ','Больничные','11')"));
        // The sections are started only after the codes and the list are in the table. The budget
        // value is then set and saved, so every test begins with a known "1".
        StartZpSections(workstation_.arm, database_);
        GetZpRepSection()->GetBudgetSettings().SetValue(QStringLiteral("Федеральный"), QStringLiteral("1"));
        GetZpRepSection()->GetBudgetSettings().Save();
    }
    // Takes a snapshot of the whole settings table as one string, ordered so that two snapshots
    // can be compared. COALESCE matters because string_agg skips a NULL, and a row with one empty
    // column would vanish from the result. A row of section Prz with name KatOklad, number 44 and
    // no text reads "Prz.KatOklad=44/".
    QString Stored()
    {
        return Scalar(QStringLiteral(
            "SELECT string_agg(Section||'.'||Name||'='||COALESCE(IntVal::text,'')||'/'||COALESCE(Value,''), ' ' ORDER "
            "BY Section, Name) FROM ZpIniFile"));
    }

    WagebookWorkstation workstation_;
};

} // namespace

TEST_F(RoleDialogs, cancelling_leaves_both_sections_and_the_federal_budget_unchanged)
{
    const QString before = Stored();
    ModalDriver driver([](QDialog& dialog) {
        auto* form = qobject_cast<TPrzSetForm*>(&dialog);
        ASSERT_NE(form, nullptr);
        // The role editors are the working copy of the base dialog; it opens on its first page.
        auto* roles = qobject_cast<TFormRoleSet*>(&dialog);
        ASSERT_NE(roles, nullptr);
        EXPECT_TRUE(roles->GetBaseCaption().startsWith(QStringLiteral("Соответствия кодов дополнительных признаков")));
        ASSERT_GT(roles->Pages()->count(), 0);
        EXPECT_EQ(roles->Pages()->currentIndex(), 0);
        EXPECT_EQ(form->Editor(QStringLiteral("KatOklad"))->text(), QStringLiteral("43"));
        EXPECT_EQ(form->Editor(QStringLiteral("Federal"))->text(), QStringLiteral("1"));
        // Both kinds of storage are changed: KatOklad belongs to the section, while Federal comes
        // from the budget settings. Cancelling has to drop both.
        ModalDriver::Retype(form->Editor(QStringLiteral("KatOklad")), QStringLiteral("44"));
        ModalDriver::Retype(form->Editor(QStringLiteral("Federal")), QStringLiteral("2"));
        QTest::keyClick(&dialog, Qt::Key_F10);
    });
    EXPECT_FALSE(EditPrzRoles());
    // The same driver gets a new callback for the second dialog, which has a different form type.
    driver.SetDrive([](QDialog& dialog) {
        auto* form = qobject_cast<TFormNUSet*>(&dialog);
        ASSERT_NE(form, nullptr);
        ModalDriver::Retype(form->Editor(QStringLiteral("Avans")), QStringLiteral("554"));
        QTest::keyClick(&dialog, Qt::Key_F10);
    });
    EXPECT_FALSE(EditNuRoles());
    // The values in memory are checked separately from the table, since an edit could leak into
    // the live section without being stored.
    EXPECT_EQ(GetPrzSection()->FieldByName(QStringLiteral("KatOklad"))->GetAsText(), QStringLiteral("43"));
    EXPECT_EQ(GetNUSection()->FieldByName(QStringLiteral("Avans"))->GetAsText(), QStringLiteral("553"));
    EXPECT_EQ(GetZpRepSection()->GetBudgetSettings().GetValue(QStringLiteral("Федеральный")), QStringLiteral("1"));
    EXPECT_EQ(Stored(), before);
}

TEST_F(RoleDialogs, accepting_stores_the_roles_the_federal_budget_and_the_chosen_list)
{
    // The dialog shows the list by its short name, but the section stores its ID, so the ID is
    // read beforehand for the comparison at the end.
    const int listId = Scalar(QStringLiteral("SELECT ID FROM ZpSLst")).toInt();
    int runs = 0;
    ModalDriver driver([&](QDialog& dialog) {
        ++runs;
        auto* form = qobject_cast<TPrzSetForm*>(&dialog);
        ASSERT_NE(form, nullptr);
        ModalDriver::Retype(form->Editor(QStringLiteral("KatOklad")), QStringLiteral("44"));
        ModalDriver::Retype(form->Editor(QStringLiteral("Federal")), QStringLiteral("2"));
        // The button opens the lists in a TFormDataSet, which the runner set below answers. There
        // is only one list, so accepting without moving the selection picks it.
        QTest::mouseClick(form->Button(QStringLiteral("SListBol")), Qt::LeftButton);
        EXPECT_EQ(form->Editor(QStringLiteral("SListBol"))->text(), QStringLiteral("БОЛ"));
        QTest::keyClick(&dialog, Qt::Key_F2);
    });
    SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& list) {
        ++runs;
        list.show();
        QApplication::processEvents();
        return int(QDialog::Accepted);
    });
    const bool accepted = EditPrzRoles();
    // The runner holds references to local variables of this test and has to be removed before
    // they go. That is why the result is kept in a variable and checked only afterwards.
    SetModalRunner(nullptr);
    EXPECT_TRUE(accepted);
    // One run for the role dialog and one for the list it opened.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IntVal FROM ZpIniFile WHERE Section='Prz' AND Name='KatOklad'")),
              QStringLiteral("44"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IntVal FROM ZpIniFile WHERE Section='Prz' AND Name='SListBol'")),
              QString::number(listId));
    EXPECT_EQ(GetZpRepSection()->GetBudgetSettings().GetValue(QStringLiteral("Федеральный")), QStringLiteral("2"));
}

TEST_F(RoleDialogs, temporary_disability_codes_accept_only_accruals)
{
    QStringList offered;
    ModalDriver driver([&](QDialog& dialog) {
        // The callback serves two dialogs: the role form, and the code chooser that comes up while
        // the form is still open. The chooser branch records what is offered, accepts it unchanged
        // and returns, so the rest runs for the role form alone.
        if (auto* chooser = qobject_cast<TFormSelectNU*>(&dialog)) {
            for (int i = 0; i < chooser->LView()->topLevelItemCount(); ++i)
                offered << chooser->LView()->topLevelItem(i)->text(0)
                               + (chooser->LView()->topLevelItem(i)->checkState(0) == Qt::Checked ? "+" : "");
            dialog.accept();
            return;
        }
        auto* form = qobject_cast<TFormNUSet*>(&dialog);
        ASSERT_NE(form, nullptr);
        // One code of each type is typed: 11 is an accrual, 300 is of type 2 and 6001 of type 4.
        // Moving the focus away makes the field check them, and only 11 is left.
        ModalDriver::Retype(form->Editor(QStringLiteral("VremNetr")), QStringLiteral("11,300,6001"));
        form->Editor(QStringLiteral("Avans"))->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(form->Editor(QStringLiteral("VremNetr"))->text(), QStringLiteral("11"));
        QTest::keyClick(&dialog, Qt::Key_F2);
    });
    EXPECT_TRUE(EditNuRoles());
    // Code 11 comes ticked because it was typed, and 88 is offered unticked as the other accrual.
    // Two entries in total also show that the chooser was filled just once.
    EXPECT_EQ(offered, (QStringList{"11     Больничный+", "88     Больничный ФСС"}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='NU' AND Name='VremNetr'")),
              QStringLiteral("11"));
}

TEST_F(RoleDialogs, a_second_user_s_roles_are_kept_and_a_role_both_changed_is_refused_with_the_new_value)
{
    // Another user saves his roles while this user has the dialog open.
    const auto otherSaves = [this](const char* name, int value) {
        // Writes straight to the table, so the open dialog keeps the values it started with.
        // Deleting first makes it work whether or not the role already has a row.
        Exec(QStringLiteral("DELETE FROM ZpIniFile WHERE Section='NU' AND Name='%1';"
                            "INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('NU', '%1', %2)")
                 .arg(QLatin1String(name))
                 .arg(value));
    };
    ModalDriver driver([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormNUSet*>(&dialog);
        ASSERT_NE(form, nullptr);
        // The two users change different roles, so there is no conflict: this save must write
        // Oklad and leave the 600 of the other user in place of the old Avans.
        otherSaves("Avans", 600);
        ModalDriver::Retype(form->Editor(QStringLiteral("Oklad")), QStringLiteral("101"));
        QTest::keyClick(&dialog, Qt::Key_F2);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_TRUE(EditNuRoles());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || IntVal, ',' ORDER BY Name) FROM ZpIniFile"
                                    " WHERE Section='NU' AND Name IN ('Oklad', 'Avans')")),
              QStringLiteral("Avans=600,Oklad=101"));
    // Saving also brings the other user's value into the section in memory, which the next dialog
    // then shows.
    EXPECT_EQ(GetNUSection()->FieldByName(QStringLiteral("Avans"))->GetAsText(), QStringLiteral("600"));

    driver.SetDrive([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormNUSet*>(&dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Editor(QStringLiteral("Avans"))->text(), QStringLiteral("600"));
        // Now both change the same role. It was 101 when the dialog opened, the other user stores
        // 102 and this user types 103, so the save is refused.
        otherSaves("Oklad", 102);
        ModalDriver::Retype(form->Editor(QStringLiteral("Oklad")), QStringLiteral("103"));
        ModalDriver::Retype(form->Editor(QStringLiteral("AllNach")), QStringLiteral("700"));
        dialogs_.Clear();
        QTest::keyClick(&dialog, Qt::Key_F2);
        EXPECT_EQ(dialogs_.MessageTexts(),
                  QStringList{QStringLiteral("\"Должностной оклад\" изменено другим пользователем: 102."
                                             " Изменения не сохранены.")});
        EXPECT_TRUE(dialog.isVisible());
        // The disputed field takes the stored 102 and the typed 103 is lost, while the unrelated
        // AllNach keeps its 700 for the next attempt.
        EXPECT_EQ(form->Editor(QStringLiteral("Oklad"))->text(), QStringLiteral("102"));
        EXPECT_EQ(form->Editor(QStringLiteral("AllNach"))->text(), QStringLiteral("700"));
        // Seen, the rest is saved.
        QTest::keyClick(&dialog, Qt::Key_F2);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_TRUE(EditNuRoles());
    // After the second F2, AllNach is stored as 700 and Oklad is still 102, so the refused 103 did
    // not reach the table.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || IntVal, ',' ORDER BY Name) FROM ZpIniFile"
                                    " WHERE Section='NU' AND Name IN ('Oklad', 'Avans', 'AllNach')")),
              QStringLiteral("AllNach=700,Avans=600,Oklad=102"));
}
