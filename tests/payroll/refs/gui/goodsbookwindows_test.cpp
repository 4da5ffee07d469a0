/*
 * Drives the windows of the units, nomenclature and tax books with simulated keys and clicks, then
 * checks the outcome in the grid, the message list and the tables. SetUp seeds the rows, and a
 * test opens a book and queues the user's actions in the card as ModalSteps callbacks. Through
 * presses the key that opens the card, and the callback runs while the card is open. What a
 * callback stores in captured locals is therefore checked after Through returns. The locking tests
 * add a second user who holds the record while session A tries to open it.
 */
#include "payroll/refs/gui/goodsbookwindows.h"

#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/goodsbooks.h"
#include "tests/payroll/refs/gui/bookclerk.h"
#include "tests/payroll/work/wagebookworkstation.h"
#include "tests/support/docholder.h"
#include "tests/support/shots.h"
#include "tests/support/testrole.h"

#include <QLabel>

namespace {

// The units шт and кг, one nomenclature entry, and
// the taxes НДС and ГСМ; the books are session A's.
class GoodsBooks : public BookClerk {
protected:
    void SetUp() override
    {
        BookClerk::SetUp();
        // The entry names its unit twice: CodeIzm 1 is the code of шт in reference, and Edizm
        // repeats that unit's shifr as text. Both must change together when another unit is
        // chosen. The unit codes are fixed here, so later checks can expect a literal 2 for кг.
        admin.Exec(QStringLiteral(
            "INSERT INTO reference (code, type, shifr, name, del) VALUES (1, 'ед.изм.', 'шт', 'Штука', 0),"
            " (2, 'ед.изм.', 'кг', 'Килограмм', 0);"
            "INSERT INTO Nomenclature (shifr, name, del, path, flggrp, cost, CodeIzm, Edizm, FlgVal) VALUES"
            " ('01', 'Бумага', 0, '\\', ' ', 1234567.89, 1, 'шт', 1);"
            "INSERT INTO Tax (shifr, name, del, path, flggrp, Operation, Argument) VALUES"
            " ('НДС', 'Налог на добавленную стоимость', 0, '\\', ' ', '%', 20),"
            " ('ГСМ', 'Сбор', 0, '\\', ' ', ' ', 0)"));
    }
    // Releases the list first, then the books, then the contents of session A's RefList. The base
    // TearDown comes last because the lines before it still use what the base fixture holds.
    void TearDown() override
    {
        list.reset();
        books.clear();
        a->RefList->Clear();
        BookClerk::TearDown();
    }
    // Returns the captions in model order and leaves out hidden columns, so a caption missing from
    // the result means that the user does not see the column, whether or not the model has it.
    static QStringList Captions(TGridSpr* l)
    {
        QStringList captions;
        QAbstractItemModel* model = l->Grid()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (!l->Grid()->isColumnHidden(c))
                captions << model->headerData(c, Qt::Horizontal).toString().trimmed();
        return captions;
    }
    // Looks the field up by its object name. A missing field fails the test with that name but
    // does not stop it, since a fatal ASSERT cannot be used in a function that returns a value;
    // the caller then receives null.
    static TRefFieldEdit* Edit(QWidget* card, const char* name)
    {
        auto* edit = card->findChild<TRefFieldEdit*>(QLatin1String(name));
        EXPECT_NE(edit, nullptr) << name;
        return edit;
    }
    // As a member it is constructed before SetUp runs and destroyed after TearDown has finished,
    // so it covers the whole life of the windows.
    WagebookWorkstation workstation_;
};

} // namespace

TEST_F(GoodsBooks, the_four_books_are_registered_with_their_names_and_classes)
{
    struct Case {
        int number;
        const char* name;
        const char* caption;
        std::function<bool(TCustomRef*)> isClass;
    };
    // The dynamic_cast checks also accept a class derived from the named one, and a failed cast
    // gives null, which becomes false. DragMet is stricter: typeid demands exactly TSprRef, so
    // giving that book a class of its own would fail here.
    const Case cases[] = {
        {kEdIzmRefNumber, "ед.изм.", "Единицы измерения", [](TCustomRef* b) { return dynamic_cast<TEdIzmRef*>(b); }},
        {kNomRefNumber, "Nomenclature", "Номенклатура", [](TCustomRef* b) { return dynamic_cast<TNomRefClass*>(b); }},
        {kDragMetRefNumber, "DragMet", "Драгоценные металлы",
         [](TCustomRef* b) { return typeid(*b) == typeid(TSprRef); }},
        {kTaxRefNumber, "Tax", "Налоги", [](TCustomRef* b) { return dynamic_cast<TTaxRefClass*>(b); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const TRefRegItem* item = RefRegList().FindByNumber(c.number);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Name, QString::fromUtf8(c.name));
        EXPECT_EQ(item->Caption, QString::fromUtf8(c.caption));
        TCustomRef* book = a->RefList->RefByNumber(c.number);
        ASSERT_NE(book, nullptr);
        EXPECT_TRUE(c.isClass(book));
    }
    // Compares pointers: EdIzmRef must return the very object that session A's list holds, not a
    // second book with the same number.
    EXPECT_EQ(EdIzmRef(), a->RefList->RefByNumber(kEdIzmRefNumber));
}

TEST_F(GoodsBooks, the_nomenclature_type_is_the_number_after_the_books_name)
{
    // A space before the number is accepted, so "Nomenclature 12" gives 12. A tail that is not a
    // number, as in "NomenclatureX", gives 0, the same as no tail.
    const struct {
        const char* name;
        int type;
    } cases[] = {{"Nomenclature", 0}, {"Nomenclature7", 7}, {"Nomenclature 12", 12}, {"NomenclatureX", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NomTypeOfBookName(QString::fromUtf8(c.name)), c.type) << c.name;
}

TEST_F(GoodsBooks, a_unit_gets_its_designation_only_where_the_table_has_the_column)
{
    auto* l = qobject_cast<TGridEdIzm*>(OpenBook(kEdIzmRefNumber));
    ASSERT_NE(l, nullptr);
    // шт has code 1 and кг code 2, yet кг is expected first: the list is not in code order.
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("кг"), QStringLiteral("шт")}));
    EXPECT_FALSE(Captions(l).contains(QStringLiteral("Обозначение")));
    ModalSteps user;
    // Starts with the value the test does not expect, so a callback that never ran cannot pass for
    // a hidden panel. The flags in the later tests start the same way.
    bool panelShown = true;
    user.Then(QStringLiteral("FormEdIzm"), [&](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        // The panel is looked up and used without a null check, so the card must create it even
        // when the table has no StdName column and merely hide it. isVisibleTo asks about the
        // panel relative to the card, whatever the state of the card's own window.
        panelShown = card->findChild<QWidget*>(QStringLiteral("PStdName"))->isVisibleTo(card);
        Type(card->EShifr(), QStringLiteral("л"));
        // The quotes, the semicolon and the double dash have a meaning in SQL. The name must come
        // back from the table character for character, so the typed text has to reach the
        // statement as data.
        Type(card->EName(), QStringLiteral("Литр 'жидкий'; --"));
        PressOk(card);
    });
    Through(l, user, Qt::Key_Insert);
    EXPECT_FALSE(panelShown);
    EXPECT_EQ(Row(QStringLiteral("SELECT name FROM reference WHERE type='ед.изм.' AND shifr='л'")),
              QStringLiteral("Литр 'жидкий'; --"));
}

TEST_F(GoodsBooks, a_units_table_with_the_designation_shows_and_keeps_it)
{
    // The column has to exist before OpenBook, because the list is expected to show it as soon as
    // it opens. Only кг gets a value here; шт stays null until the card fills it in.
    admin.Exec(QStringLiteral("ALTER TABLE reference ADD COLUMN StdName varchar(20);"
                              "UPDATE reference SET StdName='кг.' WHERE code=2"));
    auto* l = qobject_cast<TGridEdIzm*>(OpenBook(kEdIzmRefNumber));
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(Captions(l).contains(QStringLiteral("Обозначение")));
    EXPECT_EQ(CellText(l, RowOf(l, QStringLiteral("кг")), QStringLiteral("Обозначение")), QStringLiteral("кг."));
    ClickRow(l, QStringLiteral("шт"));
    ModalSteps change;
    bool panelShown = false;
    change.Then(QStringLiteral("FormEdIzm"), [&](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        panelShown = card->findChild<QWidget*>(QStringLiteral("PStdName"))->isVisibleTo(card);
        Type(Edit(card, "EStdName"), QStringLiteral("шт."));
        PressOk(card);
    });
    // Ctrl+Enter opens the current row for changing, which is why ClickRow comes first. Insert,
    // used in the other tests, opens a card for a new record.
    Through(l, change, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(Row(QStringLiteral("SELECT StdName FROM reference WHERE code=1")), QStringLiteral("шт."));
}

TEST_F(GoodsBooks, a_nomenclature_entry_is_added_with_its_unit_price_and_currency_mark)
{
    auto* l = qobject_cast<TGridNom*>(OpenBook(kNomRefNumber));
    ASSERT_NE(l, nullptr);
    for (const QString& caption : {QStringLiteral("Единицы"), QStringLiteral("Цена"), QStringLiteral("$")})
        EXPECT_TRUE(Captions(l).contains(caption)) << caption.toStdString();
    EXPECT_EQ(Shown(l), QStringList{QStringLiteral("01")});
    // The asterisk is how the grid shows the seeded FlgVal of 1.
    EXPECT_EQ(CellText(l, RowOf(l, QStringLiteral("01")), QStringLiteral("$")).trimmed(), QStringLiteral("*"));
    EXPECT_EQ(CellText(l, RowOf(l, QStringLiteral("01")), QStringLiteral("Цена")), QStringLiteral("1 234 567,89"));
    EXPECT_EQ(CellText(l, RowOf(l, QStringLiteral("01")), QStringLiteral("Единицы")), QStringLiteral("шт"));
    ModalSteps user;
    user.Then(QStringLiteral("FormNom"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormNom*>(w);
        ASSERT_NE(card, nullptr);
        Type(card->EShifr(), QStringLiteral("02"));
        Type(card->EName(), QStringLiteral("Скрепки"));
        Choose(card, "ECodeIzm", QStringLiteral("кг"));
        Type(Edit(card, "ECost"), QStringLiteral("15,5"));
        Type(Edit(card, "EOKDP"), QStringLiteral("2219"));
        // Space acts on the focused control, so the box gets the focus first. One press turns the
        // mark on, and the saved FlgVal is 1.
        card->EFlgVal()->setFocus();
        QTest::keyClick(card->EFlgVal(), Qt::Key_Space);
        Shot(*card, QStringLiteral("nomenclature"));
        PressOk(card);
    });
    Through(l, user, Qt::Key_Insert);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{});
    // concat_ws skips nulls, so a column left null would shorten the string and fail the
    // comparison. The path is a single backslash, as in the seeded entry; the typed 15,5 is stored
    // as 15.5000; the last 0 is the nomType of the book without a number in its name.
    EXPECT_EQ(Row(QStringLiteral("SELECT concat_ws('|', path, CodeIzm, Edizm, cost, FlgVal, OKDP, nomType)"
                                 " FROM Nomenclature WHERE shifr='02'")),
              QStringLiteral("\\|2|кг|15.5000|1|2219|0"));
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("01"), QStringLiteral("02")}));
}

TEST_F(GoodsBooks, changing_the_unit_of_an_entry_copies_the_new_units_shifr)
{
    auto* l = qobject_cast<TGridNom*>(OpenBook(kNomRefNumber));
    ASSERT_NE(l, nullptr);
    ClickRow(l, QStringLiteral("01"));
    ModalSteps user;
    user.Then(QStringLiteral("FormNom"), [&](QWidget* w) {
        Choose(w, "ECodeIzm", QStringLiteral("кг"));
        // The name beside the field must follow the choice at once, before OK saves anything.
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("ECodeIzmName"))->text(), QStringLiteral("Килограмм"));
        PressOk(w);
    });
    Through(l, user, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Row(QStringLiteral("SELECT CodeIzm || ':' || Edizm FROM Nomenclature WHERE shifr='01'")),
              QStringLiteral("2:кг"));
    EXPECT_EQ(CellText(l, RowOf(l, QStringLiteral("01")), QStringLiteral("Единицы")), QStringLiteral("кг"));
}

TEST_F(GoodsBooks, a_shifr_already_used_in_the_group_is_refused)
{
    auto* l = qobject_cast<TGridNom*>(OpenBook(kNomRefNumber));
    ASSERT_NE(l, nullptr);
    ModalSteps user;
    bool stayed = false;
    user.Then(QStringLiteral("FormNom"), [&](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        Type(card->EShifr(), QStringLiteral("01"));
        Type(card->EName(), QStringLiteral("Другая бумага"));
        PressOk(card);
        // Read right after OK, while the refused card should still be open. F10 then closes it
        // without saving; otherwise the modal card would stay and Through could not return.
        stayed = card->isVisible();
        QTest::keyClick(card, Qt::Key_F10);
    });
    Through(l, user, Qt::Key_Insert);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(dialogs.MessageTexts().isEmpty());
    EXPECT_EQ(Row(QStringLiteral("SELECT count(*) FROM Nomenclature WHERE shifr='01'")), QStringLiteral("1"));
}

TEST_F(GoodsBooks, a_tax_dividing_by_zero_is_refused_and_a_product_by_zero_is_saved)
{
    auto* l = qobject_cast<TGridRefTax*>(OpenBook(kTaxRefNumber));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(CellText(l, RowOf(l, QStringLiteral("НДС")), QStringLiteral("Ф")), QStringLiteral("%"));
    // A zero argument is an empty cell.
    EXPECT_EQ(CellText(l, RowOf(l, QStringLiteral("ГСМ")), QStringLiteral("Аргумент")).trimmed(), QString());
    EXPECT_EQ(CellText(l, RowOf(l, QStringLiteral("НДС")), QStringLiteral("Аргумент")).trimmed(), QStringLiteral("20"));
    ModalSteps user;
    bool refused = false;
    user.Then(QStringLiteral("FormTax"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormTax*>(w);
        ASSERT_NE(card, nullptr);
        Type(card->EShifr(), QStringLiteral("ДЕЛ"));
        Type(card->EName(), QStringLiteral("Доля"));
        card->EOperation()->setFocus();
        card->EOperation()->setCurrentIndex(card->EOperation()->findText(QStringLiteral("/")));
        Type(card->EArgument(), QStringLiteral("0"));
        // Leaving the argument already tells.
        QTest::keyClick(card->EArgument(), Qt::Key_Tab);
        // Lets the check made on leaving the field finish before the messages are read. At this
        // point there is one message; the next one must come from OK.
        QApplication::processEvents();
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Деление на 0")});
        PressOk(card);
        // Refusal means two things together: the card is still open and the focus is back in the
        // argument field.
        refused = card->isVisible() && QApplication::focusWidget() == card->EArgument();
        Shot(*card, QStringLiteral("tax"));
        // The argument is still 0, and only the operation changes from / to *. The same OK now has
        // to save the record.
        card->EOperation()->setCurrentIndex(card->EOperation()->findText(QStringLiteral("*")));
        PressOk(card);
    });
    Through(l, user, Qt::Key_Insert);
    EXPECT_TRUE(refused);
    // One message from leaving the field and one from the first OK. A third would mean that the
    // product by zero was questioned too.
    EXPECT_EQ(dialogs.MessageTexts(), (QStringList{QStringLiteral("Деление на 0"), QStringLiteral("Деление на 0")}));
    EXPECT_EQ(Row(QStringLiteral("SELECT Operation || ':' || Argument || ':' || Shuser FROM Tax WHERE shifr='ДЕЛ'")),
              QStringLiteral("*:0.0000:") + CurLoginName());
}

TEST_F(GoodsBooks, a_tax_another_clerk_holds_opens_for_viewing_with_the_holders_name)
{
    const QString key = Row(QStringLiteral("SELECT keyTax FROM Tax WHERE shifr='НДС'"));
    DocHolder holder(admin, db.Params(), QStringLiteral("petrov"));
    // The lock is taken under the name tax in lower case, and the card of the Tax table is still
    // expected to find it.
    holder.Lock(QStringLiteral("tax"), QStringLiteral("%1").arg(key), QStringLiteral("Другая программа"));
    auto* l = qobject_cast<TGridRefTax*>(OpenBook(kTaxRefNumber));
    ASSERT_NE(l, nullptr);
    ClickRow(l, QStringLiteral("НДС"));
    ModalSteps user;
    int mode = 0;
    user.Then(QStringLiteral("FormTax"), [&](QWidget* w) {
        mode = static_cast<TFormRef*>(w)->Mode();
        QTest::keyClick(w, Qt::Key_F10);
    });
    Through(l, user, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("petrov")))
        << dialogs.MessageTexts().first().toStdString();
    EXPECT_EQ(mode, kOpView);
}

TEST_F(GoodsBooks, an_entry_another_clerk_changes_opens_for_viewing_and_then_shows_that_clerks_change)
{
    // Clerk B works in a program of his own: his session takes the entry's
    // lock as his card does, changes it and lets it go.
    TestRole clerk(admin, QStringLiteral("petrova"));
    // Locals are destroyed in reverse order: first the query, then the session, and last the role
    // that the session logged in as.
    std::unique_ptr<TLwDatabase> other = Open(QStringLiteral("C"), clerk.Name());
    TLwQuery byB(other.get());
    const QString key = Row(QStringLiteral("SELECT keyNom FROM Nomenclature WHERE shifr='01'"));
    byB.SetSql({QStringLiteral("SELECT IsLock FROM LwLockDoc('Nomenclature', %1, '', 1, %2, 'Вагебук')")
                    .arg(SqlStr(key), SqlStr(clerk.Name()))});
    RunQuery(&byB, true);
    // An IsLock of 0 means that this clerk got the lock. Without it the card would have no reason
    // to open for viewing, so the test stops here.
    ASSERT_EQ(byB.ValueAt(0).toInt(), 0);
    byB.Close();

    auto* l = qobject_cast<TGridNom*>(OpenBook(kNomRefNumber));
    ASSERT_NE(l, nullptr);
    ClickRow(l, QStringLiteral("01"));
    ModalSteps viewing;
    int mode = 0;
    viewing.Then(QStringLiteral("FormNom"), [&](QWidget* w) {
        mode = static_cast<TFormRef*>(w)->Mode();
        QTest::keyClick(w, Qt::Key_F10);
    });
    Through(l, viewing, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs.MessageTexts().last().contains(clerk.Name())) << dialogs.MessageTexts().last().toStdString();
    EXPECT_EQ(mode, kOpView);

    // The list in session A was read before this update and still has the old name. The key goes
    // in as a bare number here, while the lock functions take it as quoted text.
    byB.SetSql({QStringLiteral("UPDATE Nomenclature SET name='Бумага офисная' WHERE keyNom=") + key});
    RunQuery(&byB, false);
    byB.SetSql({QStringLiteral("SELECT LwUnlockDoc('Nomenclature', ") + SqlStr(key) + u')'});
    RunQuery(&byB, true);
    byB.Close();

    ModalSteps changing;
    QString nameShown;
    changing.Then(QStringLiteral("FormNom"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormNom*>(w);
        ASSERT_NE(card, nullptr);
        mode = card->Mode();
        // The card must read the record again when it opens; a name taken from the list row would
        // still be "Бумага".
        nameShown = card->EName()->text().trimmed();
        Type(Edit(card, "ECost"), QStringLiteral("99,9"));
        PressOk(card);
    });
    Through(l, changing, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(mode, kOpChange);
    EXPECT_EQ(nameShown, QStringLiteral("Бумага офисная"));
    // Saving the new price must keep the other clerk's name: both changes have to be in the row,
    // with 99,9 stored as 99.9000.
    EXPECT_EQ(Row(QStringLiteral("SELECT name || ':' || cost FROM Nomenclature WHERE shifr='01'")),
              QStringLiteral("Бумага офисная:99.9000"));
}
