/*
 * Checks the simple payroll books from registration to saved rows: which numbers, names and
 * classes they have, which records their lists show, and what their cards write. The arm member
 * registers the books when the fixture is made; SetUp then makes it current and sets the branch
 * and place that the employee lists depend on. Those two settings are shared by the whole process,
 * so TearDown puts them back to 0. Tests that use a card script it in a ModalSteps, press the key
 * that opens it, and then read the table directly.
 */
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/refs/refreglist.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/couref.h"
#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/gui/formzpclnd.h"
#include "payroll/refs/gui/medbookwindows.h"
#include "payroll/refs/gui/simplebookwindows.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/refs/zpallclndr.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/work/wgbkarm.h"
#include "tests/libmain/comp/popuprows.h"
#include "tests/libmain/refs/gui/reflistwindows.h"
#include "tests/libmain/refs/timesregistered.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>

namespace {

// Employees of places 1 and 2; Петров of place 1 is dismissed. Document
// kinds of kind 20 and a row of another kind. The user works in branch 5
// (not a head branch) with place 1 current.
class SimpleBooks : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        arm.SetCurrent();
        SetCurCou(5);
        ZpCurrent().CurPlaceCode = 1;
        // IncTypes is emptied first so that the lists hold only the kinds given here. The two
        // kinds of 20 are inserted with 21 before 03, so that sorting by shifr can be seen. Keys
        // are written explicitly, so setval moves each sequence to 3 and rows added from cards get
        // new keys.
        admin.Exec(QStringLiteral(
            "INSERT INTO LwReg (Id, Name) VALUES (5, 'Ленинский'), (20, 'Городской') ON CONFLICT DO NOTHING;"
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Type, Reg) VALUES (1, '01', 'Первое', 'ВАГЕБУК', 5),"
            " (2, '02', 'Второе', 'ВАГЕБУК', 5);"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, EndDate) OVERRIDING SYSTEM VALUE VALUES"
            " (1, '101', 'Иванова', 1, NULL), (2, '102', 'Петров', 1, '2020-05-31'), (3, '201', 'Сидорова', 2, NULL);"
            "SELECT setval(pg_get_serial_sequence('zpemp', 'keyemp'), 3);"
            "DELETE FROM IncTypes; INSERT INTO IncTypes (IncKey, Shifr, Name, Kind) OVERRIDING SYSTEM VALUE VALUES"
            " (1, '21', 'Паспорт', 20), (2, '03', 'Свидетельство', 20), (3, '99', 'Доход', 1);"
            "SELECT setval(pg_get_serial_sequence('inctypes', 'inckey'), 3)"));
    }
    void TearDown() override
    {
        // The order matters: the window shows a book, and the books belong to RefList, so each
        // goes before what it relies on.
        list.reset();
        books.clear();
        a->RefList->Clear();
        RefListWindows::TearDown();
        SetCurCou(0);
        ZpCurrent().CurPlaceCode = 0;
    }
    TGridSpr* Employees(int number, bool allPlaces)
    {
        // Both employee books pass this cast, since the book of current employees is derived from
        // the plain one. AllPlaces is set on every call, before the list opens, so a value left by
        // an earlier call in the same test has no effect.
        auto* book = dynamic_cast<TSimpleEmpClass*>(a->RefList->RefByNumber(number));
        EXPECT_NE(book, nullptr);
        book->AllPlaces = allPlaces;
        return OpenList(book, nullptr, std::make_unique<TSmpEmpGrid_>());
    }
    // Types into a look-up of the card and leaves it, as the user does.
    static void Choose(QWidget* card, const char* name, const QString& text)
    {
        auto* edit = card->findChild<TLwFldRefLookup*>(QLatin1String(name));
        ASSERT_NE(edit, nullptr) << name;
        Type(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        // Lets the work queued by leaving the field finish before the next field is filled.
        QApplication::processEvents();
    }

    // OK; a card that stays open (a refused save) is cancelled, so that the
    // test goes on to check what reached the database.
    static void SaveOrCancel(QWidget* card)
    {
        PressOk(card);
        // A card left open would keep the key press that opened it from returning, and the test
        // would hang instead of reporting the refused save.
        if (card->isVisible())
            QTest::keyClick(card, Qt::Key_F10);
    }
    // The user adds a row with Insert and goes through the card's steps.
    static void AddThrough(TGridSpr* l, ModalSteps& user)
    {
        user.Start();
        QTest::keyClick(l->Grid(), Qt::Key_Insert);
        ASSERT_EQ(user.Done(), 1);
    }

    // The program's workstation: it registers the simple books as it is made.
    TWgbkArm arm{QStringList{QStringLiteral("wagebook")}};
};

} // namespace

TEST_F(SimpleBooks, every_simple_book_is_registered_once_with_its_name_and_class)
{
    struct Case {
        int number;
        const char* name;
        // A class cannot be stored in a table row, so the row keeps a function that tests a book
        // for it.
        std::function<bool(TCustomRef*)> isClass;
    };
    // The argument is used only for its type and is not dereferenced, which is why null pointers
    // of the wanted class will do. The cast also accepts derived classes, so a case proves that a
    // book is at least of the class named.
    const auto is = [](auto* sample) {
        using T = std::remove_pointer_t<decltype(sample)>;
        return [](TCustomRef* book) { return dynamic_cast<T*>(book) != nullptr; };
    };
    const Case cases[] = {
        {250, "BankExp", is((TSprRef*)nullptr)},
        {226, "SmpEmp", is((TSimpleEmpClass*)nullptr)},
        {227, "227", is((TSimpleEmpByNameRef*)nullptr)},
        {213, "zpgroups", is((TRefUserCode*)nullptr)},
        {214, "profess", is((TRefUserCode*)nullptr)},
        {215, "NCalc", is((TRefUserCode*)nullptr)},
        {216, "cMet", is((TRefUserCode*)nullptr)},
        {235, "EmpDoc", is((TIncEmpDocClass*)nullptr)},
        {3019, "ZpLpu", is((TZpLpuClass*)nullptr)},
        {3018, "Doctor", is((TRefWithUC*)nullptr)},
        {3020, "ZpLpuDoctorFio", is((TDoctorFioClass*)nullptr)},
        {254, "kateg", is((TKatGrpClass*)nullptr)},
        {253, "StOrType", is((TSprRef*)nullptr)},
        {259, "RPPType", is((TSprRef*)nullptr)},
        {211, "VIDOPL", is((TRefUserCode*)nullptr)},
        {3017, "Банки", is((TZpBankRef*)nullptr)},
        {225, "ZpShz", is((TZpShzRef*)nullptr)},
        {120, "СКЛАДЫ", is((TSprRef*)nullptr)},
    };
    // The program's workstation registered them as it was made: once,
    // however many workstations the process has made.
    for (const Case& c : cases) {
        // Adds the book's number to failure messages, which would otherwise not tell which turn of
        // the loop failed.
        SCOPED_TRACE(c.number);
        EXPECT_EQ(TimesRegistered(c.number), 1);
        const TRefRegItem* item = RefRegList().FindByNumber(c.number);
        ASSERT_NE(item, nullptr);
        // The names are plain char strings and some are Cyrillic, so they are read as UTF-8.
        EXPECT_EQ(item->Name, QString::fromUtf8(c.name));
        // Beyond the registry entry, this gets the book object itself, whose class and number can
        // then be checked.
        TCustomRef* book = a->RefList->RefByNumber(c.number);
        ASSERT_NE(book, nullptr);
        EXPECT_TRUE(c.isClass(book));
        EXPECT_EQ(book->Number, c.number);
    }
}

TEST_F(SimpleBooks, the_warehouses_book_has_its_caption_and_its_number_cannot_be_registered_again)
{
    const TRefRegItem* item = RefRegList().FindByNumber(kWarehouseRefNumber);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Caption, QStringLiteral("Склады"));
    try {
        // The name is new, so the refusal is about the number 120, which the message repeats.
        // Reaching the line after the call means that nothing was thrown, and that counts as a
        // failure.
        RefRegList().Register(kWarehouseRefNumber, QStringLiteral("СКЛАДЫ2"), QStringLiteral("Склады"));
        ADD_FAILURE() << "a second registration of 120 went through";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка регистрации описания справочника с номером: 120!"));
    }
    // The refused attempt must not have replaced the first entry.
    EXPECT_EQ(RefRegList().FindByNumber(kWarehouseRefNumber)->Name, QStringLiteral("СКЛАДЫ"));
}

TEST_F(SimpleBooks, the_employee_list_keeps_to_the_current_place_unless_all_places_are_asked)
{
    TGridSpr* l = Employees(kSimpleEmpRefNumber, false);
    // 102 is Петров, who is dismissed but still listed, as this book does not leave out former
    // employees. 201 belongs to place 2.
    EXPECT_EQ(Shown(l, QStringLiteral("TabNum")), (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
    auto* grid = static_cast<TSmpEmpGrid_*>(l);
    ASSERT_NE(grid->PlaceFilter(), nullptr);
    EXPECT_FALSE(grid->PlaceFilter()->UsrEdit()) << "outside the head branch the place is fixed";
    EXPECT_FALSE(l->Button(QStringLiteral("BtnAdd"))->isVisible()) << "the list is for choosing only";

    // The first list is closed before the second opens; l points to a closed window until it is
    // assigned again.
    list.reset();
    l = Employees(kSimpleEmpRefNumber, true);
    EXPECT_EQ(Shown(l, QStringLiteral("TabNum")),
              (QStringList{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("201")}));
    EXPECT_TRUE(static_cast<TSmpEmpGrid_*>(l)->PlaceFilter()->UsrEdit());
    // The place filter is still there when all places are asked for, but it is off and the user
    // may change it.
    EXPECT_FALSE(static_cast<TSmpEmpGrid_*>(l)->PlaceFilter()->IsOn());

    list.reset();
    SetCurCou(20);
    // The places move to branch 20 together with the user, so that they belong to the branch now
    // current. AllPlaces is false below, so the three rows are due to the branch and not to that
    // setting.
    admin.Exec(QStringLiteral("UPDATE ZpPlace SET Reg=20"));
    l = Employees(kSimpleEmpRefNumber, false);
    EXPECT_EQ(Shown(l, QStringLiteral("TabNum")).size(), 3) << "the head branch sees every place";
}

TEST_F(SimpleBooks, the_book_of_current_employees_never_lists_or_finds_the_dismissed)
{
    TGridSpr* l = Employees(kSimpleEmpByNameRefNumber, false);
    // Place 1 has 101 and 102, and 102 drops out because of his EndDate.
    EXPECT_EQ(Shown(l, QStringLiteral("TabNum")), QStringList{QStringLiteral("101")});
    TCustomRef* book = a->RefList->RefByNumber(kSimpleEmpByNameRefNumber);
    // The second argument asks for dismissed employees too: with false Петров is not found and the
    // result is 0. He has key 2, so the 1 in the next check is not his key.
    EXPECT_EQ(book->FindByName(QStringLiteral("Петров"), false), 0);
    EXPECT_EQ(book->FindByName(QStringLiteral("Петров"), true), 1) << "unless dismissed ones are asked for";
    // The plain employee book finds him even with false, so leaving him out is a rule of the other
    // book alone.
    EXPECT_EQ(a->RefList->RefByNumber(kSimpleEmpRefNumber)->FindByName(QStringLiteral("Петров"), false), 1);
}

// Namesakes are told apart by the personnel number the list shows first.
TEST_F(SimpleBooks, the_current_employees_look_up_lists_the_personnel_number_before_the_name)
{
    // A second Иванова in place 1, with key 4 and personnel number 104 against key 1 and 101 of
    // the first.
    admin.Exec(QStringLiteral("INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place) OVERRIDING SYSTEM VALUE VALUES"
                              " (4, '104', 'Иванова', 1)"));
    QWidget form;
    auto* lookup = new TLwFldRefLookup(&form);
    lookup->SetRef(a->RefList->RefByNumber(kSimpleEmpByNameRefNumber));
    form.show();
    // The typed beginning fits both namesakes, so Return cannot settle on one and drops the list
    // down instead.
    Type(lookup, QStringLiteral("Иван"));
    QTest::keyClick(lookup, Qt::Key_Return);
    ASSERT_TRUE(lookup->Dropped());
    EXPECT_EQ(PopupRows(lookup), (QStringList{QStringLiteral("101"), QStringLiteral("104")}));
    // Moves from 101 to 104, so the choice differs from the row that was current when the list
    // opened.
    QTest::keyClick(lookup, Qt::Key_Down);
    QTest::keyClick(lookup, Qt::Key_Return);
    EXPECT_EQ(lookup->text(), QStringLiteral("Иванова"));
    // The text is the same for both namesakes; only the key shows that the second one was taken.
    EXPECT_EQ(lookup->KeyValue().toInt(), 4);
}

TEST_F(SimpleBooks, the_document_kinds_list_and_add_only_their_kind)
{
    TGridSpr* l = OpenList(a->RefList->RefByNumber(kEmpDocRefNumber), nullptr, std::make_unique<TGridEmpDocForm>());
    // The list comes by shifr, whatever order the kinds were made in.
    EXPECT_EQ(Shown(l, QStringLiteral("Shifr")), (QStringList{QStringLiteral("03"), QStringLiteral("21")}));
    ModalSteps user;
    user.Then(QStringLiteral("IncEmpDocForm"), [](QWidget* w) {
        auto* card = static_cast<TIncEmpDocForm*>(w);
        // isVisibleTo asks whether the field is shown within the card, whatever the state of the
        // windows around it.
        EXPECT_TRUE(card->EFrmt()->isVisibleTo(card));
        Type(card->EShifr(), QStringLiteral("07"));
        Type(card->EName(), QStringLiteral("Военный билет"));
        Type(card->EFrmt(), QStringLiteral("RR NNNNNNN"));
        card->FmeAbtName()->setFocus();
        TypeText(card->FmeAbtName(), QStringLiteral("для мужчин"));
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    EXPECT_EQ(user.Done(), 1);
    const PgResult r = admin.Exec(QStringLiteral("SELECT Kind, Name, Frmt, Codes FROM IncTypes WHERE Shifr='07'"));
    ASSERT_EQ(r.RowCount(), 1);
    // The card was not given a kind, so the value comes from the book. Without it the new row
    // would be missing from this very list.
    EXPECT_EQ(r.ValueAt(0, 0).toInt(), kEmpDocKind);
    EXPECT_EQ(r.ValueAt(0, 1).toString(), QStringLiteral("Военный билет"));
    EXPECT_EQ(r.ValueAt(0, 2).toString(), QStringLiteral("RR NNNNNNN"));
    // The text typed into FmeAbtName is kept in the column Codes.
    EXPECT_EQ(r.ValueAt(0, 3).toString(), QStringLiteral("для мужчин"));
    // 07 takes its place between 03 and 21 by shifr, and 99, which is of another kind, stays out.
    EXPECT_EQ(Shown(l, QStringLiteral("Shifr")),
              (QStringList{QStringLiteral("03"), QStringLiteral("07"), QStringLiteral("21")}));
}

TEST_F(SimpleBooks, a_doctor_is_added_with_institution_and_post_chosen_from_their_books)
{
    // Both records must exist before the card opens, because its two look-ups choose from these
    // books.
    admin.Exec(QStringLiteral(
        "INSERT INTO ZpLpu (Lpu_OGRN, Lpu_Name) VALUES ('1027700000001', 'Городская больница');"
        "INSERT INTO RefWithC (Shifr, Name, Del, Type, UsrCode) VALUES ('1', 'Терапевт', 0, 'Doctor', 1)"));
    TGridSpr* l = OpenList(a->RefList->RefByNumber(kDoctorFioRefNumber), nullptr, std::make_unique<TGridDoctorFio>());
    ModalSteps user;
    user.Then(QStringLiteral("FormDoctorFio"), [](QWidget* w) {
        auto* card = static_cast<TFormDoctorFio*>(w);
        Type(card->EName(), QStringLiteral("Смирнова А.А."));
        // Both books are looked up by their codes: the OGRN and the post's code.
        Choose(card, "ELpu_Id", QStringLiteral("1027700000001"));
        Choose(card, "EDoctor_Id", QStringLiteral("1"));
        Type(card->findChild<TRefFieldEdit*>(QStringLiteral("EDoc_Id")), QStringLiteral("77-15"));
        card->EIS_VK()->setFocus();
        QTest::keyClick(card->EIS_VK(), Qt::Key_Space);
        SaveOrCancel(card);
    });
    AddThrough(l, user);
    // Comparing with an empty list makes a refused save print its message here, before the row
    // count below fails.
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{});
    // The joins go through the keys, so a row comes back only if the card stored the Id of the
    // institution and the Code of the post, and not the OGRN and the user code that were typed.
    const PgResult r = admin.Exec(QStringLiteral(
        "SELECT Lpu.Lpu_Name, Doc.Name, f.Doc_Id, f.IS_VK FROM ZpLpuDoctorFio f JOIN ZpLpu Lpu ON Lpu.Id=f.Lpu_Id"
        " JOIN RefWithC Doc ON Doc.Code=f.Doctor_Id WHERE f.Doctor_Fio='Смирнова А.А.'"));
    ASSERT_EQ(r.RowCount(), 1);
    EXPECT_EQ(r.ValueAt(0, 0).toString(), QStringLiteral("Городская больница"));
    EXPECT_EQ(r.ValueAt(0, 1).toString(), QStringLiteral("Терапевт"));
    EXPECT_EQ(r.ValueAt(0, 2).toString(), QStringLiteral("77-15"));
    EXPECT_EQ(r.ValueAt(0, 3).toInt(), 1);
    // The list shows the names behind the two stored keys.
    EXPECT_EQ(Shown(l, QStringLiteral("LpuName")), QStringList{QStringLiteral("Городская больница")});
    EXPECT_EQ(Shown(l, QStringLiteral("DocName")), QStringList{QStringLiteral("Терапевт")});
}

TEST_F(SimpleBooks, a_calendar_of_the_calendars_list_opens_in_the_calendar_card)
{
    admin.Exec(
        QStringLiteral("INSERT INTO ZpHClnd (Shifr, Name, Mask) VALUES ('ПЯТИД', 'Пятидневка', '8;8;8;8;8;0;0')"));
    CreateAllCalendars(QStringLiteral("A"));
    // The list and its card go before the program's calendars.
    const auto free = qScopeGuard([this] {
        // Being in a scope guard, this also runs when an ASSERT leaves the test early. TearDown
        // resets list again, which does nothing once it is empty.
        list.reset();
        FreeAllCalendars();
    });
    TGridSpr* l = OpenList(Book<TRefClndClass>(QStringLiteral("zphclnd"), QStringLiteral("Календари")), nullptr,
                           std::make_unique<TGridRefClnd>());
    ClickRow(l, QStringLiteral("ПЯТИД"));
    QString shown;
    ModalSteps user;
    user.Then(QStringLiteral("FormZpClnd"), [&shown](QWidget* w) {
        // Takes the name from the calendar the card holds, which shows that the card was opened
        // for the clicked row and not for a default calendar.
        shown = static_cast<TFormZpClnd*>(w)->Calendar().Name;
        QTest::keyClick(w, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(shown, QStringLiteral("Пятидневка"));
}

TEST_F(SimpleBooks, a_medical_institution_is_written_with_its_ogrn_and_address)
{
    TGridSpr* l = OpenList(a->RefList->RefByNumber(kLpuRefNumber));
    ModalSteps user;
    user.Then(QStringLiteral("FormZpLpu"), [](QWidget* w) {
        auto* card = static_cast<TFormZpLpu*>(w);
        // The code field shared with other cards serves as the OGRN here, and its label has to say
        // so.
        EXPECT_EQ(card->LShifr()->text(), QStringLiteral("ОГРН"));
        Type(card->EShifr(), QStringLiteral("1027700000001"));
        Type(card->EName(), QStringLiteral("Поликлиника №3"));
        // The address fields are reached by the names of their columns in ZpLpu.
        Type(card->Editor("Lpu_Addr_Post_INDEX"), QStringLiteral("101000"));
        Type(card->Editor("Lpu_Addr_House"), QStringLiteral("5"));
        Type(card->Editor("Lpu_Addr_Flat"), QStringLiteral("12"));
        SaveOrCancel(card);
    });
    AddThrough(l, user);
    // Selecting by Lpu_OGRN also proves that the text typed into EShifr was stored in that column.
    const PgResult r = admin.Exec(QStringLiteral("SELECT Lpu_Name, Lpu_Addr_Post_INDEX, Lpu_Addr_House, Lpu_Addr_Flat "
                                                 "FROM ZpLpu WHERE Lpu_OGRN='1027700000001'"));
    // Stops the test if the row is missing, since the checks below read from row 0.
    ASSERT_EQ(r.RowCount(), 1);
    EXPECT_EQ(r.ValueAt(0, 0).toString(), QStringLiteral("Поликлиника №3"));
    EXPECT_EQ(r.ValueAt(0, 1).toString(), QStringLiteral("101000"));
    EXPECT_EQ(r.ValueAt(0, 2).toString(), QStringLiteral("5"));
    EXPECT_EQ(r.ValueAt(0, 3).toString(), QStringLiteral("12"));
}
