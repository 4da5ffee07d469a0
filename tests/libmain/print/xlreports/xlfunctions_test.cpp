/*
 * Checks the tags of the form <#Name arguments> that report queries may contain. ExpandXLTags
 * finds the tags, TXLTagResolver replaces them with values of filter fields, report parameters and
 * point parameters, and TXLDataSetFuncData collects those that stand for computed columns. Such a
 * tag leaves no text in the SQL; its column is worked out later, row by row, by Compute(). The
 * fixture sets up a report with two filter fields that are off, three parameters and one point
 * parameter, and the expected texts rest on those values.
 */
#include "libmain/print/xlreports/xlfunctions.h"

#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltstring.h"
#include "libmain/print/xlreports/xlobject.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "platform/currency.h"
#include "tests/libmain/db/twoconnections.h"

namespace {

const QString kNastyValue = QStringLiteral("О'Брайен \\ ; -- \"кавычки\"");

// A lone "<" is ordinary text, two blanks in a row do not produce an empty argument, and a tag
// that is never closed runs to the end of the text, as "Three" does.
TEST(XLTags, tags_are_cut_at_the_next_bracket_and_split_at_blanks)
{
    QStringList seen;
    const QString out = ExpandXLTags(QStringLiteral("a < b <#One x  y>c<#Two><#Three z"),
                                     [&](const QString& name, const QStringList& args) {
                                         // Whatever the callback returns takes the place of the
                                         // tag.
                                         seen << name + u'(' + args.join(u',') + u')';
                                         return QStringLiteral("[") + name + u']';
                                     });
    EXPECT_EQ(out, QStringLiteral("a < b [One]c[Two][Three]"));
    EXPECT_EQ(seen, (QStringList{"One(x,y)", "Two()", "Three(z)"}));
}

class XLTemplateFunctions : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        RegisterFltFields();
        // The header row comes first, because the object reads it by its ID just below.
        hdr = admin.Exec(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm) VALUES ('Отчет', 'ZP') RETURNING ID"))
                  .ValueAt(0, 0)
                  .toInt();
        object = std::make_unique<TXLObject>();
        object->SetHdrCode(hdr);
        ASSERT_TRUE(object->Hdr().ReadByKey(hdr));
        // Both fields start switched off, so the filter is empty until a test turns one on.
        text = Field(0, QStringLiteral("Имя"), QStringLiteral("e.Name"));
        number = Field(5, QStringLiteral("F"), QStringLiteral("e.Code"));
        auto* p = static_cast<TXLParamItem*>(object->Params.AddNew());
        p->Name = QStringLiteral("P");
        p->ParType = TXLParamItem::ptInteger;
        p->SetAsInteger(5);
        auto* s = static_cast<TXLParamItem*>(object->Params.AddNew());
        s->Name = QStringLiteral("S");
        s->SetAsString(kNastyValue);
        auto* d = static_cast<TXLParamItem*>(object->Params.AddNew());
        d->Name = QStringLiteral("Д");
        d->ParType = TXLParamItem::ptDate;
        d->SetAsDate(TDateTime::FromDate(2020, 12, 5));
        // Filled through the reference after being added, so the item in the list itself gets the
        // values.
        TXLPointParamItem& point = points.Add();
        point.Name = QStringLiteral("Emp");
        point.Kind = TXLPointParamItem::pkValue;
        point.Value = 77;
    }
    TFltField* Field(int type, const QString& name, const QString& fieldName)
    {
        auto* item = static_cast<TXLFltItem*>(object->Filters.AddNew());
        item->FltType = type;
        item->Name = name;
        item->Title = name;
        item->FieldName = fieldName;
        object->Filters.BuildField(*item);
        // BuildField creates the field, so it has to run before this line.
        item->Field->SetIsOn(false);
        return item->Field;
    }
    void SetFix(const QString& condition)
    {
        // The condition is written to the table and the header is read again, otherwise the object
        // would go on using the old condition.
        admin.ExecParams(QStringLiteral("UPDATE XLReportHdr SET FixFltWhere = $1 WHERE ID = $2"), {condition, hdr});
        ASSERT_TRUE(object->Hdr().ReadByKey(hdr));
    }
    QString Expand(const QString& sql)
    {
        // No function list is attached here, so tags of computed columns expand to nothing.
        TXLTagResolver resolver(*object, &points);
        return resolver.Expand(sql);
    }

    int hdr = 0;
    std::unique_ptr<TXLObject> object;
    TXLPointParamData points;
    TFltField* text = nullptr;
    TFltField* number = nullptr;
};

TEST_F(XLTemplateFunctions, tags_expand_by_parameters_fields_and_functions)
{
    struct Case {
        const char* sql;
        const char* expanded;
    };
    // Field F exists but is off, so its value falls back to the default and FltOn gives 0; for an
    // unknown field FltOn gives the default 9. The IsNull tags try the filter field, then the
    // parameter, then the default: F is off, so P gives 5, and with no such parameter -1 is used.
    // The date goes out as month/day/year, 5 December being 12/05. "emp.Code" finds "Emp" by the
    // part before the dot, in any case.
    const Case cases[] = {
        {"<#FilterSQL >", ""},
        {"<#FltValue F 0>", "0"},
        {"<#FltOn F 9>", "0"},
        {"<#FltOn Нет 9>", "9"},
        {"<#FilterOn>", "0"},
        {"<#ParSqlValue P Emp.Code>", "Emp.Code = 5"},
        {"<#ParSqlValue P Emp.Code 0 AND>", " AND Emp.Code = 5"},
        {"<#ParSqlValue Нет e.Code 0>", "e.Code = 0"},
        {"<#ParSqlValue P>", ""},
        {"<#ParValue Нет 12>", "12"},
        {"<#ParValue P>", "5"},
        {"<#P>", "5"},
        {"<#Д>", "'12/05/2020'"},
        {"<#Emp>", "77"},
        {"<#emp.Code>", "77"},
        {"<#IsNullSqlValue F P e.Code>", "e.Code = 5"},
        {"<#IsNullSqlValue F Нет e.Code -1>", "e.Code = -1"},
        {"<#IsNullValue F P 3>", "5"},
        {"<#Неизвестно a b>", ""},
        {"<#FltValue>", ""},
        {"<#GetPointName>", "''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expanded)) << c.sql;
}

TEST_F(XLTemplateFunctions, filter_sql_joins_the_fields_the_fixed_condition_and_the_words_in_any_case)
{
    SetFix(QStringLiteral("a=1"));
    // The word WHERE comes from the tag itself and is left out when there is no condition at all,
    // as the table of cases above shows.
    EXPECT_EQ(Expand(QStringLiteral("<#FilterSQL >")), QStringLiteral("WHERE a=1"));
    EXPECT_EQ(Expand(QStringLiteral("<#filtersql b=2>")), QStringLiteral("WHERE a=1 AND b=2"));
    auto* f = static_cast<TFltNumeric*>(number);
    // After these two calls the field counts as on, and <#FilterOn> changes from 0 to 1.
    f->SetBoundValue(0, 7);
    f->SetByIndex(0, true);
    // The order is the field's condition, then the fixed one; an argument of the tag comes after
    // the fixed condition, as with b=2 above.
    EXPECT_EQ(Expand(QStringLiteral("<#FILTERSQL>")),
              QStringLiteral("WHERE ") + object->Filters.Filter().GetSql() + QStringLiteral(" AND a=1"));
    EXPECT_EQ(Expand(QStringLiteral("<#FltValue F 0>")), QStringLiteral("7"));
    EXPECT_EQ(Expand(QStringLiteral("<#FilterOn>")), QStringLiteral("1"));
    // With F on, its own condition is used and parameter P is passed over.
    EXPECT_EQ(Expand(QStringLiteral("<#IsNullSqlValue F P e.Code>")), number->GetSql());
}

TEST_F(XLTemplateFunctions, typed_text_reaches_the_server_as_a_literal_and_comes_back_unchanged)
{
    text->SetRowText(0, kNastyValue);
    text->SetIsOn(true);
    TXLPointParamItem& list = points.Add();
    list.Name = QStringLiteral("Codes");
    // The value is to be put into the SQL as a text literal, unlike the bare number 77 of "Emp".
    list.AsText = true;
    list.Value = kNastyValue;
    // The same text takes five ways into the statement: the filter field, the parameter by its
    // name and through ParValue, the point parameter, and IsNullValue, which takes the field
    // because it is on.
    const QString sql = Expand(QStringLiteral("SELECT <#FltValue Имя> AS a, <#S> AS b, <#ParValue S> AS c, "
                                              "<#Codes> AS d, <#IsNullValue Имя S> AS e"));
    qa->SetSqlText(sql);
    RunQuery(qa.get(), true);
    // The server has parsed the literals, so equal text means that quoting neither lost nor
    // doubled a character.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(qa->Field(i).AsString(), kNastyValue) << sql.toStdString();
}

// A refused call must leave no trace in the list: of the six calls, two are accepted and two items
// exist at the end.
TEST(XLDataSetFunctions, a_function_tag_registers_one_column_per_target)
{
    TXLDataSetFuncData functions;
    EXPECT_TRUE(
        functions.AddFunction(QStringLiteral("сумма_прописью"), {QStringLiteral("Sum"), QStringLiteral("SumTxt")}));
    // Targets are compared without regard to case, so "sumtxt" collides with "SumTxt".
    EXPECT_FALSE(functions.AddFunction(QStringLiteral("РубКоп"), {QStringLiteral("Sum2"), QStringLiteral("sumtxt")}))
        << "the target is taken";
    EXPECT_FALSE(functions.AddFunction(QStringLiteral("РубКоп"), {QStringLiteral("Sum")})) << "two arguments at least";
    // A period has two source columns, so its target is the third argument, and two arguments are
    // too few.
    EXPECT_FALSE(functions.AddFunction(QStringLiteral("Период_прописью"), {QStringLiteral("B"), QStringLiteral("E")}));
    EXPECT_FALSE(functions.AddFunction(QStringLiteral("Нет_такой"), {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(functions.AddFunction(QStringLiteral("Период_прописью"), {QStringLiteral("B"), QStringLiteral("E"),
                                                                          QStringLiteral("Per"), QStringLiteral("x")}));
    ASSERT_EQ(functions.Items().size(), 2u);
    // The item carries the function's own spelling, not the lower-case one of the tag.
    EXPECT_EQ(functions.Items()[0].FuncName, QStringLiteral("Сумма_прописью"));
    EXPECT_EQ(functions.Items()[1].SourceField, QStringLiteral("B"));
    EXPECT_EQ(functions.Items()[1].TargetField, QStringLiteral("Per"));
    // Args keeps the complete list, sources and target included, so options are counted from the
    // start of the tag.
    EXPECT_EQ(functions.Items()[1].Args, (QStringList{"B", "E", "Per", "x"}));
}

TEST(XLDataSetFunctions, computed_columns_write_the_words_of_the_row)
{
    const QVariantMap row{
        {QStringLiteral("v"), QVariant()},
        {QStringLiteral("B"), QVariant::fromValue(TDateTime::FromDate(2024, 3, 5))},
        {QStringLiteral("E"), QVariant::fromValue(TDateTime::FromDate(2024, 3, 20))},
    };
    struct Case {
        const char* func;
        QVariant value;
        QStringList args; // after source and target
        const char* text;
    };
    // 1.002 tonnes are one tonne and 2 kilograms; the unit is spelled out with the three extra
    // arguments and shortened without them. For weights and numbers the first extra argument is
    // the text for zero. "ж" asks for the feminine form, "Двадцать одна". Month 13 and a null date
    // give an empty text, not an error.
    const Case cases[] = {
        {"Вес_прописью",
         1.002,
         {QStringLiteral("Ноль"), QStringLiteral("да"), QStringLiteral("истина")},
         "Одна тонна 2 килограмма"},
        {"Вес_прописью", 1.002, {}, "Одна тонна 2 кг"},
        {"Вес_прописью", 0.0, {QStringLiteral("-")}, "-"},
        {"Сумма_прописью",
         QVariant::fromValue(Currency::Parse(QStringLiteral("1234.56"))),
         {},
         "Одна тысяча двести тридцать четыре рубля 56 копеек"},
        {"Сумма_центробанка", 12.0, {}, "12="},
        {"Сумма_центробанка", 12.34, {}, "12-34"},
        {"РубКоп", 12.34, {}, "12 руб. 34 коп. "},
        {"Месяц_прописью", 3, {}, "Март"},
        {"Месяц_короткий_прописью", 9, {}, "Сент."},
        {"Месяц_короткий_прописью", 13, {}, ""},
        {"Число_прописью", 21, {QStringLiteral("Ноль"), QStringLiteral("ж")}, "Двадцать одна"},
        {"Число_прописью", 0, {}, "Ноль"},
        {"Дата_прописью", QVariant::fromValue(TDateTime::FromDate(2024, 3, 5)), {}, "05 марта 2024г."},
        {"Дата_прописью", QVariant(), {}, ""},
        {"ФИО_Инициалы", QStringLiteral("Иванов Иван Иванович"), {}, "Иванов И. И."},
    };
    for (const Case& c : cases) {
        TXLDataSetFuncData functions;
        // "v" is the source column and "t" the target; the case's own arguments follow them.
        ASSERT_TRUE(functions.AddFunction(QString::fromUtf8(c.func), QStringList{"v", "t"} + c.args)) << c.func;
        QVariantMap values = row;
        values[QStringLiteral("v")] = c.value;
        // Compute() asks for column values by name through the callback, so it needs no open
        // query.
        const QString text = TXLDataSetFuncData::Compute(functions.Items()[0],
                                                         [&](const QString& column) { return values.value(column); });
        // Both sides are trimmed, so blanks at the ends, like the one after "коп.", are not
        // checked.
        EXPECT_EQ(text.trimmed(), QString::fromUtf8(c.text).trimmed()) << c.func;
    }
}

TEST(XLDataSetFunctions, a_period_is_written_in_months_only_with_by_month_as_its_fourth_argument)
{
    const QVariantMap row{
        {QStringLiteral("B"), QVariant::fromValue(TDateTime::FromDate(2024, 3, 5))},
        {QStringLiteral("E"), QVariant::fromValue(TDateTime::FromDate(2024, 3, 20))},
    };
    // The position decides: "ByMonth" as the fourth argument gives "за март 2024 г.", while as the
    // fifth it is ignored and the dates are written out. A column the row does not have reads as
    // null and leaves the whole text empty.
    const std::pair<QStringList, const char*> cases[] = {
        {{"B", "E", "P", "ByMonth"}, "за март 2024 г."},
        {{"B", "E", "P", "x"}, "с 05.03.2024 по 20.03.2024"},
        {{"B", "E", "P"}, "с 05.03.2024 по 20.03.2024"},
        {{"B", "E", "P", "x", "ByMonth"}, "с 05.03.2024 по 20.03.2024"},
        {{"B", "Нет", "P", "ByMonth"}, ""},
    };
    for (const auto& [args, text] : cases) {
        TXLDataSetFuncData functions;
        ASSERT_TRUE(functions.AddFunction(QStringLiteral("Период_прописью"), args));
        EXPECT_EQ(
            TXLDataSetFuncData::Compute(functions.Items()[0], [&](const QString& column) { return row.value(column); }),
            QString::fromUtf8(text))
            << args.join(u' ').toStdString();
    }
}

TEST_F(XLTemplateFunctions, a_dataset_function_leaves_the_sql_and_registers_its_column_once)
{
    TXLDataSetFuncData functions;
    TXLTagResolver resolver(*object, &points);
    // The resolver keeps a pointer to the list, so the list has to live as long as it is used.
    resolver.Functions = &functions;
    // Both tags name the target SumTxt. The first one gets it and the second is refused, yet both
    // vanish from the SQL.
    EXPECT_EQ(resolver.Expand(QStringLiteral("SELECT Sum<#Сумма_прописью Sum SumTxt><#РубКоп Sum SumTxt> FROM t")),
              QStringLiteral("SELECT Sum FROM t"));
    ASSERT_EQ(functions.Items().size(), 1u);
    EXPECT_EQ(functions.Items()[0].TargetField, QStringLiteral("SumTxt"));
    // Without a list the tag is still removed, so it never reaches the server as text.
    resolver.Functions = nullptr;
    EXPECT_EQ(resolver.Expand(QStringLiteral("<#РубКоп Sum X>")), QString()) << "outside a data source: nothing";
}

} // namespace
