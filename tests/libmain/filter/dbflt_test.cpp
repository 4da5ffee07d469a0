/*
 * Checks how a TDBFlt turns its fields into a WHERE text, a caption, lookups and saved state
 * lines. Fields join a filter through SetFilter or the AddFlt helpers, and sub-fields join a group
 * through SetParentField; rendering and loading then work through what has joined. FixedField
 * takes the rendering of a real field kind out of the picture, so the rules for joining conditions
 * show alone. Later tests follow the on state and the values through groups, events and LoadState.
 * Fields get the filter as their parent object, so the tests rarely delete them.
 */
#include "libmain/filter/dbflt.h"

#include "libmain/filter/fltlook.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltstring.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A field whose kind renders a fixed condition.
class FixedField : public TFltField {
public:
    FixedField(TDBFlt* filter, const QString& condition, bool on) : TFltField(filter), condition_(condition)
    {
        SetFilter(filter);
        // Written directly instead of through SetIsOn, so a field can start on whatever its
        // condition is, even with an empty one.
        isOn_ = on;
    }
    QString ClassName() const override { return QStringLiteral("FixedField"); }
    QString GetCondition() override { return condition_; }

private:
    QString condition_;
};

// One row of the parameter table: build fills a fresh filter, and where is the complete text
// expected from GetSql, compared literally down to the last parenthesis. It is read as UTF-8
// because some conditions carry Cyrillic values.
struct WhereCase {
    const char* name;
    std::function<void(TDBFlt&)> build;
    const char* where;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; without
// it a failing case would show up as raw bytes.
void PrintTo(const WhereCase& c, std::ostream* os)
{
    *os << c.name;
}

class DBFltWhere : public ::testing::TestWithParam<WhereCase> {};

TEST_P(DBFltWhere, joins_the_conditions_of_the_fields_that_are_on)
{
    TDBFlt filter;
    GetParam().build(filter);
    EXPECT_EQ(filter.GetSql(), QString::fromUtf8(GetParam().where));
}

TFltLook* Group(TDBFlt& f, bool selectInJoin)
{
    auto* group = new TFltLook(&f);
    group->SetFilter(&f);
    group->SetFieldName(QStringLiteral("Id"));
    group->SetPrefix(QStringLiteral("emp"));
    group->SetRelTab(QStringLiteral("kids"));
    group->RelFld = QStringLiteral("EmpId");
    group->SelectInJoin = selectInJoin;
    return group;
}

// Attaches the field through SetParentField and not through SetFilter, so the filter counts only
// the group. The text is set last: a non-empty value switches the field on, an empty one leaves it
// off.
TFltString* SubString(TFltField* group, const QString& field, const QString& value)
{
    auto* sub = new TFltString(group->parent());
    sub->SetFieldName(field);
    // This prefix must lose against the related table of the group, which is why the expected
    // texts qualify the columns with kids.
    sub->SetPrefix(QStringLiteral("ignored"));
    sub->SetParentField(group);
    sub->SetRowText(0, value);
    return sub;
}

// Conditions of the fields that are on are joined by AND inside one outer pair of parentheses, and
// a field without a condition leaves neither an AND nor an empty pair behind. FixSQL texts and the
// text of the filter's own OnSqlValue come after that closing parenthesis, again joined by AND: c1
// together with the fixed Del=0 gives (c1) AND Del=0. When nothing contributes, the result is
// empty.
const WhereCase kWhereCases[] = {
    {"no_field", [](TDBFlt&) {}, ""},
    {"no_field_on", [](TDBFlt& f) { new FixedField(&f, QStringLiteral("c1"), false); }, ""},
    {"one_field", [](TDBFlt& f) { new FixedField(&f, QStringLiteral("c1"), true); }, "(c1)"},
    {"two_fields",
     [](TDBFlt& f) {
         new FixedField(&f, QStringLiteral("c1"), true);
         // Off and placed between two fields that are on, so a doubled AND would show up here.
         new FixedField(&f, QStringLiteral("c0"), false);
         new FixedField(&f, QStringLiteral("c2"), true);
     },
     "(c1 AND c2)"},
    {"inverted_field", [](TDBFlt& f) { (new FixedField(&f, QStringLiteral("c1"), true))->SetInverted(true); },
     "((NOT (c1)))"},
    {"field_that_only_shows_its_value",
     [](TDBFlt& f) { (new FixedField(&f, QStringLiteral("c1"), true))->ToSQL = false; }, ""},
    {"empty_condition_of_a_field_that_is_on", [](TDBFlt& f) { new FixedField(&f, QString(), true); }, ""},
    {"fixed_condition_of_a_field_that_is_off_alone",
     [](TDBFlt& f) { (new FixedField(&f, QStringLiteral("c1"), false))->FixSQL = QStringLiteral("Del=0"); }, "Del=0"},
    {"fixed_conditions_after_the_fields",
     [](TDBFlt& f) {
         // The second field is off and c2 stays out, yet its FixSQL still applies: a fixed
         // condition does not depend on the on state.
         new FixedField(&f, QStringLiteral("c1"), true);
         (new FixedField(&f, QStringLiteral("c2"), false))->FixSQL = QStringLiteral("Del=0");
     },
     "(c1) AND Del=0"},
    {"fixed_condition_rewritten_by_its_handler",
     [](TDBFlt& f) {
         auto* field = new FixedField(&f, QStringLiteral("c1"), false);
         field->FixSQL = QStringLiteral("Del=0");
         // The handler gets the fixed text by reference and extends it in place, so it has to
         // bring its own AND.
         field->OnFixSQL = [](TFltField*, QString& sql) { sql += QStringLiteral(" AND Reg=1"); };
     },
     "Del=0 AND Reg=1"},
    {"host_condition_after_the_closing_parenthesis",
     [](TDBFlt& f) {
         new FixedField(&f, QStringLiteral("c1"), true);
         // Here the handler supplies a bare condition, and the filter puts the AND in front of it.
         f.OnSqlValue = [](TDBFlt*, QString& value) { value = QStringLiteral("Reg=1"); };
     },
     "(c1) AND Reg=1"},
    {"handler_replacing_with_nothing_drops_an_inverted_condition",
     [](TDBFlt& f) {
         auto* field = new FixedField(&f, QStringLiteral("c1"), true);
         field->SetInverted(true);
         // Answers rsReplace without writing a value. The field must then drop out as a whole; an
         // inversion applied to the empty text would leave a NOT around nothing, which is invalid
         // SQL.
         field->OnSqlValue = [](TFltField*, const QString&, QString&, TReplaceSql& r) { r = rsReplace; };
     },
     ""},
    {"handler_appending_its_text_without_separator",
     [](TDBFlt& f) {
         auto* field = new FixedField(&f, QStringLiteral("c1"), true);
         field->OnSqlValue = [](TFltField*, const QString& name, QString& v, TReplaceSql& r) {
             // With rsAppend the text is glued to the condition as it stands, so the blank and the
             // AND have to be part of it. The name passed in is the field name, X.
             v = QStringLiteral(" AND ") + name + QStringLiteral(" IS NOT NULL");
             r = rsAppend;
         };
         // May follow the installing of the handler, because the expected text comes from GetSql,
         // which runs after the whole build step.
         field->SetFieldName(QStringLiteral("X"));
     },
     "((c1 AND X IS NOT NULL))"},
    {"group_in_the_main_query",
     [](TDBFlt& f) {
         auto* g = Group(f, true);
         SubString(g, QStringLiteral("Name"), QStringLiteral("ив"));
         // Typed text is put into upper case and made a pattern. A plain ив becomes 'ИВ%' and
         // matches at the start, while the leading asterisk of *ск becomes a % and gives '%СК%', a
         // match anywhere.
         SubString(g, QStringLiteral("Town"), QStringLiteral("*ск"));
     },
     "(((((((UPPER(kids.Name)::text COLLATE \"C.utf8\" ILIKE 'ИВ%' ESCAPE '!')))) AND ((((UPPER(kids.Town)::text "
     "COLLATE "
     "\"C.utf8\" ILIKE '%СК%' ESCAPE '!')))))))"},
    {"group_as_a_sub_select",
     [](TDBFlt& f) { SubString(Group(f, false), QStringLiteral("Name"), QStringLiteral("ив")); },
     "((emp.Id IN (SELECT DISTINCT EmpId FROM kids WHERE ((((UPPER(kids.Name)::text COLLATE \"C.utf8\" ILIKE 'ИВ%' "
     "ESCAPE "
     "'!')))))))"},
    {"inverted_group_with_or",
     [](TDBFlt& f) {
         auto* g = Group(f, true);
         g->WithOR = true;
         SubString(g, QStringLiteral("A"), QStringLiteral("1"));
         SubString(g, QStringLiteral("B"), QStringLiteral("2"));
         // One NOT goes around the finished group, after WithOR has joined A and B, so a row that
         // matches either of them is excluded. Negating the parts before the OR would keep rows
         // that match only one.
         g->SetInverted(true);
     },
     "((NOT (((((((UPPER(kids.A)::text COLLATE \"C.utf8\" ILIKE '1%' ESCAPE '!')))) OR ((((UPPER(kids.B)::text COLLATE "
     "\"C.utf8\" "
     "ILIKE '2%' ESCAPE '!')))))))))"},
    {"fixed_conditions_of_a_group_and_its_sub_fields",
     [](TDBFlt& f) {
         auto* g = Group(f, true);
         g->FixSQL = QStringLiteral("g=1");
         // The empty value leaves the sub-field off and the group with it, so just the fixed texts
         // remain, the group's before the sub-field's and without outer parentheses.
         SubString(g, QStringLiteral("A"), QString())->FixSQL = QStringLiteral("a=1");
     },
     "g=1 AND a=1"},
};

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores; GoogleTest rejects others.
INSTANTIATE_TEST_SUITE_P(Cases, DBFltWhere, ::testing::ValuesIn(kWhereCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DBFltGroup, is_on_exactly_when_a_sub_field_is_on)
{
    TDBFlt filter;
    auto* group = Group(filter, true);
    auto* a = SubString(group, QStringLiteral("A"), QString());
    auto* b = SubString(group, QStringLiteral("B"), QStringLiteral("x"));
    b->SetIsOn(false);
    // Has no effect: a group takes its state from its sub-fields, and both are off, a because it
    // is empty and b because it was switched off while holding x.
    group->SetIsOn(true);
    EXPECT_FALSE(group->IsOn());
    EXPECT_FALSE(filter.IsActive());

    a->SetRowText(0, QStringLiteral("y"));
    b->SetIsOn(true);
    b->SetUsrEdit(false);
    // Switching a group off is passed down to its sub-fields. Both are on at this point, but b has
    // just been closed to the user, so only a goes off.
    group->SetIsOn(false);
    EXPECT_FALSE(a->IsOn());
    EXPECT_TRUE(b->IsOn()) << "a sub-field the user may not edit keeps its state";
}

TEST(DBFltGroup, qualifies_its_sub_fields_with_the_related_table)
{
    TDBFlt filter;
    auto* group = Group(filter, false);
    auto* sub = SubString(group, QStringLiteral("Name"), QString());
    EXPECT_EQ(sub->GetQualifiedName(), QStringLiteral("kids.Name"));
    // A prefix set after joining the group loses as well, so the order of the two calls does not
    // matter.
    sub->SetPrefix(QStringLiteral("other"));
    EXPECT_EQ(sub->GetQualifiedName(), QStringLiteral("kids.Name"));
    EXPECT_EQ(sub->OwnerFilter(), &filter);
    EXPECT_EQ(filter.Count(), 1) << "a sub-field is not a top-level field";
}

TEST(DBFltSwitching, clearing_skips_fixed_and_read_only_fields)
{
    TDBFlt filter;
    auto* plain = new FixedField(&filter, QStringLiteral("a"), true);
    auto* fixed = new FixedField(&filter, QStringLiteral("b"), true);
    fixed->SetUsrEdit(false);
    auto* readOnly = new FixedField(&filter, QStringLiteral("c"), true);
    readOnly->UsrReadOnly = true;
    filter.SetAllOn(false);
    EXPECT_FALSE(plain->IsOn());
    EXPECT_TRUE(fixed->IsOn());
    EXPECT_TRUE(readOnly->IsOn());
    // The argument does not choose between on and off, since both calls clear fields. False spares
    // those the user may not edit, true clears them too, and UsrReadOnly protects a field from
    // either call.
    filter.SetAllOn(true);
    EXPECT_FALSE(fixed->IsOn());
    EXPECT_TRUE(readOnly->IsOn());
}

TEST(DBFltSwitching, inverting_a_field_that_is_off_switches_it_on_and_tells_the_filter)
{
    TDBFlt filter;
    QStringList events;
    // Logs one entry per switch, the field name followed by its new state, so the test can compare
    // the order of events as well as their number.
    filter.OnSetIsOn = [&events](TDBFlt*, TFltField* f, bool on) { events << f->Name() + (on ? u'+' : u'-'); };
    auto* field = new TFltString(&filter);
    field->SetName(QStringLiteral("FltName"));
    // Has to precede the text: typing it switches the field on, and the filter can report that
    // first switch only for a field it already knows.
    field->SetFilter(&filter);
    field->SetRowText(0, QStringLiteral("ив"));
    field->SetIsOn(false);
    // Inverting switches the field on as a side effect. The log thus holds three entries: + from
    // the typed text, - from SetIsOn(false) and + from here. The value survived being switched
    // off, so the caption reads исключая ив.
    field->SetInverted(true);
    EXPECT_TRUE(field->IsOn());
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("FltName+"), QStringLiteral("FltName-"), QStringLiteral("FltName+")}));
    EXPECT_EQ(field->GetCaptionText(), QStringLiteral("исключая ив"));
}

TEST(DBFltCaption, names_the_fields_that_are_on_by_their_titles)
{
    TDBFlt filter;
    auto* name = AddFltString(&filter, nullptr, 0, fsoUpCase, QStringLiteral("FIO"), QStringLiteral("emp"),
                              QStringLiteral("ФИО"), QString());
    // Position 9 lies beyond the fields present, and the field lands at the end, as the order of
    // the caption below shows.
    auto* town = AddFltString(&filter, nullptr, 9, fsoUpCase, QStringLiteral("Town"), QStringLiteral("emp"),
                              QStringLiteral("Город"), QString());
    auto* hidden = AddFltString(&filter, nullptr, 9, fsoUpCase, QStringLiteral("Code"), QString(),
                                QStringLiteral("Код"), QString());
    name->SetRowText(0, QStringLiteral("ив"));
    town->SetRowText(0, QStringLiteral("Томск"));
    town->SetInverted(true);
    hidden->SetRowText(0, QStringLiteral("1"));
    // The field is on and has a value, but a field the user may not edit is left out of the
    // caption.
    hidden->SetUsrEdit(false);
    EXPECT_EQ(filter.GetCaption(), QStringLiteral("ФИО: ив;Город: исключая Томск"));
    // Clearing the text must remove the title and the separator along with it, so nothing follows
    // ФИО: ив. The sender arrives as a plain QObject, and the cast relies on it being a field.
    filter.OnFieldSqlCaption = [](QObject* sender, QString& caption) {
        if (static_cast<TFltField*>(sender)->FieldName() == QStringLiteral("Town"))
            caption.clear();
    };
    EXPECT_EQ(filter.GetCaptionWithSeparator(QStringLiteral(", ")), QStringLiteral("ФИО: ив"));
}

TEST(DBFltLookup, finds_fields_by_column_kind_and_component_name)
{
    TDBFlt filter;
    // Done first, because AddFltField is given the kind as a class name and the names have to be
    // registered by then.
    RegisterFltFields();
    // No component name is given, so the field is named after its class without the leading T:
    // TFltString becomes FltString.
    auto* name = AddFltField(QStringLiteral("TFltString"), &filter, nullptr, QStringLiteral("FIO"),
                             QStringLiteral("emp"), QStringLiteral("ФИО"), QString(), 0);
    // Also asks for position 0 and so pushes the field added before it back by one.
    auto* code = AddFltField(QStringLiteral("TFltInteger"), &filter, nullptr, QStringLiteral("Code"), QString(),
                             QStringLiteral("Код"), QString(), 0);
    auto* group = Group(filter, true);
    auto* sub = SubString(group, QStringLiteral("Name"), QString());
    sub->SetName(QStringLiteral("SubName"));

    EXPECT_EQ(filter.Fields(0), code) << "position 0 is the first place";
    EXPECT_EQ(name->Name(), QStringLiteral("FltString"));
    // The text is split at the point into prefix and column, and both are compared without regard
    // to case.
    EXPECT_EQ(filter.FindQualified(QStringLiteral("EMP.fio")), name);
    EXPECT_EQ(filter.FindQualified(QStringLiteral("Code")), code) << "no point: an empty prefix";
    // The column exists, but as a string field: a field of another kind counts as not found.
    EXPECT_EQ(filter.FindFieldOfKind(QStringLiteral("emp"), QStringLiteral("FIO"), fkInteger), nullptr);
    EXPECT_EQ(filter.FindFieldOfKind(QStringLiteral("emp"), QStringLiteral("FIO"), fkString), name);
    // Lookup reaches into groups, and a sub-field goes by the related table of its group instead
    // of the prefix it was given.
    EXPECT_EQ(filter.FindField(QStringLiteral("kids"), QStringLiteral("Name")), sub);
    EXPECT_EQ(filter.FindFieldByName(QStringLiteral("subname"), QStringLiteral("tfltstring")), sub);
    // Deleted only after it has been found, so a stale entry would show in the next lookup. The
    // group has to let go of it too, hence the count of 0 at the end.
    delete sub;
    EXPECT_EQ(filter.FindField(QStringLiteral("kids"), QStringLiteral("Name")), nullptr)
        << "a destroyed field leaves the lookup cache";
    EXPECT_EQ(group->SubCount(), 0);
}

TEST(DBFltRegistry, lists_the_kinds_in_order_and_creates_them_by_class_name)
{
    RegisterFltFields();
    RegisterFltFields();
    const TFltRegList& list = FltRegList();
    QStringList captions;
    for (int i = 0; i < list.Count(); ++i)
        captions << list.Items(i).Caption;
    EXPECT_EQ(captions.indexOf(QStringLiteral("Дата (диапазон)")), 0);
    EXPECT_EQ(captions.indexOf(QStringLiteral("Набор")), 2);
    EXPECT_EQ(captions.indexOf(QStringLiteral("Ссылка")), 9);
    EXPECT_EQ(captions.indexOf(QStringLiteral("Время (диапазон)")), 12);
    EXPECT_EQ(captions.size(), 21);
    // A missing Строка would give -1 and pass here; the count on the next line rules that out.
    EXPECT_LT(captions.indexOf(QStringLiteral("Строка")), captions.indexOf(QStringLiteral("Логическое")));
    EXPECT_EQ(captions.count(QStringLiteral("Строка")), 1) << "registering twice adds nothing";
    EXPECT_TRUE(captions.contains(QStringLiteral("TFltSelectValue"))) << "an empty caption takes the class name";
    TDBFlt filter;
    for (int i = 0; i < list.Count(); ++i) {
        // The field is destroyed at the end of each round while the filter given as its parent is
        // still alive, so the two never compete for deleting it.
        std::unique_ptr<TFltField> field(list.Create(list.Items(i).ClassName, &filter));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->ClassName(), list.Items(i).ClassName);
    }
    // An unknown class name yields null and no exception, so a caller has to check the result.
    EXPECT_EQ(list.Create(QStringLiteral("TNoSuchField"), &filter), nullptr);
}

// A filter with two plain fields and a group that holds one sub-field. At the start only the
// sub-field has a value, ив, and with it the group is on. The component names set here are what
// the saved lines begin with, so tests that write lines by hand must use the same ones.
class DBFltState : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterFltFields();
        name = AddFltString(&filter, nullptr, 0, fsoUpCase, QStringLiteral("FIO"), QString(), QStringLiteral("ФИО"),
                            QStringLiteral("FltName"));
        code = AddFltField(QStringLiteral("TFltInteger"), &filter, nullptr, QStringLiteral("Code"), QString(),
                           QStringLiteral("Код"), QStringLiteral("FltCode"), 9);
        group = Group(filter, true);
        group->SetName(QStringLiteral("FltGroup"));
        group->SetTitle(QStringLiteral("Дети"));
        sub = SubString(group, QStringLiteral("Name"), QStringLiteral("ив"));
        sub->SetName(QStringLiteral("FltSub"));
        sub->SetTitle(QStringLiteral("Имя"));
    }
    QStringList Saved()
    {
        QStringList lines;
        // Not an ASSERT, because GoogleTest allows fatal assertions only in functions that return
        // void.
        EXPECT_TRUE(filter.SaveState(lines));
        return lines;
    }

    TDBFlt filter;
    // These pointers own nothing; the fields go away with the filter above.
    TFltField* name = nullptr;
    TFltField* code = nullptr;
    TFltLook* group = nullptr;
    TFltString* sub = nullptr;
};

TEST_F(DBFltState, prefixes_each_line_with_the_field_name_and_class)
{
    name->SetRowText(0, QStringLiteral("ив"));
    const QStringList lines = Saved();
    EXPECT_TRUE(lines.contains(QStringLiteral("FltName.TFltString.IsOn=1")));
    // Options are saved as words and not as a number: fsoUpCase from SetUp appears as UpperCase.
    EXPECT_TRUE(lines.contains(QStringLiteral("FltName.TFltString.Options=UpperCase,Like")));
    EXPECT_TRUE(lines.contains(QStringLiteral("FltGroup.TFltLook.WithOR=0")));
    for (const QString& line : lines) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("FltName.TFltString."))
                    || line.startsWith(QStringLiteral("FltCode.TFltInteger."))
                    || line.startsWith(QStringLiteral("FltGroup.TFltLook."))
                    || line.startsWith(QStringLiteral("FltSub.TFltString.")))
            << line.toStdString();
    }
    EXPECT_LT(lines.indexOf(QStringLiteral("FltGroup.TFltLook.WithOR=0")),
              lines.indexOf(QStringLiteral("FltSub.TFltString.Value=ив")))
        << "a group's lines come before its sub-fields'";
}

TEST_F(DBFltState, restores_what_was_saved)
{
    name->SetRowText(0, QStringLiteral("ив"));
    name->SetInverted(true);
    code->SetRowText(0, QStringLiteral("от 3 до 5"));
    group->WithOR = true;
    const QStringList lines = Saved();
    // Comparing this text after the load covers the values, the inversion, the range and WithOR in
    // one step.
    const QString where = filter.GetSql();

    TDBFlt other;
    // Created with fsoLoCase where the saved field has fsoUpCase, so the texts can only agree once
    // the options have been restored too.
    auto* otherName = AddFltString(&other, nullptr, 0, fsoLoCase, QStringLiteral("FIO"), QString(),
                                   QStringLiteral("ФИО"), QStringLiteral("FltName"));
    AddFltField(QStringLiteral("TFltInteger"), &other, nullptr, QStringLiteral("Code"), QString(),
                QStringLiteral("Код"), QStringLiteral("FltCode"), 9);
    auto* otherGroup = Group(other, true);
    otherGroup->SetName(QStringLiteral("FltGroup"));
    // Left empty, so the ив in the final comparison has to come from the lines.
    SubString(otherGroup, QStringLiteral("Name"), QString())->SetName(QStringLiteral("FltSub"));
    QStringList failed;
    QStringList partial;
    EXPECT_TRUE(other.LoadState(lines, &failed, QString(), &partial));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(partial.isEmpty());
    EXPECT_EQ(other.GetSql(), where);
    EXPECT_TRUE(otherName->GetInverted());
    EXPECT_TRUE(otherGroup->WithOR);
}

// A line belongs to a field only if name and class both match. FltName is a TFltString here, so
// the TFltBoolean lines pass it by, and the zz of an unknown name is never read as a number. Such
// lines enter neither list.
TEST_F(DBFltState, lines_of_another_class_restore_nothing_without_error)
{
    const QStringList lines = {QStringLiteral("FltName.TFltBoolean.IsOn=1"),
                               QStringLiteral("FltName.TFltBoolean.Value=1"),
                               QStringLiteral("Unknown.TFltString.IsOn=zz")};
    QStringList failed;
    QStringList partial;
    EXPECT_TRUE(filter.LoadState(lines, &failed, QStringLiteral("14.02.2002"), &partial));
    EXPECT_FALSE(name->IsOn());
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(partial.isEmpty());
}

TEST_F(DBFltState, a_bad_number_stops_the_load_and_names_the_field)
{
    const QStringList lines = {
        QStringLiteral("FltName.TFltString.IsOn=1"), QStringLiteral("FltName.TFltString.Value=пет"),
        QStringLiteral("FltCode.TFltInteger.IsOn=да"), QStringLiteral("FltCode.TFltInteger.LeftBound=x"),
        QStringLiteral("FltSub.TFltString.Value=сид")};
    QStringList failed;
    QStringList partial;
    // Loading goes through the fields in filter order: FltName takes пет, FltCode stops at text
    // where a number is due, and FltSub is not reached. Nothing is rolled back, so after a false
    // result the filter may be half restored.
    EXPECT_FALSE(filter.LoadState(lines, &failed, QString(), &partial));
    // Both lists carry the titles of the fields, not their component names.
    EXPECT_EQ(failed, QStringList{QStringLiteral("Код")});
    EXPECT_EQ(partial, QStringList{QStringLiteral("ФИО")}) << "the base keys were missing";
    EXPECT_EQ(name->GetRowText(0), QStringLiteral("пет")) << "fields before the bad one keep what they restored";
    EXPECT_EQ(sub->Value(), QStringLiteral("ив")) << "fields after it keep their state";
}

TEST_F(DBFltState, a_non_number_in_is_on_of_a_sub_field_stops_the_load)
{
    const QStringList lines = {
        QStringLiteral("FltCode.TFltInteger.LeftValue=4"), QStringLiteral("FltCode.TFltInteger.LeftBound=1"),
        QStringLiteral("FltSub.TFltString.IsOn=да"), QStringLiteral("FltSub.TFltString.Value=сид")};
    QStringList failed;
    // The list of partial fields may be null if the caller does not want it. FltCode stands before
    // the group, so it has already been restored when the sub-field fails.
    EXPECT_FALSE(filter.LoadState(lines, &failed, QString(), nullptr));
    EXPECT_EQ(failed, QStringList{QStringLiteral("Имя")});
    EXPECT_TRUE(code->GetChecked(1));
    EXPECT_EQ(sub->Value(), QStringLiteral("ив"));
}

TEST(DBFltSettings, auto_read_follows_can_save)
{
    TDBFlt filter;
    filter.SetCanSave(false);
    EXPECT_FALSE(filter.AutoRead());
    // The refusal is silent and shows only in the getter, so CanSave has to be set before
    // AutoRead.
    filter.SetAutoRead(true);
    EXPECT_FALSE(filter.AutoRead()) << "refused while configurations may not be saved";
    filter.SetCanSave(true);
    filter.SetAutoRead(true);
    EXPECT_TRUE(filter.AutoRead());
}

TEST_F(DBFltState, skips_fields_that_may_not_be_restored)
{
    name->CanRestored = false;
    // Blocks the sub-field as well, although its own flag allows restoring. A skipped field is no
    // error, and the load still returns true.
    group->CanRestored = false;
    sub->CanRestored = true;
    const QStringList lines = {QStringLiteral("FltName.TFltString.Value=пет"),
                               QStringLiteral("FltSub.TFltString.Value=сид")};
    QStringList failed;
    EXPECT_TRUE(filter.LoadState(lines, &failed, QString(), nullptr));
    EXPECT_EQ(name->GetRowText(0), QString());
    EXPECT_EQ(sub->Value(), QStringLiteral("ив")) << "no enclosing group may be restored";
}

} // namespace
