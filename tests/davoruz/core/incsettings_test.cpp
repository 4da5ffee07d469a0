/*
 * Checks the enterprise parameters, kept in ZpIniFile as one row per name with the branch in
 * IntVal, and the import period column stored in the same table. TIncSqlTStrings loads a fixed set
 * of names for a branch, is changed in memory, and writes back on Save. LoadIncSettings fills the
 * shared settings, which IncEnterprisePars and ImportPeriodColumn then give out. The tests read
 * the table directly after a save, so they see what was written and not what the list remembers.
 */
#include "davoruz/core/incsettings.h"
#include "payroll/core/zpcurrent.h"
#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

namespace {

class IncSettingsTest : public IncDatabaseTest {
protected:
    void TearDown() override
    {
        // The current place and the import column outlive a test, so both go back to their initial
        // state.
        ZpCurrent() = TZpCurrentState();
        SetImportPeriodColumn(QString());
        IncDatabaseTest::TearDown();
    }
    QString Stored(int branch, const QString& name)
    {
        return Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='Параметры предприятия'"
                                     " AND IntVal=%1 AND Name='%2'")
                          .arg(branch)
                          .arg(name));
    }
    // Counts rows, which tells a deleted parameter from one stored with an empty value.
    int StoredCount(int branch, const QString& name)
    {
        return Int(QStringLiteral("SELECT COUNT(*) FROM ZpIniFile WHERE Section='Параметры предприятия'"
                                  " AND IntVal=%1 AND Name='%2'")
                       .arg(branch)
                       .arg(name));
    }
};

// Missing rows are no failure: the load succeeds and gives each name an empty value, in the order
// of Names().
TEST_F(IncSettingsTest, a_branch_without_rows_loads_the_49_names_empty)
{
    TIncSqlTStrings list;
    ASSERT_TRUE(list.LoadForBranch(3));
    ASSERT_EQ(list.GetCount(), 49);
    for (int i = 0; i < 49; ++i) {
        EXPECT_EQ(list.GetName(i), TIncSqlTStrings::Names()[i]);
        EXPECT_EQ(list.GetValue(list.GetName(i)), QString());
    }
}

TEST_F(IncSettingsTest, obsolete_names_are_not_shown_and_go_with_the_next_save)
{
    // Two names outside the fixed set and one inside it, to show that saving removes the first two
    // and keeps the third.
    Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
                        " ('Параметры предприятия', 'Районный коэффициент', '1.15', 3),"
                        " ('Параметры предприятия', 'Применяется ли регрессивная шкала для ЕСН', 'Да', 3),"
                        " ('Параметры предприятия', 'Инн', '7701234567', 3)"));
    TIncSqlTStrings list;
    ASSERT_TRUE(list.LoadForBranch(3));
    EXPECT_EQ(list.GetCount(), 49);
    EXPECT_EQ(list.GetValue(QStringLiteral("Районный коэффициент")), QString());
    EXPECT_EQ(list.GetValue(QStringLiteral("Инн")), QStringLiteral("7701234567"));
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(StoredCount(3, QStringLiteral("Районный коэффициент")), 0);
    EXPECT_EQ(StoredCount(3, QStringLiteral("Применяется ли регрессивная шкала для ЕСН")), 0);
    EXPECT_EQ(Stored(3, QStringLiteral("Инн")), QStringLiteral("7701234567"));
}

TEST_F(IncSettingsTest, a_long_value_is_saved_as_its_first_255_characters_and_quotes_stay_text)
{
    TIncSqlTStrings list;
    ASSERT_TRUE(list.LoadForBranch(3));
    // Holds both kinds of quote, a backslash, a semicolon, a comment mark and a trailing space,
    // each of which has to come back unchanged.
    const QString tricky = QStringLiteral("ООО \"Ромашка\" ' \\ ; -- ");
    // 23 characters of the text above and 277 of the letter make 300, of which 255 are to be
    // stored. The letter takes two bytes in UTF-8, so a limit counted in bytes would cut too
    // early.
    const QString value = (tricky + QString(300, u'я')).left(300);
    list.SetValue(QStringLiteral("Название полное"), value);
    list.SetValue(QStringLiteral("Название краткое"), tricky);
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(Stored(3, QStringLiteral("Название полное")), value.left(255));
    EXPECT_EQ(Stored(3, QStringLiteral("Название краткое")), tricky);
}

TEST_F(IncSettingsTest, the_parameters_are_saved_under_the_branch_they_were_loaded_for)
{
    // The branch comes from the place's Reg: place 901 belongs to branch 3 and place 902 to branch
    // 4.
    Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES"
                        " (901, '1', 'Первое', 3, '2026-05-01'), (902, '2', 'Второе', 4, '2026-05-01');"
                        "INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
                        " ('Параметры предприятия', 'Инн', '333', 3), ('Параметры предприятия', 'Инн', '444', 4)"));
    ASSERT_TRUE(SetCurrentPlace(901));
    ASSERT_TRUE(LoadIncSettings());
    TIncSqlTStrings* list = IncEnterprisePars();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetValue(QStringLiteral("Инн")), QStringLiteral("333"));
    // The user moves to a place of another branch, then saves the list read before.
    ASSERT_TRUE(SetCurrentPlace(902));
    list->SetValue(QStringLiteral("Город"), QStringLiteral("Тверь"));
    ASSERT_TRUE(list->Save());
    // Saving by the current place would have put 333 and the town into branch 4.
    EXPECT_EQ(Stored(4, QStringLiteral("Инн")), QStringLiteral("444"));
    EXPECT_EQ(StoredCount(4, QStringLiteral("Город")), 0);
    EXPECT_EQ(Stored(3, QStringLiteral("Город")), QStringLiteral("Тверь"));
    // Asked for the current branch, the list is read for it.
    EXPECT_EQ(CurrentEnterprisePars()->GetValue(QStringLiteral("Инн")), QStringLiteral("444"));
}

TEST_F(IncSettingsTest, the_import_period_column_is_one_of_the_two_known_columns)
{
    // Case and a trailing space are ignored, and the column comes back in its own spelling.
    // Anything else, an empty value included, gives CalcMY, so stored text is not passed on as it
    // stands.
    const struct {
        const char* stored;
        const char* column;
    } cases[] = {{"RepMY", "RepMY"},
                 {"repmy ", "RepMY"},
                 {"CalcMY", "CalcMY"},
                 {"", "CalcMY"},
                 {"CalcMY; DROP TABLE IncLst", "CalcMY"}};
    for (const auto& c : cases) {
        // The old row is deleted first so that each case finds one value, and quotes are doubled
        // to keep the value a single SQL literal.
        Exec(QStringLiteral("DELETE FROM ZpIniFile WHERE Section='IncMainPars';"
                            "INSERT INTO ZpIniFile (Section, Name, Value) VALUES"
                            " ('IncMainPars', 'Период для импорта из Вагебука', '%1')")
                 .arg(QString::fromUtf8(c.stored).replace(u'\'', QStringLiteral("''"))));
        ASSERT_TRUE(LoadIncSettings());
        EXPECT_EQ(ImportPeriodColumn(), QString::fromLatin1(c.column)) << c.stored;
        // Drops the loaded settings so that the next case starts from a fresh load.
        FreeIncSettings();
    }
}

} // namespace
