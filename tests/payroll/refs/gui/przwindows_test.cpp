/*
 * Runs the payroll definition books and their windows as a user would, mainly from the keyboard,
 * and compares what the screen shows with what ZpDefPrz holds afterwards. A list test opens a book
 * through Open, scripts the steps for the coming modal window in a ModalSteps, and only then
 * presses the key that opens the window. Values seen inside a step are copied into locals, since
 * the card is gone when the checks run. The three definitions inserted by SetUp are the common
 * starting point, and some tests change them or add rows of their own first.
 */
#include "libmain/comp/fldcombobox.h"
#include "libmain/filter/fltfield.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/fltgridrow.h"
#include "libmain/filter/gui/fltinplace.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/gui/przwindows.h"
#include "payroll/refs/przrefs.h"
#include "tests/libmain/refs/gui/reflistwindows.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>

namespace {

// Definitions: Окл (employees, number), Разр (subdivisions, number) and
// Стаж (employees, length of service).
class PrzBooks : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        // The IDs are fixed so that tests can name a definition by number, as the history test
        // does with 3. Explicit IDs do not advance the sequence, so setval moves it to 3 and the
        // next definition saved from a card gets 4 instead of colliding with 1.
        admin.Exec(QStringLiteral(
            "INSERT INTO ZpDefPrz (ID, Shifr, Name, Spr, Fmt, Prz) OVERRIDING SYSTEM VALUE VALUES"
            " (1, 'Окл', 'Оклад', 3, 0, 0), (2, 'Разр', 'Разряд', 2, 0, 0), (3, 'Стаж', 'Выслуга', 3, 4, 0);"
            "SELECT setval(pg_get_serial_sequence('zpdefprz', 'id'), 3)"));
    }
    void TearDown() override
    {
        // The list window goes first, before the shared payroll data freed below it, and the base
        // fixture, which was set up first, is torn down last.
        list.reset();
        FreeZpSysData();
        FreeNuParamList();
        RefListWindows::TearDown();
    }
    TGridSpr* Open(int number)
    {
        // The books tested here differ only by number; all of them are shown in the same
        // TGridPrzRef. The caller must not delete the returned list, which TearDown closes through
        // list.
        return OpenList(a->RefList->RefByNumber(number), nullptr, std::make_unique<TGridPrzRef>());
    }
    // The texts a column shows, by its title.
    static QStringList ColumnTexts(TGridSpr* l, const QString& title)
    {
        QAbstractItemModel* model = l->Grid()->model();
        // The column is found by its header and not by position, so a test does not depend on the
        // column order. Row texts keep the order of the grid, which lets callers check sorting as
        // well.
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == title) {
                QStringList out;
                for (int r = 0; r < model->rowCount(); ++r)
                    out << model->data(model->index(r, c)).toString().trimmed();
                return out;
            }
        // A missing column yields one marker entry and not an empty list, so the failed comparison
        // prints the title that was looked for.
        return {QStringLiteral("<no column ") + title + u'>'};
    }
    // Picks the item of a choice box with the keyboard, from its first item.
    static void Pick(QComboBox* box, int index)
    {
        box->setFocus();
        // Home makes the starting point independent of the current choice, after which each Down
        // moves one item on. Pick(box, 2) sends Home, Down, Down and ends on the third item, so
        // index counts from 0.
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(box, Qt::Key_Down);
    }
    // Ticks a check box from the keyboard.
    static void Tick(QCheckBox* box)
    {
        box->setFocus();
        // Space toggles the box, so this ticks it only if it was clear before.
        QTest::keyClick(box, Qt::Key_Space);
    }
    QVariant Def(const QString& column, const QString& shifr)
    {
        // Reads the table itself and not the list, so it shows what was really saved. The column
        // name goes into the statement as it is, and shifr must identify a single definition.
        return Scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ZpDefPrz WHERE Shifr='") + shifr
                      + u'\'');
    }
};

} // namespace

TEST_F(PrzBooks, the_subdivision_book_lists_its_own_and_gives_a_new_definition_its_kind)
{
    TGridSpr* l = Open(kSbdPrzRefNumber);
    // Of the three definitions only Разр has Spr 2; the other two have 3 and must not appear here.
    EXPECT_EQ(Shown(l), QStringList{QStringLiteral("Разр")});
    EXPECT_EQ(ColumnTexts(l, QStringLiteral("Тип значения")), QStringList{QStringLiteral("Числовой")});
    // Starts as the opposite of the expected value, so the check below cannot pass unless the step
    // has run and set it.
    bool holderShown = true;
    ModalSteps user;
    user.Then(QStringLiteral("PrzForm"), [&](QWidget* w) {
        auto* card = static_cast<TPrzForm*>(w);
        holderShown = card->PSpr()->isVisible();
        EXPECT_TRUE(card->PFormat()->isEnabled());
        Type(card->EShifr(), QStringLiteral("Коэф"));
        Type(card->EName(), QStringLiteral("Коэффициент"));
        // Item 2 is stored as Fmt 2, which the list later shows as Логический.
        Pick(card->EFormat(), 2);
        Tick(card->EAllMonth());
        PressOk(card);
    });
    // Must come before the key press: Insert opens a modal card, and keyClick returns only after
    // that card has closed, so nothing after it could serve the window.
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    // Ends the test here if the card did not appear, as the checks below rely on what the step
    // did.
    ASSERT_EQ(user.Done(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();
    EXPECT_FALSE(holderShown);
    // Nothing on the card was told the kind: the holder panel is hidden, so the 2 can only come
    // from the book the card was opened from.
    EXPECT_EQ(Def(QStringLiteral("Spr"), QStringLiteral("Коэф")).toInt(), 2);
    EXPECT_EQ(Def(QStringLiteral("Fmt"), QStringLiteral("Коэф")).toInt(), 2);
    // The ticked EAllMonth alone makes Prz 1; the test of all definitions gets 2 from EOnlyYear,
    // so the two boxes are separate bits of one number.
    EXPECT_EQ(Def(QStringLiteral("Prz"), QStringLiteral("Коэф")).toInt(), 1);
    // The list comes by shifr.
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("Коэф"), QStringLiteral("Разр")}));
    EXPECT_EQ(ColumnTexts(l, QStringLiteral("Тип значения")),
              (QStringList{QStringLiteral("Логический"), QStringLiteral("Числовой")}));
}

TEST_F(PrzBooks, the_book_of_all_definitions_shows_whom_each_is_for_and_locks_the_type_of_an_existing_one)
{
    TGridSpr* l = Open(kPrzRefNumber);
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("Окл"), QStringLiteral("Разр"), QStringLiteral("Стаж")}));
    EXPECT_EQ(
        ColumnTexts(l, QStringLiteral("Предназначена для")),
        (QStringList{QStringLiteral("Работников"), QStringLiteral("Подразделений"), QStringLiteral("Работников")}));
    // Makes Стаж the current row, because Ctrl+Enter below opens the card of whichever row is
    // current.
    ClickRow(l, QStringLiteral("Стаж"));
    bool holderShown = false;
    // Both flags start opposite to what is expected, so a step that did not run cannot look like a
    // success.
    bool typeEnabled = true;
    QString typeShown;
    ModalSteps user;
    user.Then(QStringLiteral("PrzForm"), [&](QWidget* w) {
        auto* card = static_cast<TPrzForm*>(w);
        holderShown = card->PSpr()->isVisible();
        typeEnabled = card->PFormat()->isEnabled();
        typeShown = card->EFormat()->currentText();
        Tick(card->EOnlyYear());
        PressOk(card);
    });
    user.Start();
    // Ctrl+Enter opens the existing definition, while Insert in the other tests starts a new one.
    // The type is locked only in the first case.
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_TRUE(holderShown);
    EXPECT_FALSE(typeEnabled);
    EXPECT_EQ(typeShown, QStringLiteral("Выслуга"));
    // The card was saved with its type locked, and the stored Fmt must come through unchanged as
    // the 4 that SetUp inserted.
    EXPECT_EQ(Def(QStringLiteral("Fmt"), QStringLiteral("Стаж")).toInt(), 4);
    EXPECT_EQ(Def(QStringLiteral("Prz"), QStringLiteral("Стаж")).toInt(), 2);
}

TEST_F(PrzBooks, a_code_the_formulas_cannot_use_keeps_the_card_open_with_the_reason)
{
    TGridSpr* l = Open(kEmpPrzRefNumber);
    QStringList afterEach;
    ModalSteps user;
    user.Then(QStringLiteral("PrzForm"), [&](QWidget* w) {
        auto* card = static_cast<TPrzForm*>(w);
        Type(card->EName(), QStringLiteral("Проба"));
        // Each code breaks a different rule: 1A starts with a digit, and ПБ is already the name of
        // a parameter. The name typed above stays in the card for both attempts, because a refused
        // save does not close it.
        for (const QString& code : {QStringLiteral("1A"), QStringLiteral("ПБ")}) {
            Type(card->EShifr(), code);
            PressOk(card);
            // Recorded right after each OK, so a card that closed on the first code would be told
            // apart from one that closed on the second.
            afterEach << (card->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        }
        // The card is still open after both refusals and has to be closed here, otherwise the
        // Insert key press below would not return.
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(afterEach, (QStringList{QStringLiteral("open"), QStringLiteral("open")}));
    const QStringList shown = dialogs.MessageTexts();
    EXPECT_TRUE(shown.contains(QStringLiteral("Шифр не может начинаться с цифры и символа \"_\"")))
        << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Шифр совпадает с именем параметра Н/У")))
        << shown.join(u'|').toStdString();
    // Both attempts carried the name Проба, so one count by name covers both codes.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpDefPrz WHERE Name='Проба'")).toInt(), 0);
}

TEST_F(PrzBooks, a_code_another_user_saved_meanwhile_is_refused)
{
    TGridSpr* l = Open(kEmpPrzRefNumber);
    bool stayedOpen = false;
    ModalSteps user;
    user.Then(QStringLiteral("PrzForm"), [&](QWidget* w) {
        auto* card = static_cast<TPrzForm*>(w);
        Type(card->EShifr(), QStringLiteral("Надб"));
        Type(card->EName(), QStringLiteral("Надбавка"));
        // The other user's row arrives when the card is already open and filled in, so a check
        // made only at opening could not notice it. The refusal has to come from looking at the
        // table while saving.
        RunQueryLines(
            qb.get(), false,
            {QStringLiteral("INSERT INTO ZpDefPrz (Shifr, Name, Spr, Fmt, Prz) VALUES ('Надб', 'Чужая', 3, 0, 0)")});
        PressOk(card);
        stayedOpen = card->isVisible();
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(dialogs.MessageTexts().contains(QStringLiteral("Шифр 'Надб' дублируется")))
        << dialogs.MessageTexts().join(u'|').toStdString();
    // string_agg joins the names of all rows with this code, so a duplicate that slipped through
    // would appear as a second name next to Чужая.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name, ',') FROM ZpDefPrz WHERE Shifr='Надб'")).toString(),
              QStringLiteral("Чужая"));
}

TEST_F(PrzBooks, a_reference_typed_definition_offers_the_books_and_another_type_forgets_the_book)
{
    // This row of type userref is what puts Вузы among the books the card offers.
    admin.Exec(QStringLiteral("INSERT INTO RefWithC (Code, Type, Shifr, Name, Del, UsrCode) OVERRIDING SYSTEM VALUE"
                              " VALUES (90, 'userref', 'ВУЗ', 'Вузы', 0, 3)"));
    TGridSpr* l = Open(kEmpPrzRefNumber);
    QStringList offered;
    bool bookEnabledFor5 = false;
    bool bookEnabledFor1 = true;
    ModalSteps user;
    user.Then(QStringLiteral("PrzForm"), [&](QWidget* w) {
        auto* card = static_cast<TPrzForm*>(w);
        Type(card->EShifr(), QStringLiteral("Вуз"));
        Type(card->EName(), QStringLiteral("Учебное заведение"));
        // Item 5 is the reference type, the one that enables the choice of a book.
        Pick(card->EFormat(), 5);
        bookEnabledFor5 = card->ESysNo()->isEnabled();
        for (int i = 0; i < card->ESysNo()->count(); ++i)
            offered << card->ESysNo()->itemText(i);
        // A book has to be chosen before the type changes, otherwise the empty SysNo checked at
        // the end would prove nothing.
        Pick(card->ESysNo(), 0);
        Pick(card->EFormat(), 1);
        bookEnabledFor1 = card->ESysNo()->isEnabled();
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_TRUE(bookEnabledFor5);
    EXPECT_FALSE(bookEnabledFor1);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Вузы"), QStringLiteral("Звания")}));
    EXPECT_EQ(Def(QStringLiteral("Fmt"), QStringLiteral("Вуз")).toInt(), 1);
    // The book picked under type 5 must not be saved with type 1: SysNo is NULL, not a leftover
    // code.
    EXPECT_TRUE(Def(QStringLiteral("SysNo"), QStringLiteral("Вуз")).isNull());
}

TEST_F(PrzBooks, the_history_window_lists_the_values_of_one_holder_oldest_first)
{
    // The later row of holder 7 is inserted first, so insertion order cannot pass for date order.
    // The row of holder 8 has the earliest date of all and would come first if the window did not
    // keep to one holder.
    admin.Exec(
        QStringLiteral("INSERT INTO ZpValPrz (DefCode, RecCode, Spr, BegDate, DateVal, YMDDate) VALUES"
                       " (3, 7, 3, '2007-03-15', '2001-12-15', '2007-03-15'), (3, 7, 3, '2006-01-10', NULL, NULL),"
                       " (3, 8, 3, '2005-01-01', NULL, NULL)"));
    QString title;
    QStringList rows;
    ModalSteps viewer;
    viewer.Then(QStringLiteral("FormPrzHistory"), [&](QWidget* w) {
        title = w->windowTitle();
        auto* table = w->findChild<QTableWidget*>(QStringLiteral("Rows"));
        for (int r = 0; r < table->rowCount(); ++r)
            rows << table->item(r, 0)->text() + u'|' + table->item(r, 1)->text();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    viewer.Start();
    // The arguments are the keys of the inserted rows, with 7 as the holder. The call returns only
    // when the viewer's step has closed the window with Escape.
    ShowPrzHistory(3, 7, 3, QStringLiteral("Выслуга"));
    ASSERT_EQ(viewer.Done(), 1);
    EXPECT_EQ(title, QStringLiteral("История характеристики \"Выслуга\""));
    // From 2001-12-15 to 2007-03-15 is 5 years, 3 months and 0 days, hence 05л 03м 00д. The row of
    // 2006 has no DateVal and is shown as снята.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("с 10.01.2006|снята"),
                                 QStringLiteral("с 15.03.2007|05л 03м 00д на 15.03.2007")}));
}

TEST_F(PrzBooks, the_flags_field_of_the_filter_window_lists_the_definitions_with_the_flag_checked)
{
    // Leaves one definition with flag 2, one with flag 1 and Разр with 0, so the filter has to
    // tell the flag asked for from another flag and from none.
    admin.Exec(
        QStringLiteral("UPDATE ZpDefPrz SET Prz=2 WHERE Shifr='Стаж'; UPDATE ZpDefPrz SET Prz=1 WHERE Shifr='Окл'"));
    TGridSpr* l = Open(kPrzRefNumber);
    ASSERT_EQ(Shown(l).size(), 3);
    // The user ticks "Действует только до конца года" under "Признаки" and confirms.
    ModalSteps user;
    user.Then(QStringLiteral("FltForm"), [](QWidget* w) {
        auto* form = static_cast<TFltForm*>(w);
        TFltGrid* grid = form->Grid();
        // Each flag is a line of its own under the field FltZpPrz, so the line is found by field
        // name and item together. Item 2 is the flag stored as Prz 2.
        for (int row = 0; row < grid->VisibleCount(); ++row)
            if (grid->VisibleRow(row)->Field()->Name() == QStringLiteral("FltZpPrz")
                && grid->VisibleRow(row)->Item() == 2)
                grid->SetCurrentLine(row);
        // The editor serves the current line, so the line must be chosen before Space is sent.
        QTest::keyClick(grid->Editor(), Qt::Key_Space);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_F2, Qt::ShiftModifier);
    ASSERT_TRUE(user.Finished());
    EXPECT_EQ(Shown(l), QStringList{QStringLiteral("Стаж")});
}
