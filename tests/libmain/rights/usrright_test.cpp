/*
 * Checks the kinds of access right as objects in memory and their translation into sets of action
 * codes. A test builds a TUsrRights tree on the stack, adds rights with a value list and a value
 * text, then changes them through the text, number, flag or element setters and reads the result
 * back in other forms. RightToActions turns a right into codes, and AddNamedActions adds codes for
 * named elements. The last tests cover the handler list and the activation of a tree, which is
 * refused before any database is reached.
 */
#include "libmain/rights/usrright.h"
#include "libmain/rights/usrrights.h"
#include "tests/support/casenames.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace {

// The order matters: a choice right's ItemIndex is the position in this list, so "Изменение" is 3
// and "Полный" is 5.
const QString kLevels = QStringLiteral("Нет;Просмотр;Добавление;Изменение;Удаление;Полный");
// Positions run from 0 for "Просмотр" to 6 for "Печать"; the tests compare them as numbers.
const QString kOps = QStringLiteral("Просмотр;Добавление;Изменение;Удаление;Импорт;Экспорт;Печать");

TActionSet Actions(std::initializer_list<int> codes)
{
    TActionSet s;
    for (int c : codes)
        s.set(size_t(c));
    return s;
}

// Lists the codes in ascending order, so expectations are written sorted, and a failed comparison
// prints numbers instead of a bit pattern.
QList<int> Codes(const TActionSet& s)
{
    QList<int> codes;
    for (size_t i = 0; i < s.size(); ++i)
        if (s.test(i))
            codes.append(int(i));
    return codes;
}

// The list is set before the value, because choice and set rights look the value up in it and do
// not take what they cannot find. The right belongs to the list; callers never delete it.
template <class R>
R* Make(TUsrRightsList& list, const QString& varLst, const QString& value)
{
    R* r = list.AddRight<R>();
    r->SetVarLstText(varLst);
    r->SetAsString(value);
    return r;
}

} // namespace

// A level's position in kLevels and the action codes expected for it, in ascending order as Codes
// returns them.
struct LevelCase {
    int itemIndex;
    QList<int> actions;
};

// The case as CTest lists it.
void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << "level " << c.itemIndex;
}

class RightToActionsOfLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(RightToActionsOfLevel, gives_the_operations_of_the_access_level)
{
    TUsrRights root;
    auto* r = root.AddRight<TRGroupRight>();
    r->SetVarLstText(kLevels);
    r->SetOrdValue(GetParam().itemIndex);
    // If the level were not taken, the codes below would be compared for the wrong one, so the
    // test stops here.
    ASSERT_EQ(r->ItemIndex, GetParam().itemIndex);
    EXPECT_EQ(Codes(RightToActions(r)), GetParam().actions);
}

// The codes grow with the level: 1 gives only 4, level 2 adds 1 and 8, level 3 adds 2 and level 4
// adds 3. Level 5 gives the same codes as level 4, and level 0 gives none.
INSTANTIATE_TEST_SUITE_P(UsrRights, RightToActionsOfLevel,
                         ::testing::Values(LevelCase{0, {}}, LevelCase{1, {4}}, LevelCase{2, {1, 4, 8}},
                                           LevelCase{3, {1, 2, 4, 8}}, LevelCase{4, {1, 2, 3, 4, 8}},
                                           LevelCase{5, {1, 2, 3, 4, 8}}),
                         PrintedCaseName());

TEST(UsrRights, right_to_actions_reads_flags_texts_and_missing_rights)
{
    TUsrRights root;
    auto* yes = Make<TBooleanRight>(root, {}, QStringLiteral("Да"));
    auto* no = Make<TBooleanRight>(root, {}, QStringLiteral("Нет"));
    auto* text = Make<TStringRight>(root, {}, QStringLiteral("4"));
    // A set flag grants just code 4, the same as the level "Просмотр".
    EXPECT_EQ(Codes(RightToActions(yes)), QList<int>{4});
    EXPECT_EQ(Codes(RightToActions(no)), QList<int>{});
    // A text right's ordinal value is 0 whatever its text says.
    EXPECT_EQ(Codes(RightToActions(text)), QList<int>{});
    // Null is accepted and grants nothing, so the result of a failed search can be passed straight
    // on.
    EXPECT_EQ(Codes(RightToActions(nullptr)), QList<int>{});

    // The form with an output set replaces its content: 9 and 13 must be gone afterwards.
    // AddNamedActions behaves differently and keeps what the set holds.
    TActionSet stale = Actions({9, 13});
    RightToActions(yes, stale);
    EXPECT_EQ(Codes(stale), QList<int>{4}) << "the set starts empty";
}

TEST(UsrRights, right_to_actions_of_a_set_takes_its_named_elements)
{
    TUsrRights root;
    auto* all = Make<TSetOfRight>(root, kOps, kOps);
    // Seven names give eight codes, so names and codes do not pair off one to one.
    EXPECT_EQ(Codes(RightToActions(all)), (QList<int>{1, 2, 3, 4, 6, 8, 14, 15}));
    auto* some = Make<TSetOfRight>(root, kOps, QStringLiteral("печать;Просмотр;Чужое"));
    // The names keep their order and spelling from the input, and the one outside the list is
    // dropped.
    EXPECT_EQ(some->ValueText(), QStringLiteral("печать;Просмотр"));
    // Positions in kOps in the order of the text: "печать" is 6 and "Просмотр" is 0.
    EXPECT_EQ(some->Items().GetCommaText(), QStringLiteral("6,0"));
    EXPECT_EQ(Codes(RightToActions(some)), (QList<int>{4, 6}));
}

TEST(UsrRights, a_set_right_with_no_element_grants_nothing)
{
    TUsrRights root;
    // "-" is how an empty set is stored so that it is not taken for unset.
    for (const QString& stored : {QString(), QStringLiteral("-"), QStringLiteral(";;")}) {
        auto* none = Make<TSetOfRight>(root, kOps, stored);
        // -1 marks the set without elements, because 0 is what a set holding "Просмотр" returns
        // below. Code that tests the ordinal value for zero would mix up the two.
        EXPECT_EQ(none->GetOrdValue(), -1);
        EXPECT_FALSE(none->GetAsBoolean()) << stored.toStdString();
        EXPECT_EQ(RightToActions(none).count(), 0u);
    }
    auto* first = Make<TSetOfRight>(root, kOps, QStringLiteral("Просмотр"));
    EXPECT_EQ(first->GetOrdValue(), 0);
    EXPECT_TRUE(first->GetAsBoolean()) << "holding its first element is still holding one";
}

TEST(UsrRights, add_named_actions_adds_only_for_set_rights_and_keeps_the_set)
{
    TUsrRights root;
    auto* set = Make<TSetOfRight>(root, QStringLiteral("Отчёт;Архив"), QStringLiteral("Архив"));
    auto* level = Make<TRGroupRight>(root, kLevels, QStringLiteral("Полный"));
    TActionSet s = Actions({2});
    // Names and codes pair up by position and case is ignored. The right holds only "Архив", so 21
    // is added, 20 is not, and the 2 from before stays.
    AddNamedActions(set, s, {QStringLiteral("отчёт"), QStringLiteral("архив")}, {20, 21});
    EXPECT_EQ(Codes(s), (QList<int>{2, 21}));
    // The value text matches, but a choice right is not a set, so nothing is added.
    AddNamedActions(level, s, {QStringLiteral("Полный")}, {30});
    AddNamedActions(nullptr, s, {QStringLiteral("Архив")}, {31});
    EXPECT_EQ(Codes(s), (QList<int>{2, 21}));
}

TEST(UsrRights, boolean_right_keeps_its_yes_no_list_and_reads_yes_words_in_any_case)
{
    TUsrRights root;
    for (const char* yes : {"Да", "дА", "TRUE", "1"}) {
        auto* r = Make<TBooleanRight>(root, QStringLiteral("a;b;c"), QString::fromUtf8(yes));
        // The list passed in is ignored; a flag always offers "Нет" and "Да" in this order.
        EXPECT_EQ(r->VarLst(), (QStringList{QStringLiteral("Нет"), QStringLiteral("Да")}));
        EXPECT_TRUE(r->Flag) << yes;
    }
    // Whatever is not one of the yes words reads as no, the English "yes" and the number 2
    // included.
    for (const char* no : {"Нет", "yes", "", "2"})
        EXPECT_FALSE(Make<TBooleanRight>(root, {}, QString::fromUtf8(no))->Flag) << no;

    auto* r = Make<TBooleanRight>(root, {}, QStringLiteral("true"));
    r->SetVarLst({QStringLiteral("x")});
    EXPECT_EQ(r->VarLst().size(), 2);
    // The text is rebuilt from the flag, so "true" comes back as "Да".
    EXPECT_EQ(r->GetAsString(), QStringLiteral("Да"));
    EXPECT_EQ(r->GetQuotedValue(), QStringLiteral("\"Да\""));
    EXPECT_EQ(r->GetAsVariant(), QVariant(true));
    EXPECT_TRUE(r->IsValue(QStringLiteral("TRUE")));
    EXPECT_FALSE(r->IsValue(QStringLiteral("нет")));
    // A text that is no yes word does not match a set flag.
    EXPECT_FALSE(r->IsValue(QStringLiteral("может быть")));
    // The element name plays no part for a flag; only the boolean is taken.
    r->SetElement(QStringLiteral("что угодно"), false);
    EXPECT_EQ(r->GetAsInteger(), 0);
}

TEST(UsrRights, choice_right_takes_only_values_of_its_list)
{
    TUsrRights root;
    auto* r = Make<TRGroupRight>(root, kLevels, QStringLiteral("изменение"));
    EXPECT_EQ(r->ItemIndex, 3);
    // The value text keeps the case it was given, although the list spells the item with a
    // capital.
    EXPECT_EQ(r->ValueText(), QStringLiteral("изменение"));
    EXPECT_TRUE(r->IsValue(QStringLiteral("ИЗМЕНЕНИЕ")));
    EXPECT_EQ(r->GetAsVariant(), QVariant(3));

    // On a right that already has a value, a foreign text changes nothing.
    r->SetAsString(QStringLiteral("Чужое"));
    EXPECT_EQ(r->ItemIndex, 3);

    // Not in the list: no value text, the first item's level.
    auto* bad = Make<TRGroupRight>(root, kLevels, QStringLiteral("Чужое"));
    EXPECT_EQ(bad->ValueText(), QString());
    EXPECT_EQ(bad->ItemIndex, 0);

    // A new list keeps the value text and finds it again.
    r->SetVarLstText(QStringLiteral("Изменение;Нет"));
    // "Изменение" was item 3 and is item 0 of the new list. The index follows the text, not the
    // other way round.
    EXPECT_EQ(r->ItemIndex, 0);
    r->SetVarLstText(QStringLiteral("А;Б"));
    // The text is missing from this list, so the index falls to 0, but the text itself is kept.
    EXPECT_EQ(r->ItemIndex, 0);
    EXPECT_EQ(r->ValueText(), QStringLiteral("изменение"));

    r->SetVarLstText(kLevels);
    r->SetAsInteger(4);
    EXPECT_EQ(r->GetAsString(), QStringLiteral("Удаление"));
    // An index past the end is ignored and the level stays at 4.
    r->SetOrdValue(99);
    EXPECT_EQ(r->ItemIndex, 4);
    r->SetAsBoolean(false);
    EXPECT_EQ(r->ItemIndex, 0);
}

TEST(UsrRights, set_right_includes_and_excludes_elements_and_rewrites_its_text)
{
    TUsrRights root;
    // " Просмотр" with its leading blank matches no item, so only the two "Печать" at position 6
    // remain.
    auto* r = Make<TSetOfRight>(root, kOps, QStringLiteral("Печать; Просмотр;Печать"));
    // Blanks are not trimmed and a repeated name counts again.
    EXPECT_EQ(r->Items().GetCommaText(), QStringLiteral("6,6"));
    EXPECT_EQ(r->GetOrdValue(), 2);

    r->SetAsString(QStringLiteral("Экспорт"));
    // A new element goes to the end of the text in the spelling of the list, so "просмотр" is
    // stored as "Просмотр". The next call names an element already held and adds no second copy.
    r->SetElement(QStringLiteral("просмотр"), true);
    r->SetElement(QStringLiteral("Экспорт"), true);
    EXPECT_EQ(r->ValueText(), QStringLiteral("Экспорт;Просмотр"));
    r->SetElement(QStringLiteral("ЭКСПОРТ"), false);
    EXPECT_EQ(r->ValueText(), QStringLiteral("Просмотр"));
    EXPECT_TRUE(r->IsValue(QStringLiteral("Просмотр")));
    EXPECT_FALSE(r->IsValue(QStringLiteral("Экспорт")));
    // A name outside the list cannot be added, so the count stays at 1.
    r->SetElement(QStringLiteral("Чужое"), true);
    EXPECT_EQ(r->Items().Count(), 1);

    // A changed list re-reads the value text against it.
    r->SetAsString(QStringLiteral("Просмотр;Печать"));
    // "Просмотр" is not in the new list and drops out; "Печать" moves from position 6 to 0.
    r->SetVarLstText(QStringLiteral("Печать;Архив"));
    EXPECT_EQ(r->ValueText(), QStringLiteral("Печать"));
    EXPECT_EQ(r->Items().GetCommaText(), QStringLiteral("0"));
}

TEST(UsrRights, text_right_reads_numbers_and_edits_its_text)
{
    TUsrRights root;
    auto* r = Make<TStringRight>(root, {}, QStringLiteral("42"));
    EXPECT_EQ(r->GetAsInteger(), 42);
    EXPECT_TRUE(r->GetAsBoolean());
    // This stays 0 although the text reads as 42, so code that goes by the ordinal value sees
    // nothing.
    EXPECT_EQ(r->GetOrdValue(), 0);
    r->SetAsFloat(2.5);
    EXPECT_EQ(r->ValueText(), QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(r->GetAsFloat(), 2.5);
    // "2.5" is not a whole number; it reads as 0 and is not cut to 2.
    EXPECT_EQ(r->GetAsInteger(), 0);
    r->SetAsBoolean(true);
    EXPECT_EQ(r->ValueText(), QStringLiteral("Да"));

    r->SetAsString(QStringLiteral("АбвГде"));
    // In a text right an element is a piece of the text, found in any case: taking "бвг" out of
    // "АбвГде" leaves "Аде". A new piece is appended without a separator.
    r->SetElement(QStringLiteral("бвг"), false);
    EXPECT_EQ(r->ValueText(), QStringLiteral("Аде"));
    r->SetElement(QStringLiteral("ДЕ"), true); // already there, case ignored
    EXPECT_EQ(r->ValueText(), QStringLiteral("Аде"));
    r->SetElement(QStringLiteral("Ж"), true);
    EXPECT_EQ(r->ValueText(), QStringLiteral("АдеЖ"));

    auto* list = Make<TListRight>(root, QStringLiteral("x;y"), QStringLiteral("z"));
    EXPECT_EQ(list->Kind(), 5);
    // Unlike a choice right, this kind keeps a value that its list does not contain.
    EXPECT_EQ(list->ValueText(), QStringLiteral("z"));
}

TEST(UsrRights, value_list_keeps_empty_items_and_an_empty_one_takes_the_parents_of_its_kind)
{
    TUsrRights root;
    auto* parent = Make<TSetOfRight>(root, QStringLiteral("А;;Б;"), {});
    parent->Name = QStringLiteral("Группа");
    // The empty item between two separators counts, the one after the last separator does not.
    EXPECT_EQ(parent->VarLst(), (QStringList{QStringLiteral("А"), QString(), QStringLiteral("Б")}));
    // The right has no list of its own, so it uses that of the parent right, which is of the same
    // kind. That is why "Б" is found as a value.
    auto* same = Make<TSetOfRight>(parent->Rights(), {}, QStringLiteral("Б"));
    EXPECT_EQ(same->VarLst(), parent->VarLst());
    EXPECT_EQ(same->ValueText(), QStringLiteral("Б"));
    // The parent is a set right and this one a choice, so no list is taken over and it stays
    // empty.
    auto* other = Make<TRGroupRight>(parent->Rights(), {}, {});
    EXPECT_TRUE(other->VarLst().isEmpty());
    EXPECT_EQ(other->GetParentPath(), QStringLiteral("Группа"));
    EXPECT_EQ(RightsRoot(other->Collection()), &root);
}

TEST(UsrRights, plain_right_reads_its_text)
{
    TUsrRights root;
    auto* r = Make<TUsrRight>(root, {}, QStringLiteral("Отдел кадров"));
    EXPECT_EQ(r->Kind(), 0);
    // A plain right looks for the text inside its value, and here case does count.
    EXPECT_TRUE(r->IsValue(QStringLiteral("кадров")));
    EXPECT_FALSE(r->IsValue(QStringLiteral("КАДРОВ")));
    EXPECT_EQ(r->GetOrdValue(), 0);
    EXPECT_FALSE(r->GetAsBoolean());
    EXPECT_EQ(r->GetAsVariant(), QVariant(QStringLiteral("Отдел кадров")));
    // An unknown kind gives null and leaves the list as it was, so the count below is still 1.
    EXPECT_EQ(AddRightOfKind(root, 6), nullptr);
    EXPECT_EQ(root.Count(), 1);
}

namespace {

// Two methods on one type let the test tell handlers apart both by object and by method.
struct CountingReader {
    int calls = 0;
    void Read(TUsrRights&) { ++calls; }
    void Fail(TUsrRights&)
    {
        // Counted before the throw, so a failed call can still be seen.
        ++calls;
        throw std::runtime_error("reader failed");
    }
};

} // namespace

TEST(UsrRights, removing_a_handler_of_one_object_leaves_the_same_method_of_another)
{
    TUsrRights rights;
    CountingReader a, b;
    rights.AddNotify(&CountingReader::Read, &a);
    rights.AddNotify(&CountingReader::Read, &b);
    rights.AddNotify(&CountingReader::Fail, &a);
    EXPECT_EQ(a.calls, 0) << "an inactive tree calls nobody at registration";
    // A handler is the pair of object and method: b's Read and a's Fail both have to survive.
    rights.RemoveNotify(&CountingReader::Read, &a);
    rights.RemoveNotify(&CountingReader::Read, &a); // absent: nothing
    EXPECT_EQ(rights.Notifiers().Count(), 2);
    // The exception from Fail must not come out of this call, or the test would end here.
    rights.Notifiers().NotifyAll(rights);
    EXPECT_EQ(a.calls, 1); // Fail only
    EXPECT_EQ(b.calls, 1);
}

TEST(UsrRights, setters_and_activation_refuse_without_a_known_database)
{
    TUsrRights rights;
    // Caught by hand, because the message text is checked and not only the exception type.
    try {
        rights.SetActive(true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не определено наименование базы данных"));
    }
    rights.SetDatabaseName(QStringLiteral("Нет такой"));
    try {
        rights.SetActive(true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не найдена база данных \"Нет такой\""));
    }
    EXPECT_FALSE(rights.Active());
}
