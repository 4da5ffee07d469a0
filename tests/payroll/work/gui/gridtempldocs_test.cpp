/*
 * Drives the list of order templates and its modal cards with mouse clicks and keys, then compares
 * the grids and the tables ZpDocsTemplateHdr and ZpDocsTemplateLst with what was typed. A test
 * registers a step under a dialog's object name and then presses a button of the list; the modal
 * driver runs the step while the card is open, and the press returns only when the card has
 * closed. What a step sees of the open card goes into local variables that are checked after the
 * press. Rows made by a test are told from the prepared ones by a header number above 100.
 */
#include "payroll/work/gui/gridtempldocs.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/work/gui/gridtempllines.h"
#include "payroll/work/ordertemplates.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/hiringdata.h"
#include "tests/support/typetext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// The templates of the hiring data, kept by a clerk; each modal card runs
// the step registered for its name (none: cancelled).
class TemplDocsTest : public HiringDataTest {
protected:
    // The settings file lies in a temporary directory of its own, so nothing kept by one test
    // reaches the next. A failed ASSERT in here makes the test body be skipped, while TearDown
    // still runs.
    void SetUp() override
    {
        HiringDataTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        // Group 13 gets its name here; the first test expects it in the GrpName column.
        Exec(QStringLiteral("INSERT INTO RefWithC (Code, UsrCode, Name, Shifr, Path, Type) VALUES"
                            " (13, 13, 'Дежурные', 'Д', '\\', 'ZPGROUPS')"));
        // take() removes the step it returns, so a step serves one opening only, and a test that
        // opens the same card twice must register it again. For a name without a step it returns
        // an empty function, which is not called.
        driver = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            opened.append(dialog.objectName());
            auto step = steps.take(dialog.objectName());
            if (step)
                step(dialog);
            // A card left open would keep its modal loop running and the button press would never
            // return. A card the step has already closed is hidden and keeps its result.
            if (dialog.isVisible() && dialog.result() == 0)
                dialog.reject();
        });
    }
    // The list goes first, while the driver and the settings still exist. The shared settings
    // pointer is cleared before the object behind it is destroyed, otherwise it would dangle.
    void TearDown() override
    {
        list.reset();
        driver.reset();
        SetUserSettings(nullptr);
        settings.reset();
        HiringDataTest::TearDown();
    }
    // May be called again within a test: the new list is built first, and the assignment then
    // destroys the former one. The kind is set before Execute, so the rows are read for that kind.
    void Open(int kind)
    {
        list = std::make_unique<TGridTemplDocs>();
        list->IsChild = true;
        list->SetKind(kind);
        list->Execute();
        list->show();
        QApplication::processEvents();
    }
    // Clicks the tool button itself instead of triggering the action, so a button that is missing
    // or hidden fails the test. A failed ASSERT leaves only this helper, not the calling test.
    static void Press(TGridTools* grid, const char* button)
    {
        QAction* action = grid->Button(QString::fromLatin1(button));
        ASSERT_NE(action, nullptr) << button;
        QWidget* tool = grid->ButtonBar()->widgetForAction(action);
        ASSERT_TRUE(tool && tool->isVisible()) << button;
        QTest::mouseClick(tool, Qt::LeftButton);
        QApplication::processEvents();
    }
    // The Tab after the typing takes the focus out of the field, so that what the card does on
    // leaving it has run before the next step looks at the card.
    static void Fill(QDialog& card, const char* name, const QString& text)
    {
        auto* edit = card.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        ModalDriver::Retype(edit, text);
        ModalDriver::Key(Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Only clicks: a card that refuses its data stays open, and the step must then close it or
    // leave that to the driver.
    static void Ok(QDialog& card)
    {
        QTest::mouseClick(card.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Looks the grid up by type over the whole card, not just the chosen page, so T must be a
    // class that one page alone holds. The result may be null; an ASSERT can't be used in a
    // function that returns a value, so the callers check it.
    template <class T>
    static T* Page(QDialog& card, int index)
    {
        auto* pages = card.findChild<QTabWidget*>(QStringLiteral("PageControl"));
        pages->setCurrentIndex(index);
        QApplication::processEvents();
        return card.findChild<T*>();
    }
    // Values come in the order of the rows, so comparing the list checks the sorting too.
    QList<QString> Column(TGridTools* grid, const char* field)
    {
        QList<QString> values;
        TLwDataSet* rows = grid->GetDataSet();
        const int column = rows->FieldIndex(QString::fromLatin1(field));
        for (int row = 0; row < rows->RowCount(); ++row)
            values.append(rows->RowValue(row, column).toString());
        return values;
    }

    // Declared before the settings, as members are destroyed in reverse order and the directory
    // must outlast the file object.
    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<TGridTemplDocs> list;
    // Keyed by the dialog's object name; an entry is gone once its dialog has opened.
    QHash<QString, std::function<void(QDialog&)>> steps;
    // Object names in the order of opening, cancelled dialogs included; a card opened from another
    // card comes after it.
    QStringList opened;
};

} // namespace

// Kind 1 has four templates and kind 5 has one, which together make the five header rows that a
// later test counts.
TEST_F(TemplDocsTest, each_kind_lists_its_templates_with_all_for_an_empty_selector)
{
    Open(1);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Шаблоны по приказам о приеме на работу"));
    EXPECT_EQ(Column(list.get(), "Name"),
              (QList<QString>{QStringLiteral("Для всех"), QStringLiteral("Отдел"), QStringLiteral("Отдел, группа 13"),
                              QStringLiteral("Управление")}));
    EXPECT_EQ(Column(list.get(), "GrpName"), (QList<QString>{QStringLiteral("все"), QStringLiteral("все"),
                                                             QStringLiteral("Дежурные"), QStringLiteral("все")}));
    Open(5);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Шаблоны по приказам о переводе работников"));
    EXPECT_EQ(Column(list.get(), "Name"), QList<QString>{QStringLiteral("Перевод")});
}

// Two modal cards are nested here: the step of the template card presses "BtnAdd" on its task
// page, and the step of the line card runs inside that press.
TEST_F(TemplDocsTest, a_new_transfer_template_gets_every_characteristic_and_takes_a_task_line)
{
    Open(5);
    QString caption;
    QList<QString> przNames;
    QString param2Title;
    // Starts as true, so that a step that never ran fails the EXPECT_FALSE below.
    bool param2Enabled = true;
    steps[QStringLiteral("FormDocsTemplZdn")] = [&](QDialog& card) {
        EXPECT_NE(dynamic_cast<TFormDocsTemplZdn*>(&card), nullptr);
        Fill(card, "eNUCode", QStringLiteral("101"));
        QApplication::processEvents();
        // Read after the code was typed and left: for code 101 the second parameter has the title
        // "-" and its field is disabled.
        param2Title = card.findChild<QLabel*>(QStringLiteral("lPar3"))->text();
        param2Enabled = card.findChild<QLineEdit*>(QStringLiteral("ePSum"))->isEnabled();
        Fill(card, "ePPrc", QStringLiteral("5000"));
        Ok(card);
    };
    steps[QStringLiteral("FormTemplDocsHdr")] = [&](QDialog& card) {
        caption = card.windowTitle();
        Fill(card, "eName", QStringLiteral("Перевод в отдел"));
        Fill(card, "ePodr", QStringLiteral("110"));
        auto* prz = Page<TGridDocsTemplPrz>(card, TFormTemplDocsHdr::PagePrz);
        ASSERT_NE(prz, nullptr);
        przNames = Column(prz, "Name");
        auto* zdn = Page<TGridDocsTemplZdn>(card, TFormTemplDocsHdr::PageZdn);
        ASSERT_NE(zdn, nullptr);
        // Returns after the line card was confirmed, so the new line must already be in the grid,
        // before the template itself is confirmed.
        Press(zdn, "BtnAdd");
        EXPECT_EQ(Column(zdn, "NUCode"), QList<QString>{QStringLiteral("101")});
        Ok(card);
    };
    Press(list.get(), "BtnAdd");
    EXPECT_EQ(opened, (QStringList{QStringLiteral("FormTemplDocsHdr"), QStringLiteral("FormDocsTemplZdn")}));
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Шаблон по приказам о переводе работников")))
        << caption.toStdString();
    EXPECT_EQ(przNames.size(), 7);
    EXPECT_EQ(param2Title, QStringLiteral("-"));
    EXPECT_FALSE(param2Enabled);
    // Selectors left empty are stored as 0, not NULL: concat_ws skips NULLs, so a NULL would drop
    // a part and shorten the text.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', Kind, Name, Podr, Kat, GrpCode, ChgDate IS NOT NULL)"
                                    " FROM ZpDocsTemplateHdr WHERE ID>100")),
              QStringLiteral("5|Перевод в отдел|110|0|0|t"));
    // Kind=1 picks the task lines; the characteristics are kept in the same table with Kind=0.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', NUCode, ClcID, pPrc, pSum) FROM ZpDocsTemplateLst"
                                    " WHERE HdrCode>100 AND Kind=1")),
              QStringLiteral("101|0|5000.0000|0.0000"));
    // The prepared transfer template and the new one.
    EXPECT_EQ(Column(list.get(), "Name").size(), 2);
}

// The first set, subdivision 110 with 14 in eVidOpl, is refused. The second, subdivision 110 with
// group 14, is accepted, so the group tells two sets apart.
TEST_F(TemplDocsTest, a_set_in_use_is_refused_and_a_cancelled_template_leaves_nothing)
{
    Open(1);
    QStringList said;
    steps[QStringLiteral("FormTemplDocsHdr")] = [&](QDialog& card) {
        Fill(card, "eName", QStringLiteral("Отдел, оплата 14"));
        Fill(card, "ePodr", QStringLiteral("110"));
        Fill(card, "eVidOpl", QStringLiteral("14"));
        Ok(card);
        // Everything about the refusal is read while the card is still open: the message, the card
        // staying visible and the focus put back on the subdivision. Then the step cancels the
        // card.
        said = dialogs_.MessageTexts();
        EXPECT_TRUE(card.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), card.findChild<QWidget*>(QStringLiteral("ePodr")));
        card.reject();
    };
    Press(list.get(), "BtnAdd");
    EXPECT_EQ(said, QStringList{QStringLiteral("Такой набор уже используется")});
    // Still the five prepared headers, and no lines of a new one: cancelling also takes away what
    // the card had written for itself.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpDocsTemplateHdr")), QStringLiteral("5"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpDocsTemplateLst WHERE HdrCode>100")), QStringLiteral("0"));

    // The first opening used up its step, so the second needs one of its own.
    steps[QStringLiteral("FormTemplDocsHdr")] = [&](QDialog& card) {
        Fill(card, "eName", QStringLiteral("Отдел, группа 14"));
        Fill(card, "ePodr", QStringLiteral("110"));
        Fill(card, "eGrpCode", QStringLiteral("14"));
        Ok(card);
    };
    Press(list.get(), "BtnAdd");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', Podr, GrpCode) FROM ZpDocsTemplateHdr WHERE ID>100")),
              QStringLiteral("110|14"));
}

TEST_F(TemplDocsTest, add_offers_only_the_characteristics_the_template_lacks)
{
    Open(1);
    // Counts the openings of the value card; of the two choices below only the second may open it.
    int added = 0;
    steps[QStringLiteral("FormDocsTemplPrz")] = [&](QDialog& card) {
        EXPECT_NE(dynamic_cast<TFormDocsTemplPrz*>(&card), nullptr);
        ++added;
        Fill(card, "eNumVal", QStringLiteral("12,5"));
        Ok(card);
    };
    steps[QStringLiteral("FormTemplDocsHdr")] = [&](QDialog& card) {
        auto* prz = Page<TGridDocsTemplPrz>(card, TFormTemplDocsHdr::PagePrz);
        ASSERT_NE(prz, nullptr);
        // Both line lists stand on the shared line list.
        EXPECT_NE(dynamic_cast<TGridTemplLines*>(prz), nullptr);
        // "Надбавка" is in the template already: choosing it adds nothing.
        dialogs_.AnswerInput(QStringLiteral("Надбавка"));
        Press(prz, "BtnAdd");
        dialogs_.AnswerInput(QStringLiteral("Оклад"));
        Press(prz, "BtnAdd");
        Ok(card);
    };
    // visualRect gives viewport coordinates, so the click goes to the viewport. Row 1 is the
    // second template by name, and the ASSERT below makes sure that it is the one with ID 3, which
    // the queries name.
    QTest::mouseClick(list->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->Grid()->visualRect(list->Grid()->model()->index(1, 0)).center());
    QApplication::processEvents();
    ASSERT_EQ(list->GetDataSet()->FieldValue(QStringLiteral("ID")).toInt(), 3);
    Press(list.get(), "BtnChange");
    EXPECT_EQ(added, 1);
    // The 12,5 typed with a decimal comma comes back as 3=12.50 through the cast to two decimals.
    // Ordering by PrzCode keeps the text independent of the order of insertion.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(PrzCode || '=' || NumVal::numeric(10,2), ',' ORDER BY PrzCode)"
                                    " FROM ZpDocsTemplateLst WHERE HdrCode=3 AND Kind=0")),
              QStringLiteral("3=12.50,5=15.00,6=0.00,7=0.00"));
}

// The characteristic is inserted before the list opens, and its value is picked in a combo box
// instead of being typed as a number.
TEST_F(TemplDocsTest, a_yes_chosen_for_a_characteristic_of_the_template_is_stored_as_its_number)
{
    Exec(QStringLiteral("INSERT INTO ZpDefPrz (ID, Shifr, Name, Spr, Fmt, SysNo) VALUES"
                        " (9, 'Совм', 'Совместитель', 3, 2, NULL)"));
    Open(1);
    bool shown = false;
    steps[QStringLiteral("FormDocsTemplPrz")] = [&](QDialog& card) {
        auto* box = card.findChild<QComboBox*>(QStringLiteral("eBoolVal"));
        ASSERT_NE(box, nullptr);
        shown = box->isVisible();
        box->setFocus();
        const int yes = box->findText(QStringLiteral("Да"));
        // Uses keys because Qt emits some combo box signals only for a user's choice, not for
        // setCurrentIndex. Each key moves one item, so count() steps reach any item; if "Да" is
        // missing, yes is -1 and the bound ends the loop.
        for (int step = box->count(); step > 0 && box->currentIndex() != yes; --step)
            QTest::keyClick(box, box->currentIndex() < yes ? Qt::Key_Down : Qt::Key_Up);
        Ok(card);
    };
    steps[QStringLiteral("FormTemplDocsHdr")] = [&](QDialog& card) {
        auto* prz = Page<TGridDocsTemplPrz>(card, TFormTemplDocsHdr::PagePrz);
        ASSERT_NE(prz, nullptr);
        dialogs_.AnswerInput(QStringLiteral("Совместитель"));
        Press(prz, "BtnAdd");
        Ok(card);
    };
    QTest::mouseClick(list->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->Grid()->visualRect(list->Grid()->model()->index(1, 0)).center());
    QApplication::processEvents();
    ASSERT_EQ(list->GetDataSet()->FieldValue(QStringLiteral("ID")).toInt(), 3);
    Press(list.get(), "BtnChange");
    EXPECT_TRUE(shown);
    // "Да" is stored as 1 in IntVal, not in NumVal. On failure the messages shown by the program
    // are printed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IntVal FROM ZpDocsTemplateLst WHERE HdrCode=3 AND Kind=0 AND PrzCode=9")),
              QStringLiteral("1"))
        << dialogs_.MessageTexts().join(u'|').toStdString();
}

TEST_F(TemplDocsTest, a_template_another_clerk_is_still_making_is_found_only_once_its_card_saved_it)
{
    // The other clerk's look-up, on a session of his own, for an employee
    // of subdivision 11: only a template of "any" selectors fits him.
    OpenOtherClerk();
    // Makes a new query on the second session at each call, so it sees what is visible to the
    // other clerk at that moment. The result is the template's ID, or 0 if none fits.
    const auto found = [] {
        TLwQuery other(QStringLiteral("PayDb2"));
        return FindOrderTemplate(other, 6, 11, 12, 14, 13);
    };
    Open(6);
    // Start at -1 because 0 is the expected answer; a step that never ran would otherwise pass.
    int whileMaking = -1;
    int listedWhileMaking = -1;
    steps[QStringLiteral("FormTemplDocsHdr")] = [&](QDialog& card) {
        // The card has written its row for the lines; nameless, "any".
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpDocsTemplateHdr WHERE Kind=6")), QStringLiteral("1"));
        // The clerk's own session counts one row by now, yet the look-up of the other session and
        // the reopened list must both come back empty, as the card is not confirmed yet.
        whileMaking = found();
        list->Reopen();
        listedWhileMaking = list->GetDataSet()->RowCount();
        Fill(card, "eName", QStringLiteral("Для всех"));
        Ok(card);
    };
    Press(list.get(), "BtnAdd");
    EXPECT_EQ(whileMaking, 0);
    EXPECT_EQ(listedWhileMaking, 0);
    // After the confirmation the same look-up returns the ID of the one template of kind 6.
    EXPECT_EQ(QString::number(found()), Scalar(QStringLiteral("SELECT ID FROM ZpDocsTemplateHdr WHERE Kind=6")));
    EXPECT_EQ(Column(list.get(), "Name"), QList<QString>{QStringLiteral("Для всех")});
}
