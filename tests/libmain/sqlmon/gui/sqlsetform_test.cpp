/*
 * Drives the settings dialog of the SQL editor through clicks and typed keys, then checks the
 * editor, the dialog's sample and the stored settings. A modal runner set by the fixture takes the
 * place of a waiting dialog: it shows the dialog, calls the test's drive function on it and hands
 * back the result, so EditSqlEditorSettings runs through in one call. A test therefore has to set
 * drive before it opens the dialog. The settings lie in a file in a temporary folder, which lets a
 * test see exactly which keys were written.
 */
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/sqlhighlighter.h"
#include "libmain/forms/editstrings.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "libmain/sqlmon/gui/sqleditlook.h"
#include "libmain/sqlmon/gui/sqlsetform.h"
#include "tests/support/colorpick.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using K = TSqlTokenKind;

// The program settings on a file of the test, an editor to set up, and the
// settings dialog driven by the test.
class SqlEditorSettings : public ::testing::Test {
protected:
    SqlEditorSettings()
    {
        SetProgramSettings(&ini);
        // The lambda holds this, so the destructor has to put the earlier runner back; otherwise a
        // dialog opened later would call into a destroyed fixture.
        previous = SetModalRunner([this](QDialog& d) {
            d.show();
            // One runner serves two dialogs, because a click on BtnTables inside drive opens the
            // list dialog while the settings dialog is still being driven. The type tells them
            // apart.
            if (auto* form = qobject_cast<TSqlSetForm*>(&d)) {
                shownForm = form;
                if (drive)
                    drive(*form);
            } else if (auto* list = qobject_cast<TFormEditStrings*>(&d)) {
                list->Memo()->setPlainText(QStringLiteral("Сотрудники\nUsrList"));
                QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
            }
            return d.result();
        });
    }
    ~SqlEditorSettings() override
    {
        SetModalRunner(previous);
        SetProgramSettings(nullptr);
    }

    template <class T>
    static T* Find(QWidget& form, const char* name)
    {
        // The lookup needs both the object name and the type to match, and a failure prints the
        // name that was not found.
        T* w = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void Click(QWidget& form, const char* name) { QTest::mouseClick(Find<QWidget>(form, name), Qt::LeftButton); }
    // Choosing the row decides which attribute the later style and colour clicks change. ASSERT_EQ
    // leaves only this helper, not the test that called it.
    static void SelectAttribute(QWidget& form, const QString& name)
    {
        auto* list = Find<QListWidget>(form, "eParams");
        const auto items = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        list->setCurrentItem(items.first());
    }
    QString Value(const QString& key) const
    {
        // No test expects this default as a value, so a missing key cannot pass for a stored one.
        return ini.ReadString(QStringLiteral("SQLHLSets"), key, QStringLiteral("<none>"));
    }

    // Declared before ini, so the folder exists when the file's path is built and is removed only
    // after ini is gone.
    QTemporaryDir dir;
    TLwSqlIniFile ini{dir.filePath(QStringLiteral("p.ini"))};
    TSqlEdit editor;
    std::function<void(TSqlSetForm&)> drive;
    TSqlSetForm* shownForm = nullptr;
    TModalRunner previous;
};

TEST_F(SqlEditorSettings, applied_changes_reach_the_editor_and_only_they_are_written)
{
    drive = [](TSqlSetForm& form) {
        SelectAttribute(form, QStringLiteral("Comment"));
        Click(form, "cbBold");
        Click(form, "cbUnder");
        auto* edge = Find<QSpinBox>(form, "eEdge");
        // With the old value selected the typed digits replace it; without this they would be
        // inserted into the number already there.
        edge->selectAll();
        QTest::keyClicks(edge, QStringLiteral("100"));
        EXPECT_EQ(form.Sample()->RightEdge(), 100);
        Click(form, "BtnOk");
    };
    EditSqlEditorSettings(&editor);
    // Comments are italic by default, so the clicks on bold and underline add two flags to one
    // already set.
    const int comment = fsItalic | fsBold | fsUnderline;
    EXPECT_EQ(editor.Highlighter()->Attribute(K::Comment).Style, comment);
    EXPECT_EQ(editor.RightEdge(), 100);
    // Only the two values that were changed are stored; everything left at its default stays out
    // of the file.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("SQLHLSets")),
              (QStringList{QStringLiteral("Comment_Style"), QStringLiteral("Edge")}));
    EXPECT_EQ(StrToFontStyle(Value(QStringLiteral("Comment_Style"))), comment);
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("Font")).isEmpty());

    // Another editor of the program takes the same look.
    TSqlEdit other;
    // This editor never saw the dialog, so its look comes from the stored settings. What is not
    // stored falls back to the default: bold reserved words and a gutter of 30.
    LoadSqlEditorLook(other);
    EXPECT_EQ(other.Highlighter()->Attribute(K::Comment).Style, comment);
    EXPECT_EQ(other.Highlighter()->Attribute(K::ReservedWord).Style, fsBold);
    EXPECT_EQ(other.RightEdge(), 100);
    EXPECT_EQ(other.GutterWidth(), 30);
}

TEST_F(SqlEditorSettings, a_plain_look_round_trips_without_writing_anything)
{
    drive = [](TSqlSetForm& form) { Click(form, "BtnOk"); };
    EditSqlEditorSettings(&editor);
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("SQLHLSets")).isEmpty());
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("Font")).isEmpty());
}

TEST_F(SqlEditorSettings, an_empty_stored_style_is_plain_even_for_reserved_words)
{
    // An empty value differs from a missing key: it gives the plain style 0, while without the key
    // reserved words stay bold.
    ini.WriteString(QStringLiteral("SQLHLSets"), QStringLiteral("Reserved Word_Style"), QString());
    ini.WriteString(QStringLiteral("SQLHLSets"), QStringLiteral("Comment_Style"), QStringLiteral("FSBOLD,FSUNDERLINE"));
    ini.WriteInteger(QStringLiteral("SQLHLSets"), QStringLiteral("Gutter"), 45);
    LoadSqlEditorLook(editor);
    EXPECT_EQ(editor.Highlighter()->Attribute(K::ReservedWord).Style, 0);
    EXPECT_EQ(editor.Highlighter()->Attribute(K::Comment).Style, fsBold | fsUnderline);
    EXPECT_EQ(editor.GutterWidth(), 45);
}

TEST_F(SqlEditorSettings, cancel_changes_nothing)
{
    drive = [](TSqlSetForm& form) {
        SelectAttribute(form, QStringLiteral("String"));
        Click(form, "cbStrike");
        Click(form, "BtnCancel");
    };
    EditSqlEditorSettings(&editor);
    EXPECT_EQ(editor.Highlighter()->Attribute(K::String).Style, 0);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

TEST_F(SqlEditorSettings, widths_out_of_range_show_the_defaults_and_a_typed_minus_is_zero)
{
    // Neither width is one the dialog offers, so its boxes open with 30 and 80 instead of 500 and
    // 301.
    editor.SetGutterWidth(500);
    editor.SetRightEdge(301);
    drive = [](TSqlSetForm& form) {
        auto* gutter = Find<QSpinBox>(form, "eGutter");
        EXPECT_EQ(gutter->text(), QStringLiteral("30"));
        EXPECT_EQ(Find<QSpinBox>(form, "eEdge")->text(), QStringLiteral("80"));
        gutter->selectAll();
        // A lone minus is an unfinished number that the box lets stand while typing. The sample
        // follows at once and takes it as 0.
        QTest::keyClick(gutter, Qt::Key_Minus, Qt::NoModifier);
        EXPECT_EQ(gutter->text().toStdString(), "-");
        EXPECT_EQ(form.Sample()->GutterWidth(), 0);
        Click(form, "BtnCancel");
    };
    EditSqlEditorSettings(&editor);
    // The 30 shown in the box was never applied: after Cancel the editor keeps its own 500.
    EXPECT_EQ(editor.GutterWidth(), 500);
}

TEST_F(SqlEditorSettings, table_names_are_edited_as_lines_and_shown_in_the_sample)
{
    drive = [](TSqlSetForm& form) {
        SelectAttribute(form, QStringLiteral("Number"));
        Click(form, "BtnTables");
        // The two lines typed by the runner come back in lower case and sorted, so "usrlist"
        // stands before "сотрудники" although it was typed second.
        EXPECT_TRUE(
            form.Sample()->toPlainText().endsWith(QStringLiteral("Table names words:\n  usrlist\n  сотрудники")));
        EXPECT_EQ(Find<QListWidget>(form, "eParams")->currentItem()->text(), QStringLiteral("Number"));
        Click(form, "BtnOk");
    };
    EditSqlEditorSettings(&editor);
    EXPECT_EQ(editor.Highlighter()->TableNames(),
              (QStringList{QStringLiteral("usrlist"), QStringLiteral("сотрудники")}));
    EXPECT_EQ(Value(QStringLiteral("TableNamesList")), QStringLiteral("usrlist;сотрудники"));
}

TEST_F(SqlEditorSettings, colours_are_chosen_for_the_selected_attribute)
{
    ColorPicks picks(QColor(0x12, 0x34, 0x56));
    drive = [](TSqlSetForm& form) {
        SelectAttribute(form, QStringLiteral("Symbol"));
        Click(form, "BtnBackColor");
        Click(form, "BtnGuteColor");
        Click(form, "BtnOk");
    };
    EditSqlEditorSettings(&editor);
    EXPECT_EQ(picks.Shown(), 2);
    EXPECT_EQ(editor.Highlighter()->Attribute(K::Symbol).Background, QColor(0x12, 0x34, 0x56));
    // The number holds red in its lowest byte: red 0x12, green 0x34 and blue 0x56 give 0x563412.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SQLHLSets"), QStringLiteral("Symbol_Background"), 0), 0x563412);
    EXPECT_EQ(editor.GutterColor(), 0x563412);
}

TEST_F(SqlEditorSettings, an_editor_without_the_sql_highlighter_opens_nothing)
{
    TSqlEdit plain(nullptr, false);
    drive = [](TSqlSetForm&) { ADD_FAILURE() << "the dialog opened"; };
    EditSqlEditorSettings(&plain);
    EXPECT_EQ(shownForm, nullptr);
}

TEST(EditStringList, blanks_only_give_an_empty_list)
{
    auto previous = SetModalRunner([](QDialog& d) {
        // Lines of nothing but blanks are dropped, so accepting the dialog still returns true and
        // leaves the list without its former "a".
        static_cast<TFormEditStrings&>(d).Memo()->setPlainText(QStringLiteral("  \n \n"));
        d.accept();
        return d.result();
    });
    QStringList list{QStringLiteral("a")};
    EXPECT_TRUE(EditStringsDialog(QStringLiteral("Table names words"), list, true));
    EXPECT_TRUE(list.isEmpty());
    SetModalRunner(previous);
}

} // namespace
