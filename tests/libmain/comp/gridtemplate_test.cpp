/*
 * Checks how one-line column descriptions turn into grid columns and how a user's layout is stored
 * and brought back. The first tests hand single strings to ParseColumnString and compare the
 * parsed parts or the error; the later ones drive a TGridTemplate over a real TLwDBGrid. There,
 * strings go through SetDefFields into the grid's columns, SaveToIni writes the layout to a
 * temporary settings file, and LoadFromIni applies it to a newly made grid. The settings object is
 * shared through SetUserSettings, so it has to be registered before a template saves or loads.
 */
#include "libmain/comp/gridtemplate.h"

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/settings/lwinifile.h"
#include "platform/exception.h"
#include "tests/support/casenames.h"

#include <QFontMetricsF>
#include <QStyle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// One description string and the column it must give. An index of -1 means the string names no
// index; clWindowText and clWindow are the colours expected when it names none.
struct ColumnStringCase {
    const char* name;
    const char* line;
    const char* title;
    const char* field;
    int width; // in units of 10 pixels
    int index;
    bool visible;
    TColor textColor;
    TColor color;
};

// The case as CTest lists it.
void PrintTo(const ColumnStringCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class ColumnString : public ::testing::TestWithParam<ColumnStringCase> {};

TEST_P(ColumnString, parses_to_its_column)
{
    const ColumnStringCase& c = GetParam();
    // The 10 is the pixel width of one character, so the 12 in "Сумма;S.Summa;12" must come out as
    // 120.
    const TColTemplate t = ParseColumnString(QString::fromUtf8(c.line), 10);
    EXPECT_EQ(t.title, QString::fromUtf8(c.title));
    EXPECT_EQ(t.fieldName, QString::fromUtf8(c.field));
    EXPECT_EQ(t.width, c.width * 10);
    EXPECT_EQ(t.index, c.index);
    EXPECT_EQ(t.visible, c.visible);
    EXPECT_EQ(t.textColor, c.textColor);
    EXPECT_EQ(t.color, c.color);
}

// After the width, the first optional part is told by its form: a number is the index, v hides, V
// shows. Colours need that place filled, if only by an empty part, as in "5;;clRed;clYellow". The
// prefix before a dot is dropped from "S.Summa" but not from the Cyrillic "Сумма.Итог". A colour
// given as "$00123456" is ignored here, although a stored layout accepts it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnString,
    ::testing::Values(
        ColumnStringCase{"prefix_dropped", "Сумма;S.Summa;12", "Сумма", "Summa", 12, -1, true, clWindowText, clWindow},
        ColumnStringCase{"lower_v_hides", "Код;Code;5;v", "Код", "Code", 5, -1, false, clWindowText, clWindow},
        ColumnStringCase{"upper_V_shows", "Код;Code;5;V", "Код", "Code", 5, -1, true, clWindowText, clWindow},
        ColumnStringCase{"index_then_v", "Код;Code;5;3;v", "Код", "Code", 5, 3, false, clWindowText, clWindow},
        ColumnStringCase{"colours_after_empty_token", "Код;Code;5;;clRed;clYellow", "Код", "Code", 5, -1, true, clRed,
                         clYellow},
        ColumnStringCase{"cyrillic_field_keeps_dot", "Итого;Сумма.Итог;10", "Итого", "Сумма.Итог", 10, -1, true,
                         clWindowText, clWindow},
        ColumnStringCase{"number_without_name_is_default", "Код;Code;5;;$00123456", "Код", "Code", 5, -1, true,
                         clWindowText, clWindow},
        ColumnStringCase{"title_untrimmed_field_trimmed", " Имя ; E.Name ; 8 ", " Имя ", "Name", 8, -1, true,
                         clWindowText, clWindow}),
    [](const ::testing::TestParamInfo<ColumnStringCase>& info) { return std::string(info.param.name); });

class BadColumnString : public ::testing::TestWithParam<const char*> {};

TEST_P(BadColumnString, raises_the_format_error_quoting_line_and_pattern)
{
    const QString line = QString::fromUtf8(GetParam());
    try {
        ParseColumnString(line, 10);
        // FAIL leaves the test by returning, so the catch below sees only what the parser throws.
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Неверный формат в строке ") + line
                                   + QStringLiteral(".Должно быть \"Title;[Prefix.]FieldName;Width[;Index][;v(V)]"
                                                    "[;TextColor][;FonColor]\""));
    }
}

// In turn: a colour right after the width with no empty part between, an empty width, a width that
// is no number, and a title alone.
INSTANTIATE_TEST_SUITE_P(Cases, BadColumnString,
                         ::testing::Values("Код;Code;5;clRed", "Код;Code;;v", "Код;Code;abc", "Код"));

TEST(ColumnStringColour, an_unknown_colour_name_raises_the_conversion_error)
{
    // The empty part makes the last one a colour, so the failure lies in converting the name and
    // not in the format. Only the exception's type is checked.
    EXPECT_THROW(ParseColumnString(QStringLiteral("Код;Code;5;;clNoSuch"), 10), Exception);
}

// A grid with the template's columns on a window class of its own, the
// user's settings in a temporary file.
class Template : public ::testing::Test {
protected:
    // An invalid temporary directory ends the setup at once, since the settings file would have
    // nowhere to live.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        Make();
    }
    // The template goes before the grid it was given, and the shared settings pointer is cleared
    // before the fixture's members, and with them the settings object, are destroyed.
    void TearDown() override
    {
        templ.reset();
        grid.reset();
        SetUserSettings(nullptr);
    }
    // Replaces grid and template but keeps the settings, so calling it in the middle of a test
    // stands for opening the window again. The old template is dropped before its grid.
    void Make()
    {
        templ.reset();
        grid = std::make_unique<TLwDBGrid>();
        templ = std::make_unique<TGridTemplate>();
        templ->SetGrid(grid.get());
    }
    ILwDBGrid* Face() { return grid->GridInterface(); }
    // Reads the columns by position, so the result is the order on screen and not the order of the
    // strings.
    QStringList FieldOrder()
    {
        QStringList names;
        for (int i = 0; i < Face()->GetColumnCount(); ++i)
            names << Face()->GetColumnFieldName(Face()->GetColumn(i));
        return names;
    }
    // The column is looked up by field name, so the answer holds after columns have been moved.
    bool Visible(const QString& field) { return Face()->GetColumnVisible(FindColumnByFieldName(Face(), field)); }
    int Width(const QString& field) { return Face()->GetColumnWidth(FindColumnByFieldName(Face(), field)); }

    // "E.Name DESC" carries both a prefix and a sort word; the field must still come out as plain
    // Name.
    const QStringList lines{QStringLiteral("Код;Code;5"), QStringLiteral("Имя;E.Name DESC;20"),
                            QStringLiteral("Сумма;Summa;10")};
    // Members are destroyed in reverse order, so the directory outlives the settings object whose
    // file lies in it.
    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<TLwDBGrid> grid;
    std::unique_ptr<TGridTemplate> templ;
};

TEST_F(Template, builds_the_grid_columns_from_its_strings)
{
    templ->SetDefFields(lines);
    EXPECT_EQ(FieldOrder(), (QStringList{"Code", "Name", "Summa"}));
    EXPECT_EQ(Face()->GetColumnCaption(Face()->GetColumn(1)), QStringLiteral("Имя"));
    EXPECT_EQ(Width("Summa"), 10 * templ->AvgCharWidth());
}

TEST_F(Template, a_column_as_wide_as_a_date_or_an_amount_shows_it_whole)
{
    // The widths of the lists are counted in characters: "Действ.с" is 10
    // wide for "31.12.2026", an amount 8 wide for "53130,47". The cell's
    // text margins come on top of the text.
    templ->SetDefFields({QStringLiteral("Действ.с;BegDate;10"), QStringLiteral("Сумма;Summa;8")});
    const QFontMetricsF metrics(grid->font());
    // Text margins on both sides and the grid line.
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid.get()) + 1) + 1;
    // Rounds the text width up before adding the margins; rounding down could accept a column one
    // pixel too narrow.
    const auto needs = [&](const char* text) {
        return int(std::ceil(metrics.horizontalAdvance(QString::fromUtf8(text)))) + margins;
    };
    EXPECT_GE(Width("BegDate"), needs("31.12.2026"));
    EXPECT_GE(Width("Summa"), needs("53130,47"));
}

TEST_F(Template, orders_columns_by_their_index)
{
    // The indexes 2, 0, 1 put B first, C second and A last.
    templ->SetDefFields({QStringLiteral("А;A;5;2"), QStringLiteral("Б;B;5;0"), QStringLiteral("В;C;5;1")});
    EXPECT_EQ(FieldOrder(), (QStringList{"B", "C", "A"}));
}

TEST_F(Template, a_bad_string_leaves_no_templates_and_the_grid_its_columns)
{
    templ->SetDefFields(lines);
    // The failing call empties the template's list but leaves the columns built by the first call
    // in place.
    EXPECT_THROW(templ->SetDefFields({QStringLiteral("Код;Code;x")}), Exception);
    EXPECT_TRUE(templ->Templates().empty());
    EXPECT_EQ(FieldOrder(), (QStringList{"Code", "Name", "Summa"}));
}

TEST_F(Template, keeps_widths_order_and_a_hidden_column_in_the_users_file)
{
    templ->SetDefFields(lines);
    Face()->SetColumnWidth(FindColumnByFieldName(Face(), "Code"), 77);
    // Moving Summa to the front gives Summa, Code, Name, so position 2 in the next step is Name.
    Face()->SetColumnIndex(FindColumnByFieldName(Face(), "Summa"), 0);
    templ->HideColumn(2); // Name, now third
    templ->SaveToIni(QStringLiteral("X"));
    // The file holds the width in pixels and not in characters, followed by v for a hidden column.
    EXPECT_EQ(settings->ReadString(templ->SectionName("X"), "Name", ""),
              QString::number(20 * templ->AvgCharWidth()) + ";v");

    Make();
    templ->SetDefFields(lines);
    templ->LoadFromIni(QStringLiteral("X"));
    EXPECT_EQ(FieldOrder(), (QStringList{"Summa", "Code", "Name"}));
    EXPECT_EQ(Width("Code"), 77);
    EXPECT_FALSE(Visible("Name"));
    EXPECT_TRUE(Visible("Summa"));
    templ->ShowAllColumns();
    EXPECT_TRUE(Visible("Name"));
    // Hiding does not cost the column its width: the 20 characters come back through the file.
    EXPECT_EQ(Width("Name"), 20 * templ->AvgCharWidth());
}

TEST_F(Template, ignores_a_stored_layout_of_a_lower_version)
{
    // The layout is saved under version 1 with Code hidden and loaded under version 2, so Code
    // must stay visible as the strings have it.
    templ->Version = 1;
    templ->SetDefFields(lines);
    templ->HideColumn(0);
    templ->SaveToIni(QString());
    Make();
    templ->Version = 2;
    templ->SetDefFields(lines);
    templ->LoadFromIni(QString());
    EXPECT_TRUE(Visible("Code"));
}

TEST_F(Template, restores_colours_given_as_numbers_from_a_stored_layout)
{
    templ->SetDefFields(lines);
    const QString section = templ->SectionName(QString());
    // Written straight into the section as width in pixels, text colour and background colour.
    settings->WriteString(section, "Code", "50;$00123456;clYellow");
    templ->LoadFromIni(QString());
    TLwGridColumn* code = FindColumnByFieldName(Face(), "Code");
    // The dollar sign marks a hexadecimal number, so "$00123456" gives 0x123456.
    EXPECT_EQ(Face()->GetColumnTextColor(code), 0x123456);
    EXPECT_EQ(Face()->GetColumnColor(code), clYellow);
    EXPECT_EQ(Face()->GetColumnWidth(code), 50);
    // Columns the layout does not name are hidden.
    EXPECT_FALSE(Visible("Summa"));
}

TEST_F(Template, refuses_a_component_that_is_no_grid)
{
    QObject plain;
    try {
        templ->SetGrid(&plain);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("(TGridTemplate) not Component is ILwDBGrid"));
    }
}

} // namespace
