/*
 * Checks how a report definition lives in memory, goes to PostgreSQL and comes back. The first
 * tests need no database: they cover the option text, the comma text and the naming and numbering
 * of collection items. The rest share one header row made by the fixture; a test fills a
 * TXLObject, saves it, and loads a second object from the tables, so that nothing left in memory
 * can hide a loss. Some write rows or change the schema directly, to meet data and failures that
 * an ordinary save would not produce.
 */
#include "libmain/print/xlreports/xlobject.h"

#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdatelist.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/print/xlreports/fltdefs.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/settings/lwinifile.h"
#include "platform/variant.h"
#include "tests/libmain/db/twoconnections.h"

#include <QDate>

namespace {

// Holds an apostrophe, a backslash, a semicolon, a double dash, double quotes, blanks and a comma,
// so one value tries the quoting of both SQL and comma text.
const QString kNastyWithComma = QStringLiteral("О'Брайен \\ ; -- \"кавычки\", и запятая");

// The same three values serve both directions: text is the input when reading and the expected
// result when writing.
struct PointOptionsCase {
    const char* text;
    int copies;
    bool separated;
};

// A count that is zero or not a number falls back to 1. For Separated a nonzero number counts as
// true, so 7 does, while x, which is no number, gives false. The last row shows that the order of
// the keys does not matter.
TEST(XLPointOptions, reading_the_stored_text_gives_at_least_one_copy_and_the_shared_program_by_default)
{
    const PointOptionsCase cases[] = {
        {"", 1, false},
        {"Copies=0", 1, false},
        {"Copies=abc", 1, false},
        {"Separated=1", 1, true},
        {"Separated=7", 1, true},
        {"Separated=x", 1, false},
        {"Copies=3", 3, false},
        {"Copies=3;Separated=1", 3, true},
        {"Separated=0;Copies=2", 2, false},
    };
    for (const auto& c : cases) {
        const TXLPointOptions o = TXLPointOptions::Decode(QString::fromLatin1(c.text));
        EXPECT_EQ(o.Copies, c.copies) << c.text;
        EXPECT_EQ(o.Separated, c.separated) << c.text;
    }
}

TEST(XLPointOptions, writing_leaves_out_what_is_default)
{
    // A count of 0 is written as nothing, just like 1. Such an object therefore reads back with
    // Copies 1: encoding and decoding do not return the 0.
    const PointOptionsCase cases[] = {
        {"", 1, false},
        {"", 0, false},
        {"Copies=3", 3, false},
        {"Separated=1", 1, true},
        {"Copies=3;Separated=1", 3, true},
    };
    for (const auto& c : cases) {
        TXLPointOptions o;
        o.Copies = c.copies;
        o.Separated = c.separated;
        EXPECT_EQ(o.Encode(), QString::fromLatin1(c.text));
    }
}

TEST(XLCommaText, lists_with_blanks_commas_and_quotes_come_back_as_they_were)
{
    // The empty list must come back empty, not as a list of one empty string, while the empty
    // string between other items must keep its place. QString compares null and empty as equal, so
    // this does not tell those two apart.
    const QStringList cases[] = {
        {},
        {QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("SELECT Name"), QStringLiteral("FROM Emp"), QString(), kNastyWithComma},
        {QStringLiteral("Да=1"), QStringLiteral("Нет=0")},
    };
    for (const QStringList& items : cases)
        EXPECT_EQ(FromCommaText(ToCommaText(items)), items) << ToCommaText(items).toStdString();
    // This text is spaced by hand: the blank after a comma is dropped, while the one inside the
    // quotes belongs to the item, giving a, b and c d.
    EXPECT_EQ(FromCommaText(QStringLiteral("a, b,\"c d\"")), (QStringList{"a", "b", "c d"}));
}

// The ID continues from those in use and Ord is the position. With the IDs set to 3 and 7 the
// third item gets ID 8 but Ord 2, so the two must not be used for one another.
TEST(XLCollections, new_items_take_the_next_id_and_free_names)
{
    TXLQueryData queries;
    EXPECT_EQ(queries.AddNew()->ID, 1);
    queries.Item(0)->ID = 3;
    queries.AddNew()->ID = 7;
    TXLTreeItem* next = queries.AddNew();
    EXPECT_EQ(next->ID, 8);
    EXPECT_EQ(next->Ord, 2);

    TXLParamData params;
    // A free name is returned bare, without a number.
    EXPECT_EQ(params.UniqueName(QStringLiteral("Alias")), QStringLiteral("Alias"));
    params.AddNew()->Name = QStringLiteral("Alias");
    params.AddNew()->Name = QStringLiteral("alias1");
    // Alias is taken, and alias1 blocks Alias1 because names are compared without regard to case,
    // so the first free number is 2.
    EXPECT_EQ(params.UniqueName(QStringLiteral("Alias")), QStringLiteral("Alias2"));
    EXPECT_EQ(params.FindByName(QStringLiteral("ALIAS1")), params.Item(1));
}

TEST(XLCollections, function_names_are_reserved_in_any_case)
{
    // Case must be folded for Cyrillic as well as Latin letters, and the whole name has to match:
    // FilterSQL2 only begins with a reserved name and stays free.
    const std::pair<const char*, bool> cases[] = {
        {"filtersql", true},      {"FILTERSQL", true}, {"IsNullValue", true}, {"Сумма_прописью", true},
        {"сумма_ПРОПИСЬЮ", true}, {"РубКоп", true},    {"Период", false},     {"FilterSQL2", false},
    };
    for (const auto& [name, reserved] : cases)
        EXPECT_EQ(TXLTreeData::IsReservedName(QString::fromUtf8(name)), reserved) << name;
}

// Gives each test one stored header with no queries, filters or parameters of the test's own yet,
// and helpers that fill an object or the tables directly.
class XLDefinitions : public TwoConnections {
protected:
    void SetUp() override
    {
        // The base comes first, since admin is used below. The remembered answer about the report
        // tables is dropped because it may stem from another test's database.
        TwoConnections::SetUp();
        RegisterFltFields();
        ForgetXLReportTables();
        hdr = admin.Exec(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm) VALUES ('Отчет', 'ZP') RETURNING ID"))
                  .ValueAt(0, 0)
                  .toInt();
    }
    void TearDown() override
    {
        // The registered definitions and the remembered table check outlive a test, so they are
        // cleared here lest the next test see them.
        FltDefs().Clear();
        ForgetXLReportTables();
        TwoConnections::TearDown();
    }
    std::unique_ptr<TXLObject> Loaded()
    {
        // Each call makes a new object, so what it holds was read from the tables. The check is
        // EXPECT because a fatal assertion cannot be used in a function that returns a value.
        auto object = std::make_unique<TXLObject>();
        object->SetHdrCode(hdr);
        EXPECT_TRUE(object->LoadDefinition());
        return object;
    }
    TXLFltItem& AddField(TXLObject& object, int fltType, const QString& name)
    {
        // The kind and the names are set before BuildField, which makes the field from the item.
        // The reference returned points into the object's own collection, so use it only while the
        // object lives.
        auto* item = static_cast<TXLFltItem*>(object.Filters.AddNew());
        item->FltType = fltType;
        item->Name = name;
        item->Title = name;
        item->FieldName = QStringLiteral("t.") + name;
        object.Filters.BuildField(*item);
        return *item;
    }
    TXLParamItem& AddParam(TXLObject& object, const QString& name, int type, const QString& defValue)
    {
        // Only the default is set, not Value; a test that wants the value read from it saves and
        // loads first.
        auto* item = static_cast<TXLParamItem*>(object.Params.AddNew());
        item->Name = name;
        item->ParType = type;
        item->DefValue = defValue;
        return *item;
    }
    void InsertFlt(int ord, const QString& name, int fltType, const QString& options,
                   const QString& regName = QString())
    {
        // Writes past SaveDefinition, so a test can store kinds and options of its choosing. Name
        // also serves as the title ($3 twice), and regName is bound before options, the reverse of
        // the order in this helper's arguments.
        admin.ExecParams(QStringLiteral("INSERT INTO XLReportFlt (HdrCode, Ord, Name, Title, FltType, RegSection, "
                                        "RegName, Options) VALUES ($1, $2, $3, $3, $4, 'Секция', $5, $6)"),
                         {hdr, ord, name, fltType, regName, options});
    }
    QString Rows(const QString& table, const QString& columns)
    {
        // Gives the rows as one string in the order of Ord, columns parted by a colon and rows by
        // a bar; no rows give an empty string. concat_ws skips a NULL together with its separator
        // but keeps an empty string, so the last colon in 0:Emp:0: means an empty MasterAlias, not
        // a NULL one.
        return admin
            .Exec(QStringLiteral("SELECT coalesce(string_agg(concat_ws(':', ") + columns
                  + QStringLiteral("), '|' ORDER BY Ord), '') FROM ") + table + QStringLiteral(" WHERE HdrCode = ")
                  + QString::number(hdr))
            .TextAt(0, 0);
    }

    // The ID the database gave the header in SetUp; the definition rows refer to it through
    // HdrCode.
    int hdr = 0;
};

TEST_F(XLDefinitions, the_tables_are_known_only_where_the_header_table_exists)
{
    EXPECT_TRUE(HasXLReportTables());
    admin.Exec(QStringLiteral("DROP TABLE XLReportHdr CASCADE"));
    EXPECT_TRUE(HasXLReportTables()) << "asked once per database";
    // The first answer is remembered, so it stays true after the table is gone until it is
    // forgotten. TearDown forgets once more, which keeps the false answer from the next test.
    ForgetXLReportTables();
    EXPECT_FALSE(HasXLReportTables());
}

TEST_F(XLDefinitions, filter_fields_keep_their_kind_settings_through_a_save_and_a_load)
{
    {
        auto object = Loaded();
        TXLFltItem& real = AddField(*object, 6, QStringLiteral("Сумма"));
        // The static casts here and below rely on kind 6 giving a real number field and kind 17 a
        // date list. After the load dynamic_cast is used instead, so a wrong kind fails the test
        // rather than being misread.
        static_cast<TCustomFltReal*>(real.Field)->Round = 2;
        TXLFltItem& dates = AddField(*object, 17, QStringLiteral("Даты"));
        static_cast<TFltCustomDateList*>(dates.Field)->WithTime = true;
        TXLFltItem& text = AddField(*object, 0, QStringLiteral("Имя"));
        text.DropDownSQL = {QStringLiteral("SELECT Name FROM Emp"), QStringLiteral("WHERE Name <> ") + kNastyWithComma};
        text.Required = true;
        // Required does not switch a field on: the off state has to survive the round trip beside
        // it.
        text.Field->SetIsOn(false);
        ASSERT_TRUE(object->SaveDefinition()) << dialogs.MessageTexts().join(u'\n').toStdString();
    }
    EXPECT_TRUE(Rows(QStringLiteral("XLReportFlt"), QStringLiteral("Ord, Name, FltType, Required"))
                == QStringLiteral("0:Сумма:6:0|1:Даты:17:0|2:Имя:0:1"));
    auto object = Loaded();
    ASSERT_EQ(object->Filters.Count(), 3);
    auto* real = dynamic_cast<TCustomFltReal*>(object->Filters.Item(0)->Field);
    ASSERT_TRUE(real);
    EXPECT_EQ(real->Round, 2);
    auto* dates = dynamic_cast<TFltDateListSimple*>(object->Filters.Item(1)->Field);
    ASSERT_TRUE(dates);
    EXPECT_TRUE(dates->WithTime);
    TXLFltItem* text = object->Filters.Item(2);
    ASSERT_TRUE(dynamic_cast<TFltString*>(text->Field));
    EXPECT_FALSE(text->Field->IsOn());
    EXPECT_EQ(text->Field->FieldName(), QStringLiteral("t.Имя"));
    EXPECT_EQ(text->DropDownSQL, (QStringList{QStringLiteral("SELECT Name FROM Emp"),
                                              QStringLiteral("WHERE Name <> ") + kNastyWithComma}));
    EXPECT_EQ(object->Filters.Filter().Count(), 3);
}

TEST_F(XLDefinitions, stored_options_and_kinds_are_read_as_the_rules_say)
{
    // Options are key=value lines, and ChoiceStrings holds a comma text within its line. Here
    // UsrIsOn=0 turns the field off and SQLType=7 reads as vtpInteger.
    InsertFlt(0, QStringLiteral("Список"), 8, QStringLiteral("UsrIsOn=0\nSQLType=7\nChoiceStrings=\"Да=1\",\"Нет=0\""));
    // Kind 0 alone would give a string field, but a registered name is given and no definition
    // bears it, so the item gets no field.
    InsertFlt(1, QStringLiteral("Рег"), 0, QStringLiteral("MaxLength=5"), QStringLiteral("Нет такого"));
    InsertFlt(2, QStringLiteral("Лишний"), 18, QString());
    InsertFlt(3, QStringLiteral("Рег2"), 0, QString(), QStringLiteral("Табельный"));
    // The definition must be registered before the load that looks it up. Its section and name are
    // in lower case while the row has capitals, so the match has to ignore case.
    TFltDefItem& def = FltDefs().Add();
    def.Section = QStringLiteral("секция");
    def.Name = QStringLiteral("табельный");
    def.FieldClass = QStringLiteral("TFltInteger");
    def.FieldName = QStringLiteral("e.TabNo");

    auto object = Loaded();
    ASSERT_EQ(object->Filters.Count(), 4);
    auto* select = dynamic_cast<TFltSelectValue*>(object->Filters.Item(0)->Field);
    ASSERT_TRUE(select);
    EXPECT_EQ(select->SQLType(), vtpInteger);
    EXPECT_EQ(select->Strings(), (QStringList{QStringLiteral("Да=1"), QStringLiteral("Нет=0")}));
    EXPECT_FALSE(select->IsOn());
    EXPECT_EQ(object->Filters.Item(1)->Field, nullptr) << "an unknown registered field has none, whatever FltType says";
    EXPECT_EQ(object->Filters.Item(2)->Field, nullptr) << "kinds stop at 17";
    TFltField* registered = object->Filters.Item(3)->Field;
    ASSERT_TRUE(dynamic_cast<TFltInteger*>(registered)) << "the registered definition's class, not FltType's";
    // The row stores no field name of its own; this one can only come from the registered
    // definition.
    EXPECT_EQ(registered->FieldName(), QStringLiteral("e.TabNo"));
}

TEST_F(XLDefinitions, a_required_field_that_is_off_stops_the_check_with_its_title)
{
    auto object = Loaded();
    TXLFltItem& period = AddField(*object, 11, QStringLiteral("Период"));
    period.Required = true;
    period.Field->SetIsOn(false);
    TDBFlt& filter = object->Filters.Filter();
    // Starts as true so that the refusal must come from the handler. The handler is called
    // directly, without running a query.
    bool checked = true;
    QString message;
    filter.OnCheckField(&filter, period.Field, checked, message);
    EXPECT_FALSE(checked);
    EXPECT_EQ(message, QStringLiteral("Поле \"Период\" должно быть включено"));
    period.Field->SetIsOn(true);
    // Both outputs are reset, or the false from the first call would still stand and the second
    // check would prove nothing.
    checked = true;
    message.clear();
    filter.OnCheckField(&filter, period.Field, checked, message);
    EXPECT_TRUE(checked);
}

TEST_F(XLDefinitions, parameter_defaults_read_by_type)
{
    // Type holds the stored ParType number; the comparison below treats 1 as a date.
    struct Case {
        int type;
        const char* defValue;
        QVariant value;
    };
    // Text that does not fit its type gives that type's empty value, not an error: 31.02.2024 is
    // no day and gives an empty date, 12,345 gives 0.0 because only the point parts decimals, and
    // for type 4 the word true counts as false.
    const Case cases[] = {
        {4, "1", true},
        {4, "true", false},
        {4, "", false},
        {1, "31.02.2024", QVariant::fromValue(TDateTime())},
        {1, "05.12.2020", QVariant::fromValue(TDateTime::FromDate(2020, 12, 5))},
        {1, "", QVariant::fromValue(TDateTime())},
        {2, "42", 42},
        {2, "сорок", 0},
        {3, "12.345", 12.345},
        {3, "12,345", 0.0},
        {0, "O'Brien; --", QStringLiteral("O'Brien; --")},
    };
    int ord = 0;
    // The comma operator makes the insert and the increment one statement, so the loop needs no
    // braces; the insert still sees the old ord.
    for (const Case& c : cases)
        admin.ExecParams(QStringLiteral("INSERT INTO XLReportPar (HdrCode, Ord, Name, ParType, DefValue) "
                                        "VALUES ($1, $2, $3, $4, $5)"),
                         {hdr, ord, QStringLiteral("П") + QString::number(ord), c.type, QString::fromUtf8(c.defValue)}),
            ++ord;
    auto object = Loaded();
    // Fatal on a mismatch, because the loop below matches items to cases by index.
    ASSERT_EQ(object->Params.Count(), ord);
    for (int i = 0; i < ord; ++i) {
        const TXLParamItem* p = object->Params.Item(i);
        const Case& c = cases[i];
        EXPECT_EQ(p->ID, p->Ord);
        if (c.type == 1)
            EXPECT_EQ(p->AsDate(), VarToDateTime(c.value)) << c.defValue;
        else
            EXPECT_EQ(p->Value, c.value) << c.defValue;
    }
}

TEST_F(XLDefinitions, a_detail_saved_after_its_master_points_to_the_masters_new_row)
{
    {
        auto object = Loaded();
        const QString names[] = {QStringLiteral("Emp"), QStringLiteral("Lines"), kNastyWithComma};
        for (const QString& name : names) {
            auto* q = static_cast<TXLQueryItem*>(object->Queries.AddNew());
            q->Name = name;
            q->RangeName = name + QStringLiteral("_Range");
            q->Lines = {QStringLiteral("SELECT * FROM Emp"), QStringLiteral("WHERE Name = ") + kNastyWithComma};
        }
        auto* detail = static_cast<TXLQueryItem*>(object->Queries.Item(1));
        // This is the ID of the master in memory. The save has to replace it with the ID of the
        // row it inserts for the master.
        detail->ParentID = object->Queries.Item(0)->ID;
        detail->MasterAlias = QStringLiteral("Emp");
        AddParam(*object, kNastyWithComma, 0, kNastyWithComma);
        ASSERT_TRUE(object->SaveDefinition());
        // Saving again gives new rows; the detail follows its master's new ID.
        ASSERT_TRUE(object->SaveDefinition());
    }
    const int masterId = admin.Exec(QStringLiteral("SELECT ID FROM XLReportQry WHERE Ord = 0")).ValueAt(0, 0).toInt();
    // ParentID 0 marks a query without a master. The arg calls can be chained because the first
    // one puts in a bare number, which has no place marker for the second to hit.
    EXPECT_EQ(Rows(QStringLiteral("XLReportQry"), QStringLiteral("Ord, AliasName, ParentID, MasterAlias")),
              QStringLiteral("0:Emp:0:|1:Lines:%1:Emp|2:%2:0:").arg(masterId).arg(kNastyWithComma));
    auto object = Loaded();
    ASSERT_EQ(object->Queries.Count(), 3);
    EXPECT_EQ(object->Queries.Item(2)->Name, kNastyWithComma);
    EXPECT_EQ(object->Queries.Item(2)->Lines.join(u'\n'),
              QStringLiteral("SELECT * FROM Emp\nWHERE Name = ") + kNastyWithComma);
    EXPECT_EQ(object->Queries.Item(1)->ParentID, masterId);
    ASSERT_EQ(object->Params.Count(), 1);
    EXPECT_EQ(object->Params.Item(0)->Name, kNastyWithComma);
    EXPECT_EQ(object->Params.Item(0)->AsString(), kNastyWithComma);
}

TEST_F(XLDefinitions, a_save_that_fails_at_its_last_row_leaves_the_stored_definition_whole)
{
    {
        auto object = Loaded();
        static_cast<TXLQueryItem*>(object->Queries.AddNew())->Name = QStringLiteral("Старый");
        AddField(*object, 0, QStringLiteral("Поле"));
        AddParam(*object, QStringLiteral("Год"), 2, QStringLiteral("2024"));
        ASSERT_TRUE(object->SaveDefinition());
    }
    // The refusal comes from the server during the insert, so the save is already under way when
    // it fails. Other names pass through RETURN NEW.
    admin.Exec(QStringLiteral("CREATE FUNCTION refuse_bad() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                              "IF NEW.Name = 'Плохой' THEN RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END $$"));
    admin.Exec(QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON XLReportPar FOR EACH ROW "
                              "EXECUTE FUNCTION refuse_bad()"));
    const QString before = Rows(QStringLiteral("XLReportQry"), QStringLiteral("Ord, AliasName")) + u'/'
                           + Rows(QStringLiteral("XLReportFlt"), QStringLiteral("Ord, Name")) + u'/'
                           + Rows(QStringLiteral("XLReportPar"), QStringLiteral("Ord, Name"));
    auto object = Loaded();
    object->Queries.Item(0)->Name = QStringLiteral("Новый");
    static_cast<TXLQueryItem*>(object->Queries.AddNew())->Name = QStringLiteral("Второй");
    AddParam(*object, QStringLiteral("Плохой"), 0, QString());
    EXPECT_FALSE(object->SaveDefinition());
    // Either place may show the error; the check fails only when both are empty.
    EXPECT_FALSE(errorWindow.isEmpty() && dialogs.MessageTexts().isEmpty()) << "the error is shown";
    const QString after = Rows(QStringLiteral("XLReportQry"), QStringLiteral("Ord, AliasName")) + u'/'
                          + Rows(QStringLiteral("XLReportFlt"), QStringLiteral("Ord, Name")) + u'/'
                          + Rows(QStringLiteral("XLReportPar"), QStringLiteral("Ord, Name"));
    EXPECT_EQ(after, before);
    // Pins the starting state too, since two empty strings would also compare equal.
    EXPECT_EQ(before, QStringLiteral("0:Старый/0:Поле/0:Год"));
    // An ID given out in the save that was undone names no row, so it must not stay on the item.
    EXPECT_EQ(object->Queries.Item(0)->NewID, 0);
}

TEST_F(XLDefinitions, a_second_user_saving_while_the_first_saves_is_refused_and_nothing_is_mixed)
{
    {
        auto object = Loaded();
        static_cast<TXLQueryItem*>(object->Queries.AddNew())->Name = QStringLiteral("Первый");
        ASSERT_TRUE(object->SaveDefinition());
    }
    // User B is in the middle of a save: the header row is B's.
    b->Connection().Begin();
    // The row lock lasts until the transaction ends, so closing the query does not free it; the
    // Rollback further down does.
    qb->SetSqlText(QStringLiteral("SELECT ID FROM XLReportHdr WHERE ID = ") + QString::number(hdr)
                   + QStringLiteral(" FOR UPDATE"));
    RunQuery(qb.get(), true);
    qb->Close();
    // Loading works meanwhile, because in PostgreSQL a plain SELECT does not wait for a row lock.
    auto object = Loaded();
    object->Queries.Item(0)->Name = QStringLiteral("Второй");
    dialogs.Clear();
    // The save has to give up at once. Both connections are driven from one thread, so a save that
    // waited for the lock would never reach the Rollback.
    EXPECT_FALSE(object->SaveDefinition());
    EXPECT_TRUE(dialogs.MessageTexts().join(u'\n').contains(QStringLiteral("сохраняет другой пользователь")))
        << dialogs.MessageTexts().join(u'\n').toStdString();
    b->Connection().Rollback();
    EXPECT_EQ(Rows(QStringLiteral("XLReportQry"), QStringLiteral("Ord, AliasName")), QStringLiteral("0:Первый"));
    // The same object is saved again: the refusal must leave its edits in place and usable.
    EXPECT_TRUE(object->SaveDefinition()) << "free again";
    EXPECT_EQ(Rows(QStringLiteral("XLReportQry"), QStringLiteral("Ord, AliasName")), QStringLiteral("0:Второй"));
}

TEST_F(XLDefinitions, a_header_table_without_its_optional_columns_serves_as_well)
{
    // The columns go before anything is loaded, so the load, the save and ReadByKey all meet the
    // shorter table.
    admin.Exec(QStringLiteral("ALTER TABLE XLReportHdr DROP COLUMN Picture, DROP COLUMN Version, DROP COLUMN CSVMode"));
    auto object = Loaded();
    static_cast<TXLQueryItem*>(object->Queries.AddNew())->Name = QStringLiteral("Emp");
    ASSERT_TRUE(object->SaveDefinition());
    ASSERT_TRUE(object->Hdr().ReadByKey(hdr));
    EXPECT_EQ(Loaded()->Queries.Count(), 1);
}

TEST_F(XLDefinitions, entry_point_values_reach_sql_only_as_literals)
{
    TXLPointParamItem p;
    struct Case {
        QVariant value;
        bool asText;
        const char* sql;
    };
    // With AsText a list of whole numbers goes in bare, while other text becomes a quoted literal.
    // An apostrophe inside is doubled, so О'Брайен gives 'О''Брайен', and a backslash stays
    // single.
    const Case cases[] = {
        {5, false, "5"},
        {QStringLiteral("1, 2,3"), true, "1, 2,3"},
        {QStringLiteral("1); DROP TABLE Emp; --"), true, "'1); DROP TABLE Emp; --'"},
        {QStringLiteral("О'Брайен \\"), false, "'О''Брайен \\'"},
        {QStringLiteral("О'Брайен"), true, "'О''Брайен'"},
    };
    for (const Case& c : cases) {
        // One item is reused for all cases, so SqlValue must go by the current Value and AsText
        // and not by anything kept from an earlier call.
        p.Value = c.value;
        p.AsText = c.asText;
        EXPECT_EQ(p.SqlValue(QString()), QString::fromUtf8(c.sql));
    }
}

} // namespace
