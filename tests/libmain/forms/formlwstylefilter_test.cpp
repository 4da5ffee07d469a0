/*
 * Checks the filter page that the style dialog shows for a list window with a filter. TDocFiltered
 * puts its filter's condition into its query, so an edit on the page can be followed from the
 * dialog through the filter to the rows read from the server. OpenFiltered must come before
 * Settings, which triggers the list's menu item and acts on the dialog in a modal runner. The last
 * fixture builds the dialog by hand instead, to choose the page it opens on.
 */
#include "libmain/forms/formlwstyle.h"

#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltinilist.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltstring.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/settings/aliasfile.h"
#include "tests/libmain/filter/gui/flttyping.h"
#include "tests/libmain/forms/doctools.h"
#include "tests/support/casenames.h"
#include "tests/support/modalrunnerfor.h"

#include <QCheckBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// The documents' list with a filter on the beginning of the name.
class TDocFiltered : public TDocTools {
public:
    TDocFiltered()
    {
        GetFilter()->Title = QStringLiteral("Документы (Фильтр)");
        name = AddFltString(GetFilter(), nullptr, 99, fsoSubLStr, QStringLiteral("name"), QString(),
                            QStringLiteral("Название"), QStringLiteral("FltName"));
        // Called once the filter and its field exist, so that the operations are collected from
        // the complete list.
        CollectOperations();
    }
    // The text must be set before the base method runs, since that works on the query. The
    // condition is taken anew at each call, so a changed filter takes effect when the list is read
    // again.
    void PrepareQuery() override
    {
        qSelect()->SetSqlText(QStringLiteral("SELECT * FROM doc ") + GetWhereClause() + QStringLiteral(" ORDER BY id"));
        TFormDataSet::PrepareQuery();
    }
    TFltString* name;
};

class StyleDialogFilterPage : public DocToolsTest {
protected:
    void SetUp() override
    {
        DocToolsTest::SetUp();
        UseFltIniFile(dir.filePath(QStringLiteral("test.flt")));
        modes = CustomerModes();
    }
    // The list goes before the base is torn down, because it was opened on what the base set up.
    // The runner is dropped first, so no later dialog runs into a callback of this test.
    void TearDown() override
    {
        SetModalRunner(nullptr);
        SetCustomerModes(modes);
        filtered.reset();
        UseFltIniFile(QString());
        DocToolsTest::TearDown();
    }
    TDocFiltered* OpenFiltered()
    {
        filtered = std::make_unique<TDocFiltered>();
        filtered->Execute();
        QApplication::processEvents();
        return filtered.get();
    }
    // The user opens the list's settings ("Cтиль отображения ..."), does
    // what act does and presses the button.
    void Settings(const std::function<void(TFormLwStyle&)>& act, bool ok)
    {
        SetModalRunnerFor<TFormLwStyle>([&](TFormLwStyle& dialog) {
            dialog.show();
            QApplication::processEvents();
            act(dialog);
            (ok ? dialog.BtnOk() : dialog.BtnCancel())->click();
            return dialog.result();
        });
        filtered->MenuItem(QStringLiteral("nLwStyle"))->trigger();
    }
    // Reads the rows the list holds in memory, in their order, without asking the server again.
    QStringList Shown() const
    {
        QStringList names;
        TLwDataSet* data = filtered->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            names << data->RowText(row, data->FieldIndex(QStringLiteral("name")));
        return names;
    }
    // Asks the server directly, past the list and its filter, for an independent answer. The order
    // by id is that of the list, so the two results can be compared as they are. The condition
    // goes into the SQL text unchanged.
    QStringList ServerNames(const QString& condition)
    {
        const PgResult r =
            admin.Exec(QStringLiteral("SELECT name FROM doc WHERE ") + condition + QStringLiteral(" ORDER BY id"));
        QStringList names;
        for (int i = 0; i < r.RowCount(); ++i)
            names << r.ValueAt(i, 0).toString();
        return names;
    }

    QString modes;
    std::unique_ptr<TDocFiltered> filtered;
};

TEST_F(StyleDialogFilterPage, the_filter_edited_on_its_page_reads_the_list_again_and_can_be_asked_before_opening)
{
    OpenFiltered();
    ASSERT_EQ(Shown().size(), 5);
    bool embedded = false;
    Settings(
        [&](TFormLwStyle& dialog) {
            ASSERT_TRUE(dialog.PageVisible(dialog.PgFlt()));
            ASSERT_NE(dialog.FltForm(), nullptr);
            // Three things together: the filter form sits in the page's panel, it is visible
            // there, and its own OK button is hidden, since the dialog's button takes over.
            embedded = dialog.FltForm()->parentWidget() == dialog.PFltClient()
                       && dialog.FltForm()->isVisibleTo(dialog.PFltClient())
                       && !dialog.FltForm()
                               ->findChild<QPushButton*>(QStringLiteral("ButOk"))
                               ->isVisibleTo(dialog.PFltClient());
            EXPECT_TRUE(dialog.EFltCall()->isEnabled());
            EXPECT_FALSE(dialog.EFltCall()->isChecked());
            dialog.PageControl1()->setCurrentWidget(dialog.PgFlt());
            TypeIntoFltLine(dialog.FltForm(), QStringLiteral("Название"), QStringLiteral("п"));
            QTest::mouseClick(dialog.EFltCall(), Qt::LeftButton);
        },
        true);
    EXPECT_TRUE(embedded);
    // ILIKE ignores case, so "п" finds "Приказ". The collation is named because case folding of
    // Cyrillic letters depends on it.
    const QStringList expected = ServerNames(QStringLiteral("name::text COLLATE \"C.utf8\" ILIKE 'п%'"));
    // Fixes the expected names as well, so that two empty lists cannot pass as equal.
    EXPECT_EQ(expected, (QStringList{QStringLiteral("Приказ"), QStringLiteral("Приход")}));
    EXPECT_EQ(Shown(), expected);
    EXPECT_TRUE(filtered->name->IsOn());
    EXPECT_TRUE(filtered->Filtered);
    // The ticked EFltCall is kept in two places: in the list's Filtered and in the settings, under
    // the list's own GetIniSection().
    EXPECT_TRUE(settings->ReadBool(QStringLiteral("Filtered"), filtered->GetIniSection(), false));
}

TEST_F(StyleDialogFilterPage, cancel_puts_the_filter_back_and_leaves_the_list_as_it_was)
{
    OpenFiltered();
    Settings(
        [&](TFormLwStyle& dialog) {
            dialog.PageControl1()->setCurrentWidget(dialog.PgFlt());
            TypeIntoFltLine(dialog.FltForm(), QStringLiteral("Название"), QStringLiteral("п"));
            // The page edits the list's live filter, which is already on before any button is
            // pressed. Cancel therefore has to undo the change and not merely skip saving it.
            EXPECT_TRUE(filtered->name->IsOn());
            QTest::mouseClick(dialog.EFltCall(), Qt::LeftButton);
        },
        false);
    EXPECT_FALSE(filtered->name->IsOn());
    EXPECT_EQ(filtered->name->GetRowText(0), QString());
    EXPECT_EQ(Shown().size(), 5);
    EXPECT_FALSE(filtered->Filtered);
    EXPECT_FALSE(settings->ReadBool(QStringLiteral("Filtered"), filtered->GetIniSection(), false));
}

TEST_F(StyleDialogFilterPage, a_value_the_filter_refuses_keeps_the_dialog_open)
{
    OpenFiltered();
    // Refuses a value of one letter: "п" has size 1 and keeps the dialog open, "нак" has size 3
    // and passes. A filter that is off is not checked.
    filtered->GetFilter()->OnCheckField = [](TDBFlt*, TFltField* field, bool& checked, QString& message) {
        if (field->IsOn() && field->GetRowText(0).size() < 2) {
            checked = false;
            message += QStringLiteral("не меньше двух букв");
        }
    };
    bool stayed = false;
    Settings(
        [&](TFormLwStyle& dialog) {
            dialog.PageControl1()->setCurrentWidget(dialog.PgFlt());
            TypeIntoFltLine(dialog.FltForm(), QStringLiteral("Название"), QStringLiteral("п"));
            // This first OK is pressed inside the callback and must be refused. Settings presses
            // the second one after the text has been replaced.
            dialog.BtnOk()->click();
            stayed = dialog.isVisible();
            TypeIntoFltLine(dialog.FltForm(), QStringLiteral("Название"), QStringLiteral("нак"));
        },
        true);
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("не меньше двух букв")));
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Накладная")});
}

// In the customer mode "ZOZ" the dialog of a list shows only the page it
// opens on, and loses its menu when that is not the tool-bar page.
struct ZozCase {
    const char* name;
    bool zoz;
    bool onFilterPage;
    QStringList pages;
    // Whether the dialog's main menu is expected to be visible.
    bool menu;
};

void PrintTo(const ZozCase& c, std::ostream* os)
{
    *os << c.name;
}

class StyleDialogZoz : public StyleDialogFilterPage, public ::testing::WithParamInterface<ZozCase> {};

TEST_P(StyleDialogZoz, a_list_in_zoz_mode_sees_only_the_page_it_asked_for)
{
    const ZozCase& c = GetParam();
    SetCustomerModes(c.zoz ? QStringLiteral("ZOZ") : QString());
    OpenFiltered();
    // Built directly and not through the menu item, so that the test can select the start page
    // before the dialog runs.
    TFormLwStyle dialog(filtered.get());
    dialog.SetListWindow(filtered.get());
    dialog.SetFilter(filtered->GetFilter());
    dialog.SetPageVisible(dialog.PgFlt(), true);
    if (c.onFilterPage)
        dialog.PageControl1()->setCurrentWidget(dialog.PgFlt());
    // Comes after the filter and the current page are set, so the dialog is prepared with both
    // already known.
    dialog.InitCard(kOpChange, nullptr);
    QStringList pages;
    bool menu = false;
    SetModalRunnerFor<TFormLwStyle>([&](TFormLwStyle& d) {
        d.show();
        QApplication::processEvents();
        for (int i = 0; i < d.PageControl1()->count(); ++i)
            if (d.PageControl1()->isTabVisible(i))
                pages << d.PageControl1()->widget(i)->objectName();
        menu = d.MainMenu()->isVisibleTo(&d);
        d.BtnCancel()->click();
        return d.result();
    });
    // The runner ends with Cancel, so Execute gives false; pages and menu were filled while the
    // dialog was open.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(menu, c.menu);
}

// Without ZOZ both pages show. With it the start page alone remains: PgGrid keeps the menu, PgFlt
// goes without it.
INSTANTIATE_TEST_SUITE_P(StyleDialog, StyleDialogZoz,
                         ::testing::Values(ZozCase{"plain_tool_bar_page", false, false, {"PgGrid", "PgFlt"}, true},
                                           ZozCase{"zoz_tool_bar_page", true, false, {"PgGrid"}, true},
                                           ZozCase{"zoz_filter_page", true, true, {"PgFlt"}, false}),
                         PrintedCaseName());

} // namespace
