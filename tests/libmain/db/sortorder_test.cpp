/*
 * Exercises a sort order made from lines of caption, field name and optional extra parts, and its
 * saving in a settings file. SetFields builds the items, SetOrderText marks the named ones as used
 * and brings them to the front, and GetOrderBy joins those into the list for SQL. With settings
 * attached, a saved order is read only when GetOrderBy is called, so the order of calls matters in
 * those tests.
 */
#include "libmain/db/sortorder.h"
#include "platform/inifile.h"
#include "tests/support/casenames.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ostream>

namespace {

// The literals hold Cyrillic text as UTF-8, so they are converted explicitly.
QStringList Lines(std::initializer_list<const char*> lines)
{
    QStringList out;
    for (const char* l : lines)
        out << QString::fromUtf8(l);
    return out;
}

struct OrderCase {
    const char* text;
    const char* sep;
    const char* orderBy;
};

// The case as CTest lists it.
void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << CaseText(c.text) << " by " << CaseText(c.sep);
}

class SetOrderText : public ::testing::TestWithParam<OrderCase> {};

// Fields: Фамилия;Family, Номер;TabNum DESC, Дата;P.DateIn
TEST_P(SetOrderText, gives_the_order_by_list_from_the_names_and_flags_of_the_text)
{
    TSetOrder order(QStringLiteral("TFormEmp"), QStringLiteral("Order1"));
    // The third part, "lost", must not show up in the ORDER BY list.
    order.SetFields(Lines({"Фамилия;Family", "Номер;TabNum DESC", "Дата;P.DateIn;lost"}));
    order.SetOrderText(QString::fromUtf8(GetParam().text), QString::fromUtf8(GetParam().sep));
    EXPECT_EQ(order.GetOrderBy(), QString::fromUtf8(GetParam().orderBy));
}

// The flag in the text beats the field's default: "TabNum" gives no DESC although its line has
// one. Names match ignoring case but come out as the fields spell them, so "p.datein" gives
// "P.DateIn". A repeated name counts once. With three items "Nothing;Nowhere;None;Family" stops
// after None, and Family is never reached.
INSTANTIATE_TEST_SUITE_P(Cases, SetOrderText,
                         ::testing::Values(OrderCase{"TabNum;Family", ";", "TabNum,Family"},
                                           OrderCase{"TabNum DESC", ";", "TabNum DESC"},
                                           OrderCase{"tabnum desc,p.datein", ",", "TabNum DESC,P.DateIn"},
                                           OrderCase{"Nothing;Family", ";", "Family"}, OrderCase{"", ";", ""},
                                           // only as many tokens as there are items are read
                                           OrderCase{"Nothing;Nowhere;None;Family", ";", ""},
                                           OrderCase{"Family;Family;TabNum", ";", "Family,TabNum"}),
                         PrintedCaseName());

TEST(TSetOrder, reads_captions_names_and_default_descending_from_the_fields)
{
    TSetOrder order;
    // The blank line makes no item and trailing blanks are cut, so three lines leave two items.
    order.SetFields(Lines({"Фамилия;Family  ", "", "Номер;TabNum desc;x"}));
    ASSERT_EQ(order.Count(), 2);
    EXPECT_EQ(order.Fields(), Lines({"Фамилия;Family", "Номер;TabNum desc;x"}));
    EXPECT_EQ(order.GetItem(0)->Caption, QStringLiteral("Фамилия"));
    EXPECT_EQ(order.GetItem(1)->FieldName, QStringLiteral("TabNum"));
    EXPECT_TRUE(order.GetItem(1)->Desc);
    // A default DESC only sets the direction; the item stays unused, and with none used the ORDER
    // BY list is empty.
    EXPECT_FALSE(order.GetItem(1)->Used);
    EXPECT_EQ(order.GetOrderBy(), QString());
}

TEST(TSetOrder, keeps_unnamed_items_after_the_used_ones_with_their_flags)
{
    TSetOrder order;
    order.SetFields(Lines({"A;A", "B;B DESC", "C;C"}));
    // C moves to the front, while A and B keep their mutual order behind it and B keeps its DESC.
    order.SetOrderText(QStringLiteral("C"), QStringLiteral(";"));
    QStringList names;
    for (int i = 0; i < order.Count(); ++i)
        names << order.GetItem(i)->FieldName;
    EXPECT_EQ(names, Lines({"C", "A", "B"}));
    EXPECT_TRUE(order.GetItem(2)->Desc);
    // Marking B as used and moving it to index 0 gives the order B, C, A; A is unused and stays
    // out of the text.
    order.GetItem(2)->Used = true;
    order.GetItem(2)->SetIndex(0);
    EXPECT_EQ(order.GetOrderText(QStringLiteral(",")), QStringLiteral("B DESC,C"));
}

// itemsLeft is the number of items built before the bad line: they are kept when SetFields throws.
struct BadFields {
    std::initializer_list<const char*> lines;
    const char* message;
    int itemsLeft;
};

TEST(EOrderErr, names_the_zero_based_line_without_a_field_name)
{
    // Line numbers in the message start at 0, so a bad third line reports 2 and leaves 2 items. A
    // field name of blanks alone counts as missing.
    const BadFields cases[] = {
        {{"A;A", "Без поля"}, "Ош. в элементе 1. Формат:\"Caption;FieldName[;Other]\"", 1},
        {{"Пусто;"}, "Ош. в элементе 0. Формат:\"Caption;FieldName[;Other]\"", 0},
        {{"A;A", "B;B", "C;  "}, "Ош. в элементе 2. Формат:\"Caption;FieldName[;Other]\"", 2},
    };
    for (const BadFields& c : cases) {
        // Declared outside the try block so that its items can still be counted after the
        // exception.
        TSetOrder order;
        try {
            order.SetFields(Lines(c.lines));
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EOrderErr& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(order.Count(), c.itemsLeft);
    }
}

TEST(TSetOrder, waits_with_the_items_while_loading_from_its_form)
{
    TSetOrder order;
    // Until Loaded is called the lines are only kept, not turned into items, so the error in "bad"
    // surfaces there and not in SetFields.
    order.BeginLoading();
    order.SetFields(Lines({"A;A", "bad"}));
    EXPECT_EQ(order.Count(), 0);
    EXPECT_THROW(order.Loaded(), EOrderErr);
}

TEST(SplitDesc, removes_a_trailing_desc_only_after_a_name)
{
    struct Case {
        const char* in;
        const char* out;
        bool desc;
    };
    // DESC is cut only with a name and a blank before it: " DESC" and "NameDESC" stay whole.
    // Trailing blanks go in either case, as "Name " shows.
    const Case cases[] = {{"Name DESC", "Name", true}, {"Name desc  ", "Name", true},   {" DESC", " DESC", false},
                          {"X  DESC", "X", true},      {"NameDESC", "NameDESC", false}, {"Name ", "Name", false}};
    for (const Case& c : cases) {
        QString s = QString::fromUtf8(c.in);
        // Starts as the opposite of the expected value, so a SplitDesc that leaves the flag
        // untouched fails.
        bool desc = !c.desc;
        SplitDesc(s, desc);
        EXPECT_EQ(s, QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(desc, c.desc) << c.in;
    }
}

struct SortKeyCase {
    const char* owner;
    const char* name;
    const char* subType;
    const char* key;
};

TEST(TSetOrder, builds_its_settings_key_from_owner_name_and_subtype)
{
    // The key drops the leading T of the owner, puts NoOwner for an empty one, and adds the
    // subtype after an underscore only when there is one.
    const SortKeyCase cases[] = {{"TFormEmp", "SetOrder1", "", "FormEmp.SetOrder1"},
                                 {"TFormEmp", "SetOrder1", "Arc", "FormEmp.SetOrder1_Arc"},
                                 {"", "SetOrder1", "", "NoOwner.SetOrder1"}};
    for (const SortKeyCase& c : cases) {
        TSetOrder order(QString::fromUtf8(c.owner), QString::fromUtf8(c.name));
        order.SetSubType(QString::fromUtf8(c.subType));
        EXPECT_EQ(order.GetIniKey(), QString::fromUtf8(c.key));
        EXPECT_EQ(order.IsSubTypeStored(), *c.subType != 0);
    }
}

// Gives each test a settings file in a temporary folder. ini is declared after dir, so it is
// destroyed before the folder is removed.
class SortSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ini = std::make_unique<IniFile>(dir.filePath(QStringLiteral("user.usr")));
        // The accessor is static and captures this fixture, so TearDown must clear it, or later
        // orders would reach a destroyed object.
        TSetOrder::UserSettingsAccessor = [this] { return ini.get(); };
    }
    void TearDown() override { TSetOrder::UserSettingsAccessor = nullptr; }

    // Orders made here have the same owner and name, hence the same key, FormEmp.SetOrder1; a
    // second one stands for the program after a restart.
    std::unique_ptr<TSetOrder> MakeOrder()
    {
        auto order = std::make_unique<TSetOrder>(QStringLiteral("TFormEmp"), QStringLiteral("SetOrder1"));
        order->SetFields(Lines({"Фамилия;Family", "Номер;TabNum DESC", "Дата;DateIn"}));
        order->AutoSave = true;
        return order;
    }

    QTemporaryDir dir;
    std::unique_ptr<IniFile> ini;
};

TEST_F(SortSettings, an_order_survives_a_restart_in_the_per_user_file)
{
    const char* texts[] = {"TabNum DESC;Family", "DateIn", "Family;DateIn DESC;TabNum", ""};
    for (const char* text : texts) {
        auto first = MakeOrder();
        first->SetIniText(QString::fromUtf8(text));
        first->SaveToIni(*ini);
        // The default "?" tells an order saved as empty from one never saved.
        EXPECT_EQ(
            ini->ReadString(QStringLiteral("Sort tables"), QStringLiteral("FormEmp.SetOrder1"), QStringLiteral("?")),
            QString::fromUtf8(text));
        auto second = MakeOrder();
        // A new order does not read the file by itself; GetOrderBy triggers the reading, after
        // which the text is there.
        EXPECT_EQ(second->GetIniText(), QString());
        second->GetOrderBy();
        EXPECT_TRUE(second->IsOrderLoaded());
        EXPECT_EQ(second->GetIniText(), QString::fromUtf8(text));
    }
}

TEST_F(SortSettings, ignores_saved_names_the_order_does_not_have)
{
    // "Gone" matches no item and is dropped, while DateIn keeps its place and its DESC.
    ini->WriteString(QStringLiteral("Sort tables"), QStringLiteral("FormEmp.SetOrder1"),
                     QStringLiteral("Gone;DateIn DESC"));
    EXPECT_EQ(MakeOrder()->GetOrderBy(), QStringLiteral("DateIn DESC"));
}

TEST_F(SortSettings, a_new_subtype_saves_the_old_order_and_reads_its_own_at_the_next_order_by)
{
    ini->WriteString(QStringLiteral("Sort tables"), QStringLiteral("FormEmp.SetOrder1_B"), QStringLiteral("DateIn"));
    auto order = MakeOrder();
    order->SetSubType(QStringLiteral("A"));
    // Not yet in the file: it is written under the key ending in _A only when the subtype really
    // changes, to B.
    order->SetIniText(QStringLiteral("TabNum"));
    order->SetSubType(QStringLiteral("a")); // same ignoring case: nothing happens
    EXPECT_FALSE(ini->ValueExists(QStringLiteral("Sort tables"), QStringLiteral("FormEmp.SetOrder1_A")));
    order->SetSubType(QStringLiteral("B"));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Sort tables"), QStringLiteral("FormEmp.SetOrder1_A"), QString()),
              QStringLiteral("TabNum"));
    // Switching to B only marks the order as not loaded; the next GetOrderBy reads "DateIn" from
    // the key ending in _B.
    EXPECT_FALSE(order->IsOrderLoaded());
    EXPECT_EQ(order->GetOrderBy(), QStringLiteral("DateIn"));
}

} // namespace
