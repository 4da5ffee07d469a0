/*
 * Drives the configuration window the way a clerk does, with mouse and keyboard, over settings
 * stored in ZpIniFile. Global rights choose which pages and buttons appear, so every test sets
 * them through Open before the window is built. Loaded settings fill the controls, and saving
 * writes them back in one fixed spelling. The remaining tests turn the pages to check the report
 * lines, the absence of messages about rights, and the captions.
 */
#include "davoruz/certs/gui/griddocsset.h"
#include "davoruz/core/gui/armcfgform.h"
#include "davoruz/core/gui/headedpage.h"
#include "davoruz/core/incrights.h"
#include "davoruz/core/incsettings.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "tests/davoruz/certs/docsetfixture.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

namespace {

using davoruz::TArmCfgForm;

// The configuration window over stored settings: the import column written
// in lower case and the rouble rounding stored as "2".
class ArmCfgWindowsTest : public DocSetDatabaseTest {
protected:
    void SetUp() override
    {
        DocSetDatabaseTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES"
                            " ('IncMainPars', 'Период для импорта из Вагебука', 'calcmy'),"
                            " ('Отч_РасчПоАвПлат', 'Отч_ОкрДоРуб', '2'),"
                            " ('Отч_РасчПоАвПлат', 'Отч_РегрШкала', 'нет'),"
                            " ('Отч_РасчПоАвПлат', 'Отч_РазделРазряд', '1')"));
        // The settings are loaded after the insert, as rows added later would not be in the loaded
        // copy the window shows.
        ASSERT_TRUE(LoadIncSettings());
    }
    // The window goes first, while the database it works on still exists. The rights are global
    // and are put back to their defaults so that they don't leak into the next test.
    void TearDown() override
    {
        form_.reset();
        IncRights() = TIncRights();
        DocSetDatabaseTest::TearDown();
    }
    // The rights are set before the window is created. The reference is valid until the next Open
    // or a reset of form_. On a second call the new window is built before the old one is
    // destroyed, because the assignment comes last.
    TArmCfgForm& Open(int links, int config)
    {
        IncRights().LinksLevel = links;
        IncRights().ConfigLevel = config;
        form_ = std::make_unique<TArmCfgForm>();
        form_->Open();
        form_->show();
        QApplication::processEvents();
        return *form_;
    }
    // Reads the stored text from the table, not the loaded settings, so it shows what saving
    // really wrote.
    QString Option(const char* name)
    {
        return Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='Отч_РасчПоАвПлат' AND Name='%1'")
                          .arg(QString::fromUtf8(name)));
    }

    std::unique_ptr<TArmCfgForm> form_;
};

TEST_F(ArmCfgWindowsTest, the_rights_choose_the_pages_and_the_save_button)
{
    // Two sets of rights and what each must show: the pages 0 and 3, the save button, and the add
    // button on the page of payroll tasks.
    struct Case {
        int links, config;
        bool linkPages, save, docsAdd;
    };
    for (const Case& c : {Case{0, 1, false, false, false}, Case{1, 2, true, true, true}}) {
        TArmCfgForm& form = Open(c.links, c.config);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Настройка"));
        EXPECT_EQ(form.Pages()->isTabVisible(0), c.linkPages) << c.links;
        EXPECT_EQ(form.Pages()->isTabVisible(3), c.linkPages) << c.links;
        EXPECT_EQ(form.BtnOk()->isVisible(), c.save) << c.config;
        EXPECT_EQ(form.BtnOk()->text(), QStringLiteral("Сохранить"));
        // The page is turned to before its form is asked for, since ExistingPageForm is expected
        // to give a form that is already there.
        form.Pages()->setCurrentIndex(2);
        QApplication::processEvents();
        auto* docs = qobject_cast<davoruz::TGridDocsSet*>(form.ExistingPageForm(2));
        ASSERT_NE(docs, nullptr);
        QAction* add = docs->Button(QStringLiteral("BtnAdd"));
        // A toolbar without the button counts the same as a hidden or disabled one.
        EXPECT_EQ(add && add->isVisible() && add->isEnabled(), c.docsAdd) << c.links;
        if (c.linkPages)
            Shot(form, "armcfgform");
        // The window is closed before the next pass changes the global rights under it.
        form_.reset();
    }
}

TEST_F(ArmCfgWindowsTest, stored_values_show_as_options_and_save_back_as_the_programs_write_them)
{
    TArmCfgForm& form = Open(2, 2);
    EXPECT_EQ(form.EPeriod()->currentText(), QStringLiteral("По расчетному периоду"));
    EXPECT_TRUE(form.ERoundRub()->isChecked()) << "\"2\" reads as on";
    EXPECT_FALSE(form.EEsnRegress()->isChecked()) << "a word reads as off";
    EXPECT_TRUE(form.ESeparator()->isChecked());
    // The check box has to be on the visible page to receive the click.
    form.Pages()->setCurrentIndex(3);
    QApplication::processEvents();
    // The click lands 8 pixels from the left edge, on the box itself, because the widget may be
    // wider than its text and a click in the empty part would not toggle it.
    QTest::mouseClick(form.EEsnRegress(), Qt::LeftButton, Qt::NoModifier, QPoint(8, form.EEsnRegress()->height() / 2));
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    QApplication::processEvents();
    // Saving also closes the window.
    EXPECT_FALSE(form.isVisible());
    // The clerk did not touch this option, yet its stored "2" becomes the plain "1".
    EXPECT_EQ(Option("Отч_ОкрДоРуб"), QStringLiteral("1"));
    // The word read as off, and the one click turned it on.
    EXPECT_EQ(Option("Отч_РегрШкала"), QStringLiteral("1"));
    EXPECT_EQ(Option("Отч_РазделРазряд"), QStringLiteral("1"));
    // The lower-case column name is written back in its proper spelling, although the choice was
    // not changed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='IncMainPars'"
                                    " AND Name='Период для импорта из Вагебука'")),
              QStringLiteral("CalcMY"));

    // Cancel drops the options; "Сохранить" writes the other column.
    const auto chooseReportMonth = [this](bool save) {
        // Opens a fresh window, so the choice starts from the saved state and not from what the
        // previous window was left with.
        TArmCfgForm& again = Open(2, 2);
        again.Pages()->setCurrentIndex(1);
        QApplication::processEvents();
        again.EPeriod()->setFocus();
        // One step up in the list moves from the calculation month to the report month. The key
        // needs the focus set just before.
        QTest::keyClick(again.EPeriod(), Qt::Key_Up);
        QTest::mouseClick(save ? again.BtnOk() : again.BtnCancel(), Qt::LeftButton);
        QApplication::processEvents();
    };
    // The cancelled change runs first: after a saved one, the column would already be RepMY and a
    // leak could not be seen.
    chooseReportMonth(false);
    EXPECT_EQ(ImportPeriodColumn(), QStringLiteral("CalcMY"));
    chooseReportMonth(true);
    EXPECT_EQ(ImportPeriodColumn(), QStringLiteral("RepMY"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='IncMainPars'"
                                    " AND Name='Период для импорта из Вагебука'")),
              QStringLiteral("RepMY"));
}

TEST_F(ArmCfgWindowsTest, the_report_lines_show_their_fixed_names)
{
    // A code without a fixed name, which must be shown as "Строка" followed by the code itself.
    AddType(12, QStringLiteral("Другая___"));
    TArmCfgForm& form = Open(0, 0);
    form.Pages()->setCurrentIndex(5);
    QApplication::processEvents();
    auto* list = qobject_cast<davoruz::TGridIncTypeCfg*>(form.ExistingPageForm(5));
    ASSERT_NE(list, nullptr);
    // The names are read from column 1 of the grid's model, so rows scrolled out of view are
    // included.
    QAbstractItemModel* model = list->Grid()->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->data(model->index(row, 1)).toString();
    EXPECT_TRUE(names.contains(QStringLiteral("(до 280000) База для лиц 1966г и старше")))
        << names.join(u';').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Строка Другая___"))) << names.join(u';').toStdString();
}

// The report lines are there to be read: a clerk who opens the window turns
// to each of their pages and sees the lines, whatever else his rights
// allow, and is told of no right he lacks.
TEST_F(ArmCfgWindowsTest, every_page_the_clerk_turns_to_shows_its_lines_without_a_word_of_rights)
{
    // One line each of kinds 12 and 13, so that the two lists checked below cannot be empty merely
    // for lack of data.
    AddType(12, QStringLiteral("Другая___"));
    AddType(13, QStringLiteral("ПфрСтрока_"));
    // No rights and high rights must give the same result.
    for (const int level : {0, 3}) {
        TArmCfgForm& form = Open(level, level);
        // Messages shown before this point, such as those on opening, are left out of the
        // comparison.
        const qsizetype told = dialogs_.MessageTexts().size();
        QTabBar* tabs = form.Pages()->tabBar();
        for (int page = 0; page < tabs->count(); ++page) {
            // Tabs hidden for want of rights cannot be clicked and are no failure here.
            if (!tabs->isTabVisible(page))
                continue;
            // A real click on the tab takes the clerk's own way to the page, with whatever checks
            // hang on it.
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(page).center());
            QApplication::processEvents();
            EXPECT_EQ(form.Pages()->currentIndex(), page) << level;
        }
        EXPECT_EQ(dialogs_.MessageTexts().mid(told), QStringList()) << level;
        for (const int page : {5, 6}) {
            auto* list = qobject_cast<davoruz::TGridIncTypeCfg*>(form.ExistingPageForm(page));
            ASSERT_NE(list, nullptr) << page;
            EXPECT_TRUE(list->CanView()) << level << " " << page;
            EXPECT_GT(list->Grid()->model()->rowCount(), 0) << level << " " << page;
        }
        form_.reset();
    }
}

// The tab bar shows short captions: the whole title of each page stands as
// its heading and as its tab's tip; the two pages the messages name keep
// their whole title on the tab.
TEST_F(ArmCfgWindowsTest, each_page_shows_its_whole_title)
{
    // The caption on the tab and the whole title. Where the two are equal, the page needs neither
    // heading nor tip.
    struct Case {
        int page;
        const char* tab;
        const char* title;
    };
    const Case cases[] = {
        {0, "Группы", "Группы доходов и вычетов"},
        {1, "Настройка на \"Вагебук\"", "Настройка на \"Вагебук\""},
        {2, "2-НДФЛ", "2-НДФЛ в задания"},
        {3, "Единый соц.налог", "Единый соц.налог"},
        {4, "Расчеты ЕСН", "Расчеты по авансовым платежам по ЕСН"},
        {5, "Взносы", "Расчет по авансовым платежам по страховым взносам"},
        {6, "ПФР", "Пенсионный фонд"},
        {7, "РСВ с 2014", "РСВ с 2014"},
    };
    TArmCfgForm& form = Open(3, 3);
    for (const Case& c : cases) {
        const QString tab = QString::fromUtf8(c.tab);
        const QString title = QString::fromUtf8(c.title);
        EXPECT_EQ(form.Pages()->tabText(c.page), tab);
        // Page 4 shows "Расчеты ЕСН" on its tab and so must carry the long title as its heading.
        // For page 7 both texts are equal and the heading is empty.
        EXPECT_EQ(PageHeading(form.Pages()->widget(c.page)), tab == title ? QString() : title) << c.page;
        EXPECT_EQ(form.Pages()->tabToolTip(c.page), tab == title ? QString() : title) << c.page;
    }
}

} // namespace
