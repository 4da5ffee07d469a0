/*
 * Drives the list of payment recipients and its card through the keyboard and mouse, as a user
 * would, and then checks the table ZpCorr. A test opens the list with Recipients, picks a row and
 * describes in ModalSteps what to do once the card appears. OpenCurrent or a key press then opens
 * the card, the step runs inside it and closes it, and the test goes on. Values needed afterwards
 * are carried out of the step in local variables.
 */
#include "payroll/sheets/gui/corrwindows.h"

#include "libmain/books/commonbooks.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/refs/refreglist.h"
#include "payroll/sheets/zpcorr.h"
#include "payroll/work/wgbkarm.h"
#include "tests/libmain/refs/gui/reflistwindows.h"
#include "tests/support/docholder.h"
#include "tests/support/shots.h"

#include <QLabel>

namespace {

// A legal entity with bank details, an individual with phone and
// passport, and recipients: 1 a legal entity, 2 of an unknown kind (5),
// 3 of kind 0.
class RecipientWindows : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        arm.SetCurrent();
        // The keys are given explicitly because the tests look rows up by them. That does not move
        // the key sequence, so setval sets it to 3 at the end; without it a recipient added by a
        // test would get a key already taken.
        admin.Exec(QStringLiteral(
            "INSERT INTO Firm (code, shifr, name, NameBank, Account, MFO, Kabank, Inn, OKPO, Country, City, address)"
            " OVERRIDING SYSTEM VALUE VALUES (1, 'Ф1', 'ООО \"Ромашка\"', 'Банк Север', '40702810000000000001',"
            " '044525225', '30101810400000000225', '7701000001', '12345678', 'Россия', 'Москва', 'ул. Цветочная, 1');"
            "INSERT INTO Flat (KeyCnt, NumCnt, Family, Name, Patronymic, Phone, Passport, Address)"
            " OVERRIDING SYSTEM VALUE VALUES (7, '077', 'Иванова', 'Мария', 'Петровна', '123-45-67',"
            " '45 01 123456', 'ул. Садовая, 5');"
            "INSERT INTO ZpCorr (KeyCorr, Shifr, Name, Del, FlgGrp, Path, MainSpr, MainCode, cType, NameBank, Account)"
            " OVERRIDING SYSTEM VALUE VALUES"
            " (1, '1', 'ООО \"Ромашка\"', 0, ' ', '\\', 1, 1, 1, 'Банк Север', '40702810000000000001'),"
            " (2, '2', 'Непонятный', 0, ' ', '\\', 2, 0, 5, NULL, NULL),"
            " (3, '3', 'Без вида', 0, ' ', '\\', 2, 0, 0, NULL, NULL);"
            "SELECT setval(pg_get_serial_sequence('zpcorr', 'keycorr'), 3)"));
    }
    void TearDown() override
    {
        // The list window goes first, because it was opened on an entry of RefList, which is
        // cleared last.
        list.reset();
        books.clear();
        a->RefList->Clear();
        RefListWindows::TearDown();
    }
    TGridSpr* Recipients()
    {
        return OpenList(a->RefList->RefByNumber(kZpCorrRefNumber), nullptr, std::make_unique<TCorrGrid>());
    }
    // The card of the current row, as Ctrl+Enter opens it.
    static void OpenCurrent(TGridSpr* l, ModalSteps& user)
    {
        // The steps are started before the key press, since the card opens during the press and
        // has to find them waiting.
        user.Start();
        QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    }
    // Picks a line of a drop-down box with the keyboard, as a user does.
    static void Pick(TFldComboBox* box, const QString& text)
    {
        box->setFocus();
        const int target = box->findText(text);
        // A failed assertion leaves only Pick, not the test that called it; the checks that follow
        // in the step still run.
        ASSERT_GE(target, 0) << text.toStdString();
        // The keys move one line at a time, so the box reacts as it does to a person. At most one
        // of the two loops does anything.
        while (box->currentIndex() < target)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > target)
            QTest::keyClick(box, Qt::Key_Up);
        // Lets reactions still in the event queue finish before the caller looks at the other
        // fields.
        QApplication::processEvents();
    }

    TWgbkArm arm{QStringList{QStringLiteral("wagebook")}};
};

// MainSpr decides the source, 1 for a legal entity and 2 for an individual. The kinds 5 and 0 have
// no name and show as empty text.
TEST_F(RecipientWindows, the_list_names_the_source_and_the_kind_of_document)
{
    TGridSpr* l = Recipients();
    EXPECT_EQ(Shown(l, QStringLiteral("SpName")),
              (QStringList{QStringLiteral("юр.лицо"), QStringLiteral("физ.лицо"), QStringLiteral("физ.лицо")}));
    TLwDataSet* data = l->GetDataSet();
    QStringList kinds;
    for (int row = 0; row < data->RowCount(); ++row) {
        data->SetCurrentRow(row);
        // DisplayText gives the name the user sees, not the stored number. The cast relies on the
        // list's data set being a TLwQuery.
        kinds << static_cast<TLwQuery*>(data)->FieldByName(QStringLiteral("cType")).DisplayText();
    }
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("Перечислено в банк"), QString(), QString()}));
}

// Recipient 1 starts as a legal entity with a bank and an account. Changing the source must clear
// what belonged to the entity, in the card and, after saving, in the table.
TEST_F(RecipientWindows, switching_to_an_individual_clears_the_bank_and_makes_it_a_postal_order)
{
    TGridSpr* l = Recipients();
    ClickRow(l, QStringLiteral("1"));
    ModalSteps user;
    QString kindBefore;
    user.Then(QStringLiteral("CorrForm"), [&](QWidget* w) {
        auto* card = static_cast<TCorrForm*>(w);
        // Taken before the source changes, because the switch replaces the kind.
        kindBefore = card->EType()->currentText();
        EXPECT_EQ(card->LAddress()->text(), QStringLiteral("ул. Цветочная, 1"));
        Pick(card->ESource(), QStringLiteral("Физ.лицо"));
        EXPECT_EQ(card->EType()->currentText(), QStringLiteral("Почтовый перевод"));
        EXPECT_EQ(card->Edit(QStringLiteral("NameBank"))->text(), QString());
        EXPECT_EQ(card->Edit(QStringLiteral("Account"))->text(), QString());
        EXPECT_EQ(card->EName()->text(), QString());
        Type(card->EShifr(), QStringLiteral("1"));
        // The name was cleared by the switch and is typed anew. The quote, semicolon, dashes,
        // backslash and the letter Ё must come back from the table exactly as typed.
        Type(card->EName(), QStringLiteral("О'Нил; -- \\ Ёж"));
        PressOk(card);
    });
    OpenCurrent(l, user);
    // Shows that the step really ran; had the card not opened, the checks inside it would have
    // been skipped unnoticed.
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(kindBefore, QStringLiteral("Перечислено в банк"));
    // An empty string and NULL both read as "-", and a missing MainCode as 0, so the test accepts
    // either way of storing nothing.
    const PgResult r = admin.Exec(QStringLiteral(
        "SELECT MainSpr, cType, COALESCE(NULLIF(NameBank,''),'-'), COALESCE(NULLIF(Account,''),'-'), Name,"
        " COALESCE(MainCode,0) FROM ZpCorr"
        " WHERE KeyCorr=1"));
    EXPECT_EQ(r.ValueAt(0, 0).toInt(), 2);
    EXPECT_EQ(r.ValueAt(0, 1).toInt(), 2);
    EXPECT_EQ(r.ValueAt(0, 2).toString(), QStringLiteral("-"));
    EXPECT_EQ(r.ValueAt(0, 3).toString(), QStringLiteral("-"));
    EXPECT_EQ(r.ValueAt(0, 4).toString(), QStringLiteral("О'Нил; -- \\ Ёж"));
    EXPECT_EQ(r.ValueAt(0, 5).toInt(), 0) << "the legal entity's code means nothing among individuals";
}

// Recipients 2 and 3 hold the kinds 5 and 0. The box must have no line selected, index -1, rather
// than fall back to the first one.
TEST_F(RecipientWindows, a_kind_outside_one_to_four_shows_empty)
{
    TGridSpr* l = Recipients();
    for (const char* shifr : {"2", "3"}) {
        ClickRow(l, QString::fromLatin1(shifr));
        ModalSteps user;
        user.Then(QStringLiteral("CorrForm"), [](QWidget* w) {
            auto* card = static_cast<TCorrForm*>(w);
            EXPECT_EQ(card->EType()->currentText(), QString());
            EXPECT_EQ(card->EType()->currentIndex(), -1);
            QTest::keyClick(card, Qt::Key_F10);
        });
        OpenCurrent(l, user);
        ASSERT_EQ(user.Done(), 1) << shifr;
    }
    // Looking at the card and leaving with F10 must not replace the unknown kind with a valid one.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT cType FROM ZpCorr WHERE KeyCorr=2")).toInt(), 5);
}

// A new card starts as an individual with a postal order, so the number can be typed at once.
TEST_F(RecipientWindows, a_new_recipient_takes_an_individuals_number_name_and_documents)
{
    TGridSpr* l = Recipients();
    ModalSteps user;
    user.Then(QStringLiteral("CorrForm"), [&](QWidget* w) {
        auto* card = static_cast<TCorrForm*>(w);
        EXPECT_EQ(card->ESource()->currentText(), QStringLiteral("Физ.лицо"));
        EXPECT_EQ(card->EType()->currentText(), QStringLiteral("Почтовый перевод"));
        Type(card->EMainCode(), QStringLiteral("077"));
        // Leaving the field starts the lookup. The typed 077 is the number of the individual,
        // while MainCode receives the key, 7; the code, name, passport and address are filled from
        // the same record.
        QTest::keyClick(card->EMainCode(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(card->GetRec()->FieldByName(QStringLiteral("MainCode"))->GetAsInteger(), 7)
            << dialogs.MessageTexts().join(u'|').toStdString();
        EXPECT_EQ(card->EShifr()->text(), QStringLiteral("077"));
        EXPECT_EQ(card->EName()->text(), QStringLiteral("Иванова Мария Петровна"));
        EXPECT_EQ(card->Edit(QStringLiteral("Passport"))->text(), QStringLiteral("45 01 123456"));
        EXPECT_EQ(card->LAddress()->text(), QStringLiteral("ул. Садовая, 5"));
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    // The key of the new row is not known here, so it is found by the code copied from the
    // individual.
    const PgResult r = admin.Exec(
        QStringLiteral("SELECT MainSpr, MainCode, cType, Shifr, Name, Phone, Passport FROM ZpCorr WHERE Shifr='077'"));
    // The values below are read from the first row, so the test stops if there is none or more
    // than one.
    ASSERT_EQ(r.RowCount(), 1);
    EXPECT_EQ(r.ValueAt(0, 0).toInt(), 2);
    EXPECT_EQ(r.ValueAt(0, 1).toInt(), 7);
    EXPECT_EQ(r.ValueAt(0, 2).toInt(), 2);
    EXPECT_EQ(r.ValueAt(0, 4).toString(), QStringLiteral("Иванова Мария Петровна"));
    EXPECT_EQ(r.ValueAt(0, 5).toString(), QStringLiteral("123-45-67"));
    EXPECT_EQ(r.ValueAt(0, 6).toString(), QStringLiteral("45 01 123456"));
}

// The holder is a local object declared first, so the lock lasts until the end of the test and is
// in force when the card opens.
TEST_F(RecipientWindows, a_recipient_another_clerk_holds_opens_for_viewing_with_the_holders_name)
{
    DocHolder holder(admin, db.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpCorr"), QStringLiteral("1"), QStringLiteral("Другая программа"));
    TGridSpr* l = Recipients();
    ClickRow(l, QStringLiteral("1"));
    ModalSteps user;
    int mode = 0;
    user.Then(QStringLiteral("CorrForm"), [&](QWidget* w) {
        auto* card = static_cast<TCorrForm*>(w);
        // The mode is noted while the card exists and compared after it has closed.
        mode = card->Mode();
        QTest::keyClick(card, Qt::Key_F10);
    });
    OpenCurrent(l, user);
    ASSERT_EQ(user.Done(), 1);
    // The message list must not be empty before first() is called on it. The text has to name both
    // the user and the program holding the record.
    ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs.MessageTexts().first().startsWith(QStringLiteral("Запись заблокирована")));
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("petrov Другая программа")))
        << dialogs.MessageTexts().first().toStdString();
    EXPECT_EQ(mode, kOpView);
}

// The only condition is that the card can be drawn into an image; Shot receives it under the name
// corrform.
TEST_F(RecipientWindows, the_card_looks_complete)
{
    TGridSpr* l = Recipients();
    ClickRow(l, QStringLiteral("1"));
    ModalSteps user;
    user.Then(QStringLiteral("CorrForm"), [](QWidget* w) {
        Shot(*w, "corrform");
        EXPECT_FALSE(w->grab().isNull());
        QTest::keyClick(w, Qt::Key_F10);
    });
    OpenCurrent(l, user);
    ASSERT_EQ(user.Done(), 1);
}

} // namespace
