/*
 * Checks how TNuParamList moves its catalogue between memory and the table ZpNuPars, and which
 * entries it accepts. Refresh fills a list from the table, or with the defaults when the table is
 * empty; AddValue and RemoveValue change the copy in memory, and Save writes it back unless
 * another user has saved since that copy was read. The tests of entries and task formats start
 * from FillDefaults instead of Refresh. Whole catalogues are compared as text through Catalogue,
 * against kDefaults where the defaults are due.
 */
#include "payroll/core/nuparamlist.h"

#include "tests/payroll/paydatabase.h"

namespace {

// One string per entry in list order, so a comparison checks the order too.
QStringList Catalogue(const TNuParamList& list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
        const TNuFmtRec& e = list.Items(i);
        // The three texts go in through one arg call, so a percent sign with a digit inside a
        // title is not taken for a place marker.
        out << QStringLiteral("%1.%2 %3/%4/%5").arg(e.ParNum).arg(e.ParIndex).arg(e.Title, e.Suff, e.NameInFrml);
    }
    return out;
}

// "0.1 %/%/ПП" is index 1 of parameter 0 with title %, suffix % and name ПП; an entry without a
// name ends in the slash.
const QStringList kDefaults = {
    "0.0 -/-/",      "0.1 %/%/ПП",    "0.2 коэф/кф/ПК", "0.3 нрд/дн/", "0.4 нрч/чс/",
    "1.0 -/-/",      "1.1 дни/дн/ПД", "1.2 часы/чс/ПЧ", "2.0 -/-/",    "2.1 сумма/р./ПС",
    "2.2 оклад/р./", "2.3 тариф/р./", "2.4 ч.мес/чм/",
};

using NuParamListTest = PayrollDatabaseTest;

TEST_F(NuParamListTest, an_empty_table_gives_the_thirteen_defaults_and_a_save_gives_them_back)
{
    TNuParamList list;
    ASSERT_TRUE(list.Refresh());
    EXPECT_EQ(Catalogue(list), kDefaults);
    EXPECT_TRUE(list.Reloaded);
    ASSERT_TRUE(list.Save());
    // An empty table would also give the second list the defaults, so the count proves that rows
    // were written.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpNuPars")), QStringLiteral("13"));
    TNuParamList other;
    ASSERT_TRUE(other.Refresh());
    EXPECT_EQ(Catalogue(other), kDefaults);
}

TEST_F(NuParamListTest, a_refresh_reads_again_only_after_a_change)
{
    TNuParamList list;
    ASSERT_TRUE(list.Refresh());
    // Cleared by hand, so that a flag still false after the next Refresh shows that nothing was
    // read.
    list.Reloaded = false;
    ASSERT_TRUE(list.Refresh());
    EXPECT_FALSE(list.Reloaded);
    // Written past the list, so Refresh has to notice the change from the database.
    Exec(QStringLiteral("INSERT INTO ZpNuPars(ParNum,ParIndex,Title,Suff,NameInFrml) VALUES"
                        " (0,0,'-','-',''),(1,0,'-','-',''),(2,0,'-','-',''),(2,5,'аванс','ав','ПА')"));
    ASSERT_TRUE(list.Refresh());
    EXPECT_TRUE(list.Reloaded);
    EXPECT_EQ(Catalogue(list), (QStringList{"0.0 -/-/", "1.0 -/-/", "2.0 -/-/", "2.5 аванс/ав/ПА"}));
    int slot = -1;
    EXPECT_TRUE(list.FindName(QStringLiteral("па"), slot));
    // The slot is the parameter's number: 2.5 stands at position 3 of the list. The lower-case
    // "па" finds "ПА".
    EXPECT_EQ(slot, 2);
    // ПП belonged to default 0.1; rows in the table replace the defaults entirely.
    EXPECT_FALSE(list.FindName(QStringLiteral("ПП"), slot));
}

TEST_F(NuParamListTest, a_catalogue_cut_to_three_entries_is_saved_as_the_defaults_in_table_and_memory)
{
    Exec(QStringLiteral("INSERT INTO ZpNuPars(ParNum,ParIndex,Title,Suff,NameInFrml) VALUES"
                        " (0,0,'-','-',''),(1,0,'-','-',''),(2,0,'-','-',''),(2,5,'аванс','ав','ПА')"));
    TNuParamList list;
    ASSERT_TRUE(list.Refresh());
    ASSERT_TRUE(list.RemoveValue(2, 5));
    ASSERT_EQ(list.Count(), 3);
    // Only the index 0 entries are left, and Save puts the thirteen defaults in place of them.
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(Catalogue(list), kDefaults);
    TNuParamList reread;
    ASSERT_TRUE(reread.Refresh());
    EXPECT_EQ(Catalogue(reread), Catalogue(list));
}

TEST_F(NuParamListTest, values_take_the_lowest_free_index_and_a_sixteenth_is_refused)
{
    TNuParamList list;
    list.FillDefaults();
    const TNuFmtRec* added = list.AddValue(1, QStringLiteral("смены"), QStringLiteral("см"), QString(), QString());
    ASSERT_NE(added, nullptr);
    // The defaults of parameter 1 take indexes 0 to 2.
    EXPECT_EQ(added->ParIndex, 3);
    for (int i = 4; i <= TNuParamList::kMaxIndex; ++i)
        ASSERT_NE(list.AddValue(1, QString::number(i), QString(), QString(), QString()), nullptr) << i;
    const int count = list.Count();
    EXPECT_EQ(list.AddValue(1, QStringLiteral("лишний"), QString(), QString(), QString()), nullptr);
    EXPECT_EQ(list.Count(), count);
}

TEST_F(NuParamListTest, an_entry_is_checked_for_taken_titles_and_names)
{
    TNuParamList list;
    list.FillDefaults();
    // Reason 1 is a title taken within the same parameter, whatever its case: "КОЭФ" meets 0.2,
    // while parameter 1 may use it. Reason 2 is a name taken elsewhere: ПО is a system name, and
    // "пд" is the name of 1.1.
    struct Case {
        int parNum, parIndex;
        const char* title;
        const char* name;
        bool ok;
        int reason;
    } cases[] = {
        {0, 5, "КОЭФ", "", false, 1},
        {1, 3, "коэф", "", true, 0},
        {0, 5, "новый", "ПО", false, 2},
        {0, 5, "новый", "пд", false, 2},
        // Two entries of one parameter may read the same task value.
        {0, 5, "новый", "ПП", true, 0},
        // An entry does not clash with itself.
        {0, 2, "коэф", "ПК", true, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1, so an accepted entry must set the reason to 0 itself.
        int reason = -1;
        EXPECT_EQ(list.CheckValue(c.parNum, c.parIndex, QString::fromUtf8(c.title), QString::fromUtf8(c.name), reason),
                  c.ok)
            << c.title << " " << c.name;
        EXPECT_EQ(reason, c.reason) << c.title << " " << c.name;
    }
}

TEST_F(NuParamListTest, task_formats_decode_and_title_only_with_every_entry_present)
{
    TNuParamList list;
    list.FillDefaults();
    int p1 = -1, p2 = -1, p3 = -1;
    // Each hexadecimal digit is an index, the lowest for parameter 0: 0x213 gives 0.3, 1.1 and
    // 2.2. In 0x253 the middle digit asks for 1.5, which the defaults lack.
    ASSERT_TRUE(list.DecodeZdFmt(0x213, p1, p2, p3));
    EXPECT_EQ(std::make_tuple(p1, p2, p3), std::make_tuple(3, 1, 2));
    EXPECT_FALSE(list.DecodeZdFmt(0x253, p1, p2, p3)); // no entry 5 of parameter 2

    QString t1 = "x", t2 = "x", t3 = "x";
    list.GetNuParamTitles(0x213, false, true, t1, t2, t3);
    EXPECT_EQ(QStringList({t1, t2, t3}), QStringList({"нрд", "дни", "оклад"}));
    list.GetNuParamTitles(0x213, false, false, t1, t2, t3);
    EXPECT_EQ(QStringList({t1, t2, t3}), QStringList({"дн", "дн", "р."}));
    // With the first flag set the titles are those of 0.1, 1.0 and 2.1, not of the digits 3, 1 and
    // 2.
    list.GetNuParamTitles(0x213, true, true, t1, t2, t3);
    EXPECT_EQ(QStringList({t1, t2, t3}), QStringList({"%", "-", "сумма"}));
    // Reset, so that untouched outputs show: one missing entry leaves all three as they were.
    t1 = t2 = t3 = "x";
    list.GetNuParamTitles(0x253, false, true, t1, t2, t3);
    EXPECT_EQ(QStringList({t1, t2, t3}), QStringList({"x", "x", "x"}));
}

TEST(NuSystemNames, are_the_eight_fixed_slots)
{
    QStringList names;
    for (const TNuSystemName& n : NuSystemNames())
        names << QString::fromUtf16(n.Name) + u'=' + QString::number(n.Slot);
    EXPECT_EQ(names, (QStringList{"ПБ=3", "ПО=1", "ПУ=2", "ПТ=5", "ПЦ=4", "ПВ=6", "ПР=7", "ПФ=8"}));
}

} // namespace

namespace {

// Two users edit the catalogue at once: the one who read it before the
// other's save is refused and the first save stays.
TEST_F(NuParamListTest, two_users_saving_the_catalogue_never_undo_each_other_unseen)
{
    // Declared before the list built on it, so it is destroyed after that list.
    TLwDatabase second;
    second.SetDatabaseName(QStringLiteral("SecondUser"));
    second.UsrExist = false;
    second.ErrOnNoUsr = false;
    second.SetConnectParams(db_.Params());
    second.Open();

    TNuParamList first;
    ASSERT_TRUE(first.Refresh());
    std::unique_ptr<TNuParamList> other;
    {
        // A list keeps the database that is current when it is built, so the switch is needed only
        // around the constructor.
        TLwDatabase* before = SetCurDatabase(&second);
        other = std::make_unique<TNuParamList>();
        SetCurDatabase(before);
    }
    // Both lists must be read before either saves, or there would be no conflict.
    ASSERT_TRUE(other->Refresh());

    ASSERT_NE(first.AddValue(2, QStringLiteral("аванс"), QStringLiteral("ав"), QString(), QStringLiteral("ПА")),
              nullptr);
    ASSERT_TRUE(first.Save());
    ASSERT_NE(other->AddValue(1, QStringLiteral("смены"), QStringLiteral("см"), QString(), QString()), nullptr);
    // Refused although 1.3 and 2.5 do not clash: the catalogue is guarded as a whole.
    EXPECT_FALSE(other->Save());
    EXPECT_EQ(
        dialogs_.MessageTexts(),
        QStringList{QStringLiteral("Параметры заданий уже изменены другим пользователем; изменения не сохранены.")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Title, ',' ORDER BY ParNum, ParIndex) FROM ZpNuPars"
                                    " WHERE ParIndex > 4")),
              QStringLiteral("аванс"));

    // Read again, the other user sees the first one's entry and saves on top of it.
    ASSERT_TRUE(other->Refresh());
    ASSERT_NE(other->Find(2, 5), nullptr);
    // Refresh dropped the refused entry, so it is added again; 13 defaults, 2.5 and 1.3 make the
    // 15 rows.
    ASSERT_NE(other->AddValue(1, QStringLiteral("смены"), QStringLiteral("см"), QString(), QString()), nullptr);
    EXPECT_TRUE(other->Save());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpNuPars")), QStringLiteral("15"));
    // Its own save does not count as another user's.
    EXPECT_TRUE(other->Save());
}

} // namespace
