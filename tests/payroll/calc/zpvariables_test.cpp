/*
 * Checks how formula names are compared and how the lists of global and local variables behave,
 * with no database. The global list gets its user variables through Load from an in-memory source,
 * whose change number decides whether they are read again. Values, flags and change notifications
 * are then followed through assignment, reload and reset.
 */
#include "payroll/calc/zpvariables.h"

#include <gtest/gtest.h>

namespace {

class Definitions : public TGlbVarSource {
public:
    int ChangeId() override { return changeId; }
    QList<TGlbVarDef> UserVariables() override { return rows; }

    // Tests change these fields between loads to play a source whose definitions were edited.
    int changeId = 1;
    QList<TGlbVarDef> rows;
};

TEST(FormulaNames, are_one_in_any_letter_case_by_the_full_folding)
{
    // The pair "_" and U+007F differs only by 0x20 (0x5F + 0x20 = 0x7F), as Latin capitals and
    // small letters do, so folding by that bit alone would wrongly match them.
    const struct {
        const char16_t* a;
        const char16_t* b;
        bool same;
    } cases[] = {
        {u"ПС", u"пс", true},        {u"ПС", u"ПБ", false},       {u"ТипОтпуска", u"ТИПОТПУСКА", true},
        {u"Var_1", u"vAR_1", true},  {u"Var_1", u"Var_2", false}, {u"ёлка", u"ЁЛКА", true},
        {u"Ъ", u"ъ", true},          {u"Я", u"а", false},         {u"_", u"\u007f", false},
        {u"Kb", u"\u212Ab", true},   // the Kelvin sign folds to k
        {u"s", u"\u017F", true},     // the long s folds to s
        {u"\u1C80ес", u"вес", true}, // the rounded ve folds to ve
        {u"Ω", u"ω", true},          {u"ПС", u"ПСС", false},      {u"", u"", true},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
        EXPECT_EQ(SameFormulaName(a, b), c.same) << a.toStdString() << " / " << b.toStdString();
        // The comparison must give the same answer with its arguments swapped.
        EXPECT_EQ(SameFormulaName(b, a), c.same) << b.toStdString() << " / " << a.toStdString();
    }
}

TEST(GlobalVariables, start_with_the_four_system_variables)
{
    TGlbVarList globals;
    ASSERT_EQ(globals.Count(), 4);
    EXPECT_EQ(globals.Items(0).Name, QStringLiteral("ТипОтпуска"));
    EXPECT_EQ(globals.Items(3).Name, QStringLiteral("ТекКат"));
    EXPECT_TRUE(globals.Items(2).IsSystem);
    EXPECT_TRUE(globals.Items(2).Description.startsWith(QStringLiteral("Системная переменная - текущая группа")));
}

TEST(GlobalVariables, load_the_users_once_per_change_keeping_the_first_of_a_name)
{
    TGlbVarList globals;
    Definitions defs;
    // Of these four rows one is added, making 4 + 1 = 5: the second repeats the first in another
    // case, ТекГрп is already a system variable, and the last has no name.
    defs.rows = {{QStringLiteral("Ставка"), QStringLiteral("первая")},
                 {QStringLiteral("ставка"), QStringLiteral("вторая")},
                 {QStringLiteral("ТекГрп"), QStringLiteral("чужая")},
                 {QString(), QStringLiteral("пустая")}};
    globals.Load(&defs);
    ASSERT_EQ(globals.Count(), 5);
    EXPECT_EQ(globals.Find(u"СТАВКА")->Description, QStringLiteral("первая"));
    EXPECT_FALSE(globals.Find(u"Ставка")->IsSystem);
    EXPECT_TRUE(globals.Find(u"ТекГрп")->Description.startsWith(QStringLiteral("Системная")));

    // The value 3 serves as a marker: it survives a load with the same change number and is 0
    // after a real reload.
    globals.Find(u"Ставка")->Assign(3);
    const int generation = globals.Generation();
    globals.Load(&defs);
    EXPECT_EQ(globals.Find(u"Ставка")->Value, 3);
    EXPECT_EQ(globals.Generation(), generation);

    defs.changeId = 2;
    globals.Load(&defs);
    EXPECT_EQ(globals.Find(u"Ставка")->Value, 0);
    EXPECT_GT(globals.Generation(), generation);
}

TEST(GlobalVariables, reset_notifies_changed_system_variables_and_clears_values)
{
    TGlbVarList globals;
    QStringList changed;
    for (int i = 0; i < globals.Count(); ++i)
        globals.Items(i).OnChange = [&](TGlbVariable& v) { changed << v.Name; };
    // Assign notifies once and the reset once more, hence the name twice. ТекКат gets only its
    // flag set, its value staying 0, so its reset clears the flag without a notification.
    globals.Find(u"НРДОтп")->Assign(21);
    globals.Find(u"ТекКат")->HasValue = true;
    globals.ResetValues();
    EXPECT_EQ(changed, QStringList({"НРДОтп", "НРДОтп"}));
    for (int i = 0; i < globals.Count(); ++i) {
        EXPECT_EQ(globals.Items(i).Value, 0);
        EXPECT_FALSE(globals.Items(i).HasValue);
    }
}

TEST(LocalVariables, hold_the_result_first_and_names_in_capitals)
{
    TLocVarList locals;
    locals.Add(QStringLiteral("Сумма"));
    EXPECT_EQ(locals.Items(0).Name, QStringLiteral("РЕЗ"));
    EXPECT_EQ(locals.Items(1).Name, QStringLiteral("СУММА"));
    EXPECT_EQ(locals.IndexOf(u"сумма"), 1);
    // Clear leaves РЕЗ in place, so the count falls to 1, not 0.
    locals.Clear();
    EXPECT_EQ(locals.Count(), 1);
}

} // namespace
