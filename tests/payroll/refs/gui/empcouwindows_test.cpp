/*
 * Checks how the current branch and the user's branch rights limit the employee list, its buttons,
 * the employee card and the employee look-ups. The branch in force is set with SetCurCou and the
 * rights are rows in CouHdrRights and CouLstRights; both have to be in place before the list or
 * the look-up under test is used. The fixture puts one person in each of branches 5, 7 and 12, and
 * tests tell them apart by tabnum 10, 20 and 30. Branch, names and rights live outside the
 * fixture, so they are reset at both ends of a test.
 */
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/filter/fltfield.h"
#include "libmain/refs/refreglist.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/couref.h"
#include "payroll/refs/empcouref.h"
#include "payroll/refs/gui/empcouwindows.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "platform/pg/pgconnection.h"
#include "tests/libmain/refs/gui/reflistwindows.h"
#include "tests/payroll/work/wagebookworkstation.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>

namespace {

// Persons of branches 5, 7 and 12; the session's user works in branch 7.
class EmpBranches : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        // Names and rights left from an earlier test are dropped before branch 7 becomes the
        // current one.
        ResetCouNames();
        ResetCouRights();
        SetCurCou(7);
        // Branch rows may already exist, so a conflict on Id just renames them to the names the
        // tests expect. FlgRsp is 1 for person 2 alone, which the look-up of responsible persons
        // relies on. The keys 1 to 3 are given by hand and do not advance the sequence, so setval
        // moves it: the next generated keyemp is 4, not a duplicate 1.
        admin.Exec(QStringLiteral("INSERT INTO LwReg (Id, Name) VALUES (5, 'Ленинский'), (7, 'Советский'),"
                                  " (12, 'Кировский') ON CONFLICT (Id) DO UPDATE SET Name=EXCLUDED.Name;"
                                  "INSERT INTO Employee (keyemp, tabnum, family, Name, path, flggrp, del, FlgRsp, Reg)"
                                  " VALUES (1, '10', 'Петров', 'Пётр', '\\', ' ', 0, 0, 5),"
                                  " (2, '20', 'Иванов', 'Иван', '\\', ' ', 0, 1, 7),"
                                  " (3, '30', 'Сидоров', 'Сидор', '\\', ' ', 0, 0, 12);"
                                  "SELECT setval(pg_get_serial_sequence('employee','keyemp'), 3)"));
    }
    void TearDown() override
    {
        // The list goes before the books it shows, and both go before the base class takes down
        // what they work on. The branch state is reset last, or the next test would start as a
        // user of branch 7.
        list.reset();
        books.clear();
        a->RefList->Clear();
        RefListWindows::TearDown();
        SetCurCou(0);
        ResetCouNames();
        ResetCouRights();
    }
    // The user's rights on branches: kind 1 lists the branches.
    void Rights(int kind, const QList<int>& listed = {})
    {
        // Writes one header row for the session's user and one row per listed branch that refers
        // to it by the returned Id. Rights(1, {7, 12}) thus makes one header and two list rows,
        // while Rights(0) makes a header alone.
        const int hdr = Scalar(QStringLiteral("INSERT INTO CouHdrRights (UsrCode, Kind) VALUES (%1, %2) RETURNING Id")
                                   .arg(a->UserCode())
                                   .arg(kind))
                            .toInt();
        for (int code : listed)
            admin.Exec(
                QStringLiteral("INSERT INTO CouLstRights (HdrCode, CouCode) VALUES (%1, %2)").arg(hdr).arg(code));
        // Makes the next check read the rows just written instead of rights loaded earlier.
        ResetCouRights();
    }
    TEmpCouRef* Employees() { return Book<TEmpCouRef>(QStringLiteral("Employee"), QStringLiteral("Сотрудники")); }
    TGridSpr* OpenEmployees() { return OpenList(Employees(), nullptr, std::make_unique<TGridEmpCou>()); }
    bool Enabled(TGridSpr* l, const char* button) { return l->Button(QString::fromLatin1(button))->isEnabled(); }
    WagebookWorkstation workstation_;
};

} // namespace

// No rights rows are written here, so the current branch 7 alone decides: of the three persons
// just tabnum 20 is listed, and the branch filter is read-only to the user.
TEST_F(EmpBranches, a_branch_user_sees_only_his_branch_and_cannot_widen_the_choice)
{
    TGridSpr* l = OpenEmployees();
    EXPECT_EQ(Shown(l, QStringLiteral("tabnum")), QStringList{QStringLiteral("20")});
    EXPECT_EQ(Shown(l, QStringLiteral("CouName")), QStringList{QStringLiteral("Советский")});
    TFltField* field = static_cast<TGridEmpCou*>(l)->CouField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->UsrReadOnly);
    ClickRow(l, QStringLiteral("20"), QStringLiteral("tabnum"));
    EXPECT_TRUE(Enabled(l, "BtnChange"));
}

TEST_F(EmpBranches, rows_of_branches_without_the_right_may_not_be_changed_copied_or_deleted)
{
    Rights(1, {7, 12});
    TGridSpr* l = OpenEmployees();
    // Person 10 of branch 5 is listed too: the rights on 7 and 12 restrict what may be done to a
    // row, not whether it is seen.
    EXPECT_EQ(Shown(l, QStringLiteral("tabnum")).size(), 3);
    struct Case {
        const char* tabnum;
        bool may;
    } cases[] = {{"10", false}, {"20", true}, {"30", true}};
    for (const Case& c : cases) {
        // The buttons follow the selected row, so each row is clicked before its three buttons are
        // read.
        ClickRow(l, QString::fromLatin1(c.tabnum), QStringLiteral("tabnum"));
        EXPECT_EQ(Enabled(l, "BtnChange"), c.may) << c.tabnum;
        EXPECT_EQ(Enabled(l, "BtnDelete"), c.may) << c.tabnum;
        EXPECT_EQ(Enabled(l, "BtnCopy"), c.may) << c.tabnum;
    }
}

TEST_F(EmpBranches, a_new_person_gets_the_users_branch_and_the_card_keeps_it_fixed)
{
    // Branch 12 differs from the fixture's 7, so a new person stored with Reg 12 must have got it
    // from the current branch and not from a leftover.
    SetCurCou(12);
    Rights(0);
    admin.Exec(QStringLiteral("UPDATE Employee SET Reg=5 WHERE keyemp=2"));
    TGridSpr* l = OpenEmployees();
    ModalSteps user;
    bool fixed = false;
    QString shown;
    user.Then(QStringLiteral("FormEmpCou"), [&](QWidget* w) {
        auto* card = static_cast<TFormEmpCou*>(w);
        // Read while the card is open and checked after it has closed.
        fixed = !card->ERuz()->isEnabled();
        shown = card->ERuz()->currentText();
        Type(card->EShifr(), QStringLiteral("50"));
        Type(card->EName(), QStringLiteral("Новиков"));
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_TRUE(fixed);
    EXPECT_EQ(shown, QStringLiteral("12 - Кировский"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Reg FROM Employee WHERE tabnum='50'")).toInt(), 12);
}

TEST_F(EmpBranches, a_user_whose_rights_list_branches_moves_a_person_to_one_of_them)
{
    Rights(1, {7, 12});
    TGridSpr* l = OpenEmployees();
    ClickRow(l, QStringLiteral("20"), QStringLiteral("tabnum"));
    ModalSteps user;
    QStringList offered;
    user.Then(QStringLiteral("FormEmpCou"), [&](QWidget* w) {
        auto* card = static_cast<TFormEmpCou*>(w);
        QComboBox* ruz = card->ERuz();
        EXPECT_TRUE(ruz->isEnabled());
        for (int i = 0; i < ruz->count(); ++i)
            offered << ruz->itemText(i);
        ruz->setFocus();
        // The person is in branch 7, the first entry, so one Down moves the choice to 12. Branch 5
        // has no right and must be missing from the offered entries.
        QTest::keyClick(ruz, Qt::Key_Down);
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("7 - Советский"), QStringLiteral("12 - Кировский")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Reg FROM Employee WHERE keyemp=2")).toInt(), 12);
}

TEST_F(EmpBranches, look_ups_keep_to_the_branch_and_the_head_branches_see_theirs)
{
    // Puts person 30 in branch 150, so the three persons now stand in 5, 7 and 150. Branch 7 then
    // finds 20, branch 20 finds 10 and 20 but not the one in 150, and branch 100 finds all three.
    admin.Exec(QStringLiteral("UPDATE Employee SET Reg=150 WHERE keyemp=3"));
    struct Case {
        int cou;
        const char* rows;
        bool branchShown;
    } cases[] = {{7, "20", false}, {20, "10,20", true}, {100, "10,20,30", true}};
    TEmpCouRef* book = Employees();
    for (const Case& c : cases) {
        SetCurCou(c.cou);
        TLwFldEmpCouEventer eventer;
        TLwFldRefLookupCustom lookup;
        lookup.SetRef(book);
        eventer.SetControl(&lookup);
        QString where = QStringLiteral("emp.del=0");
        // Sql extends the text it is given in place. The condition is then run as a real query,
        // and the field list must end in Reg just where the look-up also shows the branch column.
        eventer.Sql(QStringLiteral("WHERE"), where);
        QString select = QStringLiteral("emp.keyemp");
        eventer.Sql(QStringLiteral("SELECT"), select);
        const QString rows =
            Scalar(QStringLiteral("SELECT string_agg(tabnum, ',' ORDER BY tabnum) FROM Employee emp WHERE ") + where)
                .toString();
        EXPECT_EQ(rows, QString::fromLatin1(c.rows)) << c.cou;
        EXPECT_EQ(select.endsWith(QStringLiteral("Reg")), c.branchShown) << c.cou;
        EXPECT_EQ(lookup.DropDownFieldNames().startsWith(QStringLiteral("Reg;")), c.branchShown) << c.cou;
    }
}

TEST_F(EmpBranches, the_responsible_persons_look_up_is_labelled_so)
{
    auto* mol = Book<TMolCouRef>(QStringLiteral("MOL"), QStringLiteral("Материально-ответственные лица"));
    QWidget form;
    auto* label = new QLabel(QStringLiteral("Сотрудник"), &form);
    auto* lookup = new TLwFldRefLookupCustom(&form);
    // Label and look-up are joined as buddies before SetControl, which is expected to reword the
    // label. Both belong to the form, and the eventer, declared later, is destroyed before them.
    label->setBuddy(lookup);
    lookup->SetRef(mol);
    TLwFldMolCouEventer eventer;
    eventer.SetControl(lookup);
    EXPECT_EQ(label->text(), QStringLiteral("Мат.-отв.лицо"));
    QString where = QStringLiteral("emp.del=0");
    eventer.Sql(QStringLiteral("WHERE"), where);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(tabnum, ',') FROM Employee emp WHERE ") + where).toString(),
              QStringLiteral("20"));
}
