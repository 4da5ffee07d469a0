/*
 * Builds filter groups and single fields in a TDBFlt and checks the SQL text they give, the rows
 * PostgreSQL returns for it, or both. A group or field created with a filter joins it, so a test
 * sets choices on the group and then asks the filter for the joined condition. Employees() runs
 * that condition against the four employees inserted by SetUp. The list of the user's places lives
 * outside the fixture, so it is dropped before and after each test.
 */
#include "payroll/refs/zpfilters.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/books/sbdref.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/refs/refreglist.h"
#include "payroll/refs/rankrefs.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/refs/zpplace.h"
#include "tests/libmain/refs/refsupport.h"
#include "tests/payroll/refs/registryguard.h"

namespace {

// Employees (ZpEmp, alias Emp) of two subdivisions and two places:
//
//  KeyEmp | Fio        | Sex | Podr | Place | EndDate    | IsEmpty
//   1     | Иванова    | Ж   | 1    | 1     |            | 0
//   2     | Петров     | М   | 1    | 1     | 2020-05-31 | 0
//   3     | Сидорова   | Ж   | 2    | 2     |            | 1
//   4     | Кузнецова  | Ж   | 2    | 2     |            | NULL
// The session's user (code 0) is given place 1 only.
class ZpFilters : public RefsTest {
protected:
    void SetUp() override
    {
        RefsTest::SetUp();
        // Each reference is registered only if its number is not found yet, so the set-up works
        // whether or not it is already there.
        if (!RefRegList().FindByNumber(kSbdRefNumber))
            RegisterSbdRef();
        if (!RefRegList().FindByNumber(kZpPlaceRefNumber))
            RegisterPlaceRefs();
        if (!RefRegList().FindByNumber(kKatRefNumber))
            RegisterRankRefs();
        RegisterSimpleBooks();
        arm.SetCurrent();
        // The user's places are kept in memory once read. Dropping them here makes the first
        // condition of the test read the grant inserted below.
        ResetUserPlaces();
        // OVERRIDING SYSTEM VALUE lets fixed keys into the identity column KeyEmp, and the tests
        // rely on those keys. The UsrSet row grants place 1 (AtrCode) to the session's own
        // UsrCode; its name is 'nobody', so the grant has to be found by code.
        admin.Exec(QStringLiteral(
                       "INSERT INTO subdivision (ikey, keysbd, shifr, name, del, path, flggrp) VALUES"
                       " (1, 1, 'A', 'Бухгалтерия', 0, '\\', ' '), (2, 2, 'B', 'Склад', 0, '\\', ' ');"
                       "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Type, Reg) VALUES (1, '01', 'Первое', 'ВАГЕБУК', 5),"
                       " (2, '02', 'Второе', 'ВАГЕБУК', 5);"
                       "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Sex, Podr, Place, EndDate, IsEmpty) OVERRIDING SYSTEM "
                       "VALUE VALUES"
                       " (1, '1', 'Иванова', 'Ж', 1, 1, NULL, 0), (2, '2', 'Петров', 'М', 1, 1, '2020-05-31', 0),"
                       " (3, '3', 'Сидорова', 'Ж', 2, 2, NULL, 1), (4, '4', 'Кузнецова', 'Ж', 2, 2, NULL, NULL);"
                       "INSERT INTO UsrSet (SprCode, AtrCode, UsrName, UsrCode) VALUES (229, 1, 'nobody', ")
                   + QString::number(a->UserCode()) + u')');
    }
    void TearDown() override
    {
        // Done before the base tear-down, while the session `a` is still there to be used.
        ResetUserPlaces();
        a->RefList->Clear();
        RefsTest::TearDown();
    }
    // The employees the filter's WHERE text selects.
    QList<int> Employees()
    {
        // The text is taken anew on each call, so a choice changed between two calls changes the
        // result. A filter without conditions gives blank text; a bare WHERE would then be a
        // syntax error, so the line is left empty and all employees come back.
        QString where = filter.GetSql();
        RunQueryLines(qa.get(), true,
                      {QStringLiteral("SELECT KeyEmp FROM ZpEmp Emp"),
                       where.trimmed().isEmpty() ? QString() : QStringLiteral("WHERE ") + where,
                       QStringLiteral("ORDER BY KeyEmp")});
        QList<int> keys;
        for (qa->First(); !qa->Eof(); qa->Next())
            keys << qa->Field(0).AsInteger();
        qa->Close();
        return keys;
    }

    // Members are destroyed in reverse order, so the filter goes first and the registry guard
    // last, after everything that may use the references.
    RegistryGuard registry;
    TVirtualArm arm{QStringList{QStringLiteral("wagebook")}};
    TDBFlt filter;
};

} // namespace

// Employee 2 falls out by the end date and 3 by IsEmpty=1. Employee 4 stays because COALESCE reads
// the NULL as 0.
TEST_F(ZpFilters, a_hidden_employee_group_alone_keeps_current_employees_with_cards_that_are_not_empty)
{
    TZpEmpFilter* group = TZpEmpFilter::CreateHidden(filter);
    EXPECT_FALSE(group->Visible());
    EXPECT_EQ(filter.GetSql(), QStringLiteral("(((Emp.EndDate IS NULL AND (COALESCE(Emp.IsEmpty,0)=0))))"));
    EXPECT_EQ(Employees(), (QList<int>{1, 4}));
}

TEST_F(ZpFilters, the_employee_group_renders_each_chosen_value_on_the_employee_columns)
{
    struct Case {
        const char* what;
        std::function<void(TZpEmpFilter&)> set;
        // Left empty where only the selected employees are checked.
        QString condition;
        QList<int> employees;
    };
    const std::vector<Case> cases = {
        {"women",
         [](TZpEmpFilter& g) { g.FltSex()->SetRowText(0, QStringLiteral("Женский")); },
         QStringLiteral("((((Emp.sex='Ж'))))"),
         {1, 3, 4}},
        {"dismissed",
         [](TZpEmpFilter& g) {
             // This field is switched on explicitly after its text is set; the sex field above
             // gives its condition from the text alone.
             g.FltIsUv()->SetRowText(0, QStringLiteral("Да"));
             g.FltIsUv()->SetIsOn(true);
         },
         QStringLiteral("(((Emp.EndDate IS NOT NULL)))"),
         {2}},
        {"second subdivision", [](TZpEmpFilter& g) { g.FltSbd()->SetValue(2); }, QString(), {3, 4}},
        {"name beginning", [](TZpEmpFilter& g) { g.FltFio()->SetRowText(0, QStringLiteral("Си")); }, QString(), {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* group = new TZpEmpFilter(filter);
        c.set(*group);
        if (!c.condition.isEmpty()) {
            EXPECT_EQ(filter.GetSql(), c.condition);
        }
        EXPECT_EQ(Employees(), c.employees);
        // The filter outlives the loop, so the group has to leave it here. Otherwise the next case
        // would be joined to this one: women and dismissed together would select nobody, as the
        // only dismissed employee is a man.
        delete group;
    }
}

TEST_F(ZpFilters, the_result_group_selects_code_types_through_the_codes_own_alias)
{
    auto* group = new TZpResFilter(filter);
    group->FltNuType()->SetItemChecked(2, true);
    EXPECT_EQ(group->GetCondition(), QStringLiteral("(((Nu.NuType=2)))"));
    // The VALUES list stands in for a table under the alias Nu, so the condition runs as it is.
    // Ids 2 and 3 are the rows of type 2.
    RunQueryLines(qa.get(), true,
                  {QStringLiteral("SELECT Nu.Id FROM (VALUES (1, 1), (2, 2), (3, 2), (4, 5)) Nu(Id, NuType)"),
                   QStringLiteral("WHERE ") + filter.GetSql(), QStringLiteral("ORDER BY Nu.Id")});
    QList<int> ids;
    for (qa->First(); !qa->Eof(); qa->Next())
        ids << qa->Field(0).AsInteger();
    qa->Close();
    EXPECT_EQ(ids, (QList<int>{2, 3}));
    EXPECT_EQ(group->FltNuType()->FieldName(), QStringLiteral("Nu.NuType")) << "keeps its own qualifier";
}

// Creating one group adds four fields to the filter. The companion FltNu keeps a plain name, while
// the subdivision inside the group carries the group's name as a prefix; both are qualified with
// Zdn.
TEST_F(ZpFilters, the_codes_group_puts_its_three_companions_before_it_and_qualifies_them)
{
    auto* group = new TZpZdnFilter(filter);
    QStringList names;
    for (int i = 0; i < filter.Count(); ++i)
        names << filter.Fields(i)->Name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("FltNu"), QStringLiteral("FltCalc"), QStringLiteral("FltRepMY"),
                                  QStringLiteral("FltZdn")}));
    EXPECT_EQ(group->FltNu()->FieldName(), QStringLiteral("Zdn.NuCode"));
    EXPECT_EQ(group->FltSbd()->FieldName(), QStringLiteral("Zdn.Podr"));
    EXPECT_EQ(group->FltSbd()->Name(), QStringLiteral("FltZdn_FltSbdCode"));
}

// A choice inside the group is named by the group's name, an underscore and its own name. The
// second renaming must replace the prefix and not stack it: B_FltSbdCode, not B_A_FltSbdCode.
TEST_F(ZpFilters, renaming_a_group_again_gives_its_choices_the_new_name_once)
{
    auto* group = new TZpEmpFilter(filter);
    EXPECT_EQ(group->FltSbd()->Name(), QStringLiteral("FltEmp_FltSbdCode"));
    EXPECT_EQ(group->FltEmpCode()->Name(), QStringLiteral("FltEmp_FltEmpCode"));
    group->Rename(QStringLiteral("A"));
    group->Rename(QStringLiteral("B"));
    EXPECT_EQ(group->FltSbd()->Name(), QStringLiteral("B_FltSbdCode"));
    EXPECT_EQ(group->FltEmpCode()->Name(), QStringLiteral("B_FltEmpCode"));
    EXPECT_EQ(group->FltFio()->Name(), QStringLiteral("FIO")) << "plain fields keep their names";

    // A state saved under the new name is read back by a group of that name.
    group->FltSbd()->SetValue(2);
    QStringList lines;
    ASSERT_TRUE(filter.SaveState(lines));
    TDBFlt other;
    auto* again = new TZpEmpFilter(other);
    // The renaming has to come before LoadState: the lines were saved under B_ names, and a new
    // group starts with FltEmp_ ones.
    again->Rename(QStringLiteral("B"));
    QStringList failed;
    other.LoadState(lines, &failed, QString(), nullptr);
    EXPECT_TRUE(again->FltSbd()->IsOn()) << lines.join(u'|').toStdString();
    EXPECT_EQ(again->FltSbd()->SelectedCode().toInt(), 2);
}

TEST_F(ZpFilters, single_subdivision_code_is_the_one_chosen_and_zero_for_several_or_none)
{
    auto* group = new TZpEmpFilter(filter);
    EXPECT_EQ(group->SingleSbdCode(), 0);
    group->FltSbd()->SetValue(2);
    EXPECT_EQ(group->SingleSbdCode(), 2);
    // Several choices need both the reference and the field switched to multiple selection before
    // the text "A,B" can stand for subdivisions 1 and 2.
    group->FltSbd()->Ref()->MultiSelect = true;
    group->FltSbd()->SetMultiSelected(true);
    group->FltSbd()->SetRowText(0, QStringLiteral("A,B"));
    // Makes sure that the zero below comes from two chosen codes and not from a field that is off.
    ASSERT_TRUE(group->FltSbd()->IsOn());
    EXPECT_EQ(group->SingleSbdCode(), 0);
    group->FltSbd()->SetIsOn(false);
    EXPECT_EQ(group->SingleSbdCode(), 0);
}

// While UserPlacesOnly holds, the field adds the granted places to the condition without being on,
// so only employees 1 and 2 of place 1 are found. The same limit shows in GetSelectWhere.
TEST_F(ZpFilters, a_place_field_for_the_users_places_restricts_the_query_even_while_it_is_off)
{
    TFltZpPlaces* own = AddPlaceFilter(filter, nullptr, QStringLiteral("FltPlace"), true, QStringLiteral("Emp.Place"));
    EXPECT_TRUE(own->Title().startsWith(QStringLiteral("Расчетное место")));
    EXPECT_FALSE(own->IsOn());
    EXPECT_EQ(Employees(), (QList<int>{1, 2}));
    EXPECT_TRUE(own->GetSelectWhere().contains(QStringLiteral("IN (1)"))) << own->GetSelectWhere().toStdString();
    // With the limit gone and the field still off no condition is left. The value 2 then selects
    // by place as usual, though that place is not granted to the user.
    own->UserPlacesOnly = false;
    EXPECT_EQ(Employees(), (QList<int>{1, 2, 3, 4}));
    own->SetValue(2);
    EXPECT_EQ(Employees(), (QList<int>{3, 4}));
}

TEST_F(ZpFilters, the_characteristic_flags_field_selects_by_bit)
{
    admin.Exec(QStringLiteral("INSERT INTO ZpDefPrz (ID, Shifr, Name, Spr, Fmt, Prz) OVERRIDING SYSTEM VALUE VALUES"
                              " (1, 'A', 'a', 3, 0, 0), (2, 'B', 'b', 3, 0, 1), (3, 'C', 'c', 3, 0, 2),"
                              " (4, 'D', 'd', 3, 0, 3)"));
    TFltBits* flags = AddZpPrzFilter(filter, nullptr, QStringLiteral("Prz"));
    EXPECT_EQ(flags->Name(), QStringLiteral("FltZpPrz"));
    EXPECT_TRUE(flags->Zoomed());
    // Item 2 tests a bit and not equality: Prz 2 and 3 both have it set, so rows 3 and 4 are
    // found, while 0 and 1 are not.
    flags->SetItemChecked(2, true);
    RunQueryLines(qa.get(), true,
                  {QStringLiteral("SELECT ID FROM ZpDefPrz WHERE ") + filter.GetSql(), QStringLiteral("ORDER BY ID")});
    QList<int> ids;
    for (qa->First(); !qa->Eof(); qa->Next())
        ids << qa->Field(0).AsInteger();
    qa->Close();
    EXPECT_EQ(ids, (QList<int>{3, 4}));
}
