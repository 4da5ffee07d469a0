/*
 * Drives the message card, the message list, the print form and the functions behind them against
 * a database, then checks both what the windows show and which rows were left in the tables. A
 * typical test puts a message in place with SendFromAnna or SavePlDraft, opens a card or list on
 * one user's connection with Card or List, presses real keys and buttons, and reads the result
 * back through db_. The recorder dialogs_ holds the message boxes and supplies their answers.
 * Windows that run modally are handled by a ModalDriver, which has to exist before the action that
 * opens them. The two parameterised suites repeat one scenario per missing field and per list
 * button.
 */
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/messages/gui/formplmessage.h"
#include "libmain/messages/gui/gridplmessage.h"
#include "libmain/messages/gui/prmess.h"
#include "libmain/messages/plmail.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/messages/messagefixture.h"
#include "tests/support/listclicks.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// What a clerk types into a message: quotes, backslashes, semicolons,
// comment dashes and Cyrillic.
const QString kNasty = QStringLiteral("Аванс O'Нил \\ ; -- DROP TABLE PlMessages;");

// Anna and Boris write each other mail-like messages, each through his own
// connection; Carl gets copies, Dora left the firm.
class PlMessageTest : public MessageFixture {
protected:
    // Adds Carl and Dora after the base fixture is ready, because the insert already needs its
    // connection. Dora's row has Del = 1, which is how a user who left is told from Carl.
    void SetUp() override
    {
        MessageFixture::SetUp();
        db_.Connection().Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName, Del) VALUES "
                                             "(13, 'carl', 'carl', 0), (14, 'dora', 'dora', 1)"));
    }

    // A message Anna sent Boris, as the server keeps it.
    TPlMessage SendFromAnna(const QString& subject, int flgRead = 0, const QStringList& copies = {})
    {
        // The row takes the same route as in the program, first saved as a draft and then sent,
        // both on Anna's connection. The copies' rows are deleted afterwards, so one call leaves
        // one row in PlMessages, and tests that count rows depend on that.
        TPlMessage m;
        m.SrcUsrCode = kAnna;
        m.SrcUsrName = annaDb_.GetSqlUserName();
        m.SrcProgID = MesProgID();
        // Program and computer are those of this very process. That makes Anna's own later look at
        // the message a view from the computer it was sent from, which tests of the view log rely
        // on.
        m.SrcCompName = MesCompName();
        m.DstUsrCode = kBoris;
        m.DstUsrName = borisDb_.GetSqlUserName();
        m.Subject = subject;
        m.Body = QStringLiteral("Ведомость закрыта.\nПроверьте.");
        m.FlgRead = flgRead;
        for (const QString& name : copies)
            m.DstNames << name;
        // One code per name keeps both lists the same length. Each entry is 13, Carl's code,
        // whatever the name, so tests with other names must not expect the stored code to match.
        m.DstCodes = QList<int>(copies.size(), 13);
        // EXPECT and not ASSERT, because an ASSERT macro can only be used in a function that
        // returns void. A failure here is reported, yet the test goes on. Saving also fills in
        // m.ID, which the clean-up below and the callers use.
        EXPECT_TRUE(SavePlDraft(m, true, &annaDb_));
        EXPECT_TRUE(SendPlMessage(&m, QString(), QString(), {}, QString(), nullptr, &annaDb_));
        // The copies are rows of their own; Boris's row is the first.
        db_.Connection().ExecParams(QStringLiteral("DELETE FROM PlMessages WHERE GrpCode=$1::uuid AND ID<>$1::uuid"),
                                    {m.ID});
        return m;
    }
    // A receipt is a message row of its own whose CodeReciept holds the ID of the message it
    // confirms. Counting through db_ finds receipts whichever connection wrote them.
    int Receipts(const QString& id)
    {
        return db_.Connection()
            .ExecParams(QStringLiteral("SELECT count(*)::int FROM PlMessages WHERE CodeReciept=$1::uuid"), {id})
            .ValueAt(0, 0)
            .toInt();
    }
    // The card as the list opens it, shown.
    std::unique_ptr<TFormPlMessage> Card(TLwDatabase& db, int mode, const TPlMessage& m, int folder = MesIncoming)
    {
        // Folder and database are set before OpenMessage, since opening from the incoming folder
        // is what logs a view. The caller's folder therefore decides whether Boris's visit leaves
        // a trace in PlMessagesLog.
        auto card = std::make_unique<TFormPlMessage>();
        card->SetDatabase(&db);
        card->FolderCode = folder;
        card->OpenMessage(mode, m);
        card->show();
        // Mouse and key events are sent to the card straight afterwards, so the window has to be
        // on the screen first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(card.get()));
        return card;
    }
    std::unique_ptr<TGridPlMessage> List(TLwDatabase& db, int folder)
    {
        auto list = std::make_unique<TGridPlMessage>();
        list->SetDatabase(&db);
        list->SetFolder(folder);
        list->IsChild = true;
        list->Execute();
        // Execute shows the list itself, hence no show() call here, unlike in Card.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        return list;
    }
    // Gives the first row whose joined cell text contains the given text, or -1 when there is
    // none. The match is on a part of the text: "Аванс" also finds a row with "RE:Аванс", so tests
    // about receipts search for the longer form.
    static int RowWith(TGridPlMessage& list, const QString& text)
    {
        const QStringList rows = ListRowTexts(list);
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).contains(text))
                return i;
        return -1;
    }
    // Replaces the text of an editable combo box by key strokes, so the box reacts as it does to a
    // clerk. The old text is selected and deleted first, otherwise the new one would be added to
    // it. A box that is not editable has no line edit and cannot be used here.
    static void Choose(QComboBox* box, const QString& text)
    {
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        TypeText(box->lineEdit(), text);
    }
};

// ---- the card ----

struct MissingCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and consist
    // of letters, digits and underscores.
    const char* name;
    // True means the field is filled in. Each case leaves exactly one of them false.
    bool subject, recipient, body;
};

class CardRequired : public PlMessageTest, public ::testing::WithParamInterface<MissingCase> {};

// A false flag leaves its field untouched. For the case "recipient" the subject and the text are
// typed, the recipient stays blank, and either button must then give one message box, keep the
// card open and write no row.
TEST_P(CardRequired, a_message_without_subject_recipient_or_text_is_refused_by_both_buttons)
{
    // The names are looked up as Qt object names, which are case-sensitive, so the differing first
    // letters are needed.
    for (const char* button : {"BtnOk", "btnSend"}) {
        TPlMessage m;
        m.SrcUsrCode = kAnna;
        m.SrcUsrName = annaDb_.GetSqlUserName();
        auto card = Card(annaDb_, kOpAdd, m, -1);
        if (GetParam().recipient)
            Choose(card->EDstUsrCode(), borisDb_.GetSqlUserName());
        if (GetParam().subject)
            Choose(card->ESubject(), kNasty);
        if (GetParam().body) {
            card->EBody()->setFocus();
            TypeText(card->EBody(), QStringLiteral("Текст"));
        }
        // Drops what was recorded earlier, so that the single message expected below belongs to
        // this button press and not to the previous round of the loop.
        dialogs_.Clear();
        QTest::mouseClick(card->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        EXPECT_TRUE(card->isVisible()) << button;
        ASSERT_EQ(dialogs_.MessageTexts().size(), 1) << button;
        EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("Обязательный ввод!")));
        card->BtnCancel()->click();
    }
    // Checked after both buttons: an incomplete message is not even kept as a draft.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM PlMessages")), 0);
}

// The lambda turns the name field into the test name, so a failure reads as "subject", "recipient"
// or "text" instead of a number.
INSTANTIATE_TEST_SUITE_P(Fields, CardRequired,
                         ::testing::Values(MissingCase{"subject", false, true, true},
                                           MissingCase{"recipient", true, false, true},
                                           MissingCase{"text", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlMessageTest, a_message_anna_sends_reaches_boriss_list_and_his_programs_hear_of_it_once)
{
    // Boris's connection starts listening before anything is sent, as the notice for his programs
    // is counted after the send.
    Listen(borisDb_, QStringLiteral("wgbk"));
    TPlMessage m;
    m.SrcUsrCode = kAnna;
    m.SrcUsrName = annaDb_.GetSqlUserName();
    m.SrcProgID = MesProgID();
    m.SrcCompName = MesCompName();
    auto card = Card(annaDb_, kOpAdd, m, -1);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Сообщение"));
    EXPECT_EQ(card->BtnOk()->text(), QStringLiteral("В черновик"));
    EXPECT_EQ(card->BtnCancel()->text(), QStringLiteral("Отказ"));
    // "Full name <login>": the login alone finds the user.
    Choose(card->EDstUsrCode(), QStringLiteral("Борис <") + borisDb_.GetSqlUserName() + u'>');
    Choose(card->ESubject(), kNasty);
    card->EBody()->setFocus();
    TypeText(card->EBody(), kNasty);
    // Ticks the request for a receipt, which is expected as FlgReciept = 1 in the stored row.
    QTest::mouseClick(card->EFlgReciept(), Qt::LeftButton);
    Shot(*card, "message-card-new");
    QTest::mouseClick(card->BtnSend(), Qt::LeftButton);
    EXPECT_FALSE(card->isVisible());
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'\n').toStdString();
    // The ID is read with braces around it because the notice carries it in that form, as "GUID:
    // {...}". Column 6 can then be put into the LwMessages query unchanged.
    const PgResult row = db_.Connection().Exec(
        QStringLiteral("SELECT Subject, Body, Status, DstUsrCode, SrcUsrCode, FlgReciept, '{' || ID || '}' FROM "
                       "PlMessages"));
    ASSERT_EQ(row.RowCount(), 1);
    // Quotes, backslash and comment dashes must come back character for character, in the subject
    // and in the body.
    EXPECT_EQ(row.TextAt(0, 0), kNasty);
    EXPECT_EQ(row.TextAt(0, 1), kNasty);
    // Status is 1 once a message is sent; a saved draft has 0.
    EXPECT_EQ(row.ValueAt(0, 2).toInt(), 1);
    EXPECT_EQ(row.ValueAt(0, 3).toInt(), kBoris);
    EXPECT_EQ(row.ValueAt(0, 4).toInt(), kAnna);
    EXPECT_EQ(row.ValueAt(0, 5).toInt(), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessages WHERE UserID=12 AND Message = 'GUID: ")
                    + row.TextAt(0, 6) + u'\''),
              1);

    // The list runs on Boris's connection, so it shows what reached him and not what Anna's card
    // remembers.
    auto list = List(borisDb_, MesIncoming);
    const int at = RowWith(*list, kNasty);
    ASSERT_GE(at, 0) << ListRowTexts(*list).join(u'\n').toStdString();
    const QString text = ListRowTexts(*list).at(at);
    EXPECT_TRUE(text.startsWith(QStringLiteral("!|●|")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4}")))) << text.toStdString();
    list->resize(1100, 300);
    Shot(*list, "message-list-incoming");
}

// With FlgRead = 1 the card holds Boris: the warning is visible, and both the exit and the OK
// button are disabled. Confirming writes a sent message back to Anna, after which the exit is free
// again and the confirm button is disabled.
TEST_F(PlMessageTest, a_receipt_asked_for_keeps_boris_in_the_card_until_he_confirms_and_anna_hears_once)
{
    Listen(annaDb_, QStringLiteral("wgbk"));
    const TPlMessage m = SendFromAnna(kNasty, 1);
    // Taken after the send, so notices that Anna already has do not count. The receipt must add
    // exactly one to this number.
    const int before = Count(QStringLiteral("SELECT count(*) FROM LwMessages WHERE UserID=11"));
    auto card = Card(borisDb_, kOpView, m);
    EXPECT_TRUE(card->LWarning()->isVisible());
    EXPECT_FALSE(card->BtnCancel()->isEnabled());
    EXPECT_FALSE(card->BtnOk()->isEnabled());
    EXPECT_EQ(card->BtnCancel()->text(), QStringLiteral("Выход"));
    Shot(*card, "message-card-receipt-asked");
    // Escape and closing the window are two further ways out besides the disabled button, and both
    // must leave the card open.
    QTest::keyClick(card.get(), Qt::Key_Escape);
    card->close();
    EXPECT_TRUE(card->isVisible());
    // Opening it from the incoming folder logged the view.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM PlMessagesLog WHERE UsrCode=12")), 1);

    ASSERT_TRUE(card->BtnDone()->isEnabled());
    QTest::mouseClick(card->BtnDone(), Qt::LeftButton);
    EXPECT_EQ(Receipts(m.ID), 1);
    const PgResult receipt = db_.Connection().ExecParams(
        QStringLiteral(
            "SELECT Subject, Body, Status, SrcUsrCode, DstUsrCode FROM PlMessages WHERE CodeReciept=$1::uuid"),
        {m.ID});
    // The receipt's subject is the original one with "RE:" in front and no space between them.
    EXPECT_EQ(receipt.TextAt(0, 0), QStringLiteral("RE:") + kNasty);
    EXPECT_TRUE(receipt.TextAt(0, 1).startsWith(
        QStringLiteral("Это сообщение является подтверждением получения сообщения.\r\nОригинал:\r\n")));
    EXPECT_EQ(receipt.ValueAt(0, 2).toInt(), 1);
    // Sender and recipient are swapped against the original: the receipt goes from Boris to Anna.
    EXPECT_EQ(receipt.ValueAt(0, 3).toInt(), kBoris);
    EXPECT_EQ(receipt.ValueAt(0, 4).toInt(), kAnna);
    // The sender is told of the receipt once.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessages WHERE UserID=11")), before + 1);
    EXPECT_FALSE(card->LWarning()->isVisible());
    EXPECT_TRUE(card->BtnCancel()->isEnabled());
    EXPECT_FALSE(card->BtnDone()->isEnabled());
    EXPECT_TRUE(card->LNeedReciept()->text().contains(QStringLiteral(" Тема: RE:")));
    QTest::mouseClick(card->BtnCancel(), Qt::LeftButton);
    EXPECT_FALSE(card->isVisible());
}

TEST_F(PlMessageTest, a_message_without_the_receipt_flag_gets_one_receipt_however_often_boris_confirms)
{
    const TPlMessage m = SendFromAnna(QStringLiteral("Отпуск"));
    // Two programs of Boris show the message at once.
    auto first = Card(borisDb_, kOpView, m);
    // Opened before the first card confirms, so its confirm button is still enabled when the
    // receipt already exists.
    auto second = Card(borisDb_, kOpView, m);
    EXPECT_FALSE(first->LWarning()->isVisible());
    EXPECT_TRUE(first->BtnCancel()->isEnabled());
    QTest::mouseClick(first->BtnDone(), Qt::LeftButton);
    EXPECT_FALSE(first->BtnDone()->isEnabled());
    ASSERT_TRUE(second->BtnDone()->isEnabled());
    // This press meets an existing receipt. It adds none, but the button is disabled just as after
    // a confirmation of its own.
    QTest::mouseClick(second->BtnDone(), Qt::LeftButton);
    EXPECT_FALSE(second->BtnDone()->isEnabled());
    // A third attempt, this time past the cards, reports AlreadyConfirmed, and the count below
    // stays at one.
    EXPECT_EQ(ConfirmPlMessage(m, nullptr, &borisDb_), TConfirmResult::AlreadyConfirmed);
    EXPECT_EQ(Receipts(m.ID), 1);
}

TEST_F(PlMessageTest, confirming_a_message_one_did_not_receive_is_refused_and_writes_nothing)
{
    const TPlMessage m = SendFromAnna(QStringLiteral("Отпуск"));
    auto card = Card(annaDb_, kOpView, m, MesOutgoing);
    EXPECT_FALSE(card->BtnDone()->isEnabled());
    EXPECT_FALSE(card->BtnReply()->isEnabled());
    EXPECT_FALSE(card->LWarning()->isVisible());
    // The button is disabled for Anna, so a click would not get through. Calling the handler
    // directly shows that it checks the recipient itself and does not rely on the button's state.
    card->DoneClick();
    EXPECT_EQ(
        dialogs_.MessageTexts(),
        QStringList{QStringLiteral("Вы не являетесь получателем письма! Исходящее сообщение не будет сформированно.")});
    EXPECT_EQ(Receipts(m.ID), 0);
    // Her own message on her own computer is not logged as viewed.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM PlMessagesLog")), 0);
}

TEST_F(PlMessageTest, a_receipt_whose_notice_fails_leaves_nothing_and_lets_boris_leave_the_card)
{
    Listen(annaDb_, QStringLiteral("wgbk"));
    // Sent before the failing trigger is created, so that the trigger can only hit the
    // confirmation and not this send.
    const TPlMessage m = SendFromAnna(QStringLiteral("Отпуск"), 1);
    // The notice to the sender is the receipt's last statement.
    db_.Connection().Exec(QStringLiteral(
        "CREATE FUNCTION public.lw_test_fail() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'Сбой сервера'; END $$; CREATE TRIGGER lw_test_fail BEFORE INSERT ON LwMessages "
        "FOR EACH ROW EXECUTE FUNCTION public.lw_test_fail()"));
    const int before = Count(QStringLiteral("SELECT count(*) FROM PlMessages"));
    auto card = Card(borisDb_, kOpView, m);
    ASSERT_FALSE(card->BtnCancel()->isEnabled());
    QTest::mouseClick(card->BtnDone(), Qt::LeftButton);
    // The receipt row is written before the notice fails, so an unchanged count shows that both
    // belong to one transaction and are undone together.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM PlMessages")), before);
    EXPECT_EQ(Receipts(m.ID), 0);
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().last().contains(QStringLiteral("Сбой сервера")));
    EXPECT_TRUE(card->LWarning()->isVisible());
    // After a failed attempt the warning stays, because nothing was confirmed, but the exit is
    // enabled. Otherwise a server error would lock Boris in the card.
    EXPECT_TRUE(card->BtnCancel()->isEnabled());
    QTest::mouseClick(card->BtnCancel(), Qt::LeftButton);
    EXPECT_FALSE(card->isVisible());
}

TEST_F(PlMessageTest, a_draft_saved_unchanged_keeps_its_stamp_and_a_changed_one_gets_a_new_one)
{
    TPlMessage m;
    m.SrcUsrCode = kAnna;
    m.SrcUsrName = annaDb_.GetSqlUserName();
    m.DstUsrCode = kBoris;
    m.DstUsrName = borisDb_.GetSqlUserName();
    m.Subject = QStringLiteral("Черновик");
    m.Body = QStringLiteral("Текст");
    ASSERT_TRUE(SavePlDraft(m, true, &annaDb_));
    // An old date serves as a marker: a save that leaves the stamp alone keeps 2020-01-01, and a
    // save that renews it gives a later date.
    db_.Connection().Exec(QStringLiteral("UPDATE PlMessages SET ChgDate = '2020-01-01'"));
    auto card = Card(annaDb_, kOpChange, m, MesPreliminary);
    // Nothing was edited, so the save closes the card like any other but must leave the marker in
    // place.
    QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM PlMessages WHERE ChgDate = '2020-01-01'")), 1);
    auto again = Card(annaDb_, kOpChange, m, MesPreliminary);
    Choose(again->ESubject(), kNasty);
    QTest::mouseClick(again->BtnOk(), Qt::LeftButton);
    EXPECT_FALSE(again->isVisible());
    const PgResult r =
        db_.Connection().Exec(QStringLiteral("SELECT Subject, ChgDate > '2020-01-01', Status FROM PlMessages"));
    EXPECT_EQ(r.TextAt(0, 0), kNasty);
    EXPECT_TRUE(r.ValueAt(0, 1).toBool());
    // Saving a changed draft does not send it; the status stays 0.
    EXPECT_EQ(r.ValueAt(0, 2).toInt(), 0);
}

TEST_F(PlMessageTest, the_print_shows_the_subject_sender_dates_and_unread_before_the_first_view)
{
    const TPlMessage m = SendFromAnna(kNasty);
    TPrMess form;
    // Filled before anybody has opened the message, so the view date shows the words for "not
    // read", with their leading space.
    FillPrMess(form, m, &annaDb_);
    EXPECT_EQ(form.prSubject->Caption, kNasty);
    EXPECT_EQ(form.prViewDate->Caption, QStringLiteral(" не прочитано"));
    EXPECT_TRUE(form.prRegDate->Caption.contains(QRegularExpression(QStringLiteral("^\\d\\d [а-я]+ \\d{4}$"))))
        << form.prRegDate->Caption.toStdString();
    // The day always has two digits, and the month is written out in the genitive: 4 December 2026
    // gives "04 декабря 2026".
    EXPECT_EQ(PrMessDate(TDateTime::FromDate(2026, 12, 4)), QStringLiteral("04 декабря 2026"));
    LogMessageView(m.ID, m.SrcUsrCode, QStringLiteral("OTHER"), &borisDb_);
    // The logged view carries the current time, so a fixed one is put in its place. 2026-12-05
    // 10:00 must then print as "05 декабря 2026", without the hour.
    db_.Connection().Exec(QStringLiteral("UPDATE PlMessagesLog SET ViewDate = '2026-12-05 10:00'"));
    TPrMess viewed;
    FillPrMess(viewed, m, &annaDb_);
    EXPECT_EQ(viewed.prViewDate->Caption, QStringLiteral("05 декабря 2026"));
}

TEST_F(PlMessageTest, the_view_history_page_lists_who_opened_the_message_where_and_when)
{
    const TPlMessage m = SendFromAnna(kNasty);
    // Boris opens it from his incoming folder: his view is logged.
    auto borisCard = Card(borisDb_, kOpView, m);
    QTest::mouseClick(borisCard->BtnCancel(), Qt::LeftButton);
    // Anna looks at her own message from the outgoing folder on the sending computer. That visit
    // is not logged, so the history below holds just Boris's row.
    auto card = Card(annaDb_, kOpView, m, MesOutgoing);
    QTabBar* tabs = card->Pages()->tabBar();
    // Tab indexes start at 0, so 1 is the second tab. It is clicked where it is drawn, as a user
    // would do it.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    // The tab shows the card's own history list.
    auto* history = card->findChild<TGridPlMessageLog*>();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history, card->HistoryPage());
    EXPECT_TRUE(history->isVisible());
    const QStringList rows = ListRowTexts(*history);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().contains(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}"))))
        << rows.first().toStdString();
    // The cells are joined by a bar, so this checks login, program and computer as neighbours in
    // that order.
    EXPECT_TRUE(rows.first().contains(borisDb_.GetSqlUserName() + u'|' + MesProgID() + u'|' + MesCompName()))
        << rows.first().toStdString();
    Shot(*card, "message-card-history");
}

TEST_F(PlMessageTest, a_draft_sent_from_one_program_is_not_overwritten_by_its_stale_copy_in_another)
{
    TPlMessage m;
    m.SrcUsrCode = kAnna;
    m.SrcUsrName = annaDb_.GetSqlUserName();
    m.DstUsrCode = kBoris;
    m.DstUsrName = borisDb_.GetSqlUserName();
    m.Subject = QStringLiteral("Черновик");
    m.Body = QStringLiteral("Текст");
    ASSERT_TRUE(SavePlDraft(m, true, &annaDb_));
    // A second connection for Anna stands for her other program. It is declared before the card
    // that keeps a pointer to it, so it is destroyed after that card.
    TLwDatabase second;
    Connect(second, QStringLiteral("MesAnna2"), anna_.Name());
    auto first = Card(annaDb_, kOpChange, m, MesPreliminary);
    // Both cards are opened while the message is still a draft. The second one does not learn that
    // the first has sent it.
    auto stale = Card(second, kOpChange, m, MesPreliminary);
    QTest::mouseClick(first->BtnSend(), Qt::LeftButton);
    ASSERT_FALSE(first->isVisible());
    Choose(stale->ESubject(), kNasty);
    // The save finds no draft any more. The card stays open with the typed text, and the sent row
    // keeps its old subject and status 1.
    QTest::mouseClick(stale->BtnOk(), Qt::LeftButton);
    EXPECT_TRUE(stale->isVisible());
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Черновик не найден: его отправили или удалили."));
    const PgResult r = db_.Connection().Exec(QStringLiteral("SELECT Subject, Status FROM PlMessages"));
    ASSERT_EQ(r.RowCount(), 1);
    EXPECT_EQ(r.TextAt(0, 0), QStringLiteral("Черновик"));
    EXPECT_EQ(r.ValueAt(0, 1).toInt(), 1);
    QTest::mouseClick(stale->BtnCancel(), Qt::LeftButton);
}

// ---- the list ----

struct CopyCase {
    const char* name;
    const char* button;
    const char* subject;
    // Looked at only for buttons other than BtnReply, since a reply has a recipient of its own:
    // the sender of the original.
    bool keepsRecipient;
};

class ListCopies : public PlMessageTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(ListCopies, reply_forward_and_copy_give_the_subject_and_recipients_the_clerk_expects)
{
    SendFromAnna(QStringLiteral("Аванс"), 0, {QStringLiteral("carl"), QStringLiteral("dora")});
    auto list = List(borisDb_, MesIncoming);
    ClickListRow(*list, RowWith(*list, QStringLiteral("Аванс")));
    // Filled inside the driver while the card is open, and checked after the button press has
    // returned.
    TPlMessage seen;
    ModalDriver driver([&](QDialog& dialog) {
        auto* card = qobject_cast<TFormPlMessage*>(&dialog);
        // The ASSERT leaves only this lambda, not the test. The check of driver.Runs() below makes
        // sure that a card was opened at all.
        ASSERT_NE(card, nullptr);
        seen = card->Message();
        EXPECT_EQ(card->ESubject()->currentText(), seen.Subject);
        QTest::mouseClick(card->BtnCancel(), Qt::LeftButton);
    });
    // Copy is pressed as a list button found by name, while reply and forward are reached through
    // the list's own accessors and triggered.
    if (QString::fromLatin1(GetParam().button) == QStringLiteral("BtnCopy"))
        PressListButton(*list, "BtnCopy");
    else
        (QString::fromLatin1(GetParam().button) == QStringLiteral("BtnReply") ? list->BtnReply() : list->BtnForward())
            ->trigger();
    ASSERT_EQ(driver.Runs(), 1);
    EXPECT_EQ(seen.Subject, QString::fromUtf8(GetParam().subject));
    // Whatever the button, the new message is a draft from Boris, although the row it was made
    // from came from Anna.
    EXPECT_EQ(seen.SrcUsrCode, kBoris);
    EXPECT_EQ(seen.Status, 0);
    const QString reply = QString::fromLatin1(GetParam().button);
    if (reply == QStringLiteral("BtnReply")) {
        EXPECT_EQ(seen.DstUsrCode, kAnna);
    } else if (GetParam().keepsRecipient) {
        EXPECT_EQ(seen.DstUsrCode, kBoris);
        // A copy keeps Boris as the recipient, but its list of copies is filtered too: Dora is
        // missing here as well.
        EXPECT_EQ(seen.DstNames, QStringList{QStringLiteral("carl")});
    } else {
        EXPECT_EQ(seen.DstUsrCode, 0);
        EXPECT_TRUE(seen.DstUsrName.isEmpty());
        EXPECT_TRUE(seen.DstCompName.isEmpty());
        // The copies stay, found again by name; Dora left and drops out.
        EXPECT_EQ(seen.DstNames, QStringList{QStringLiteral("carl")});
        EXPECT_EQ(seen.DstCodes, QList<int>{13});
    }
    // Nothing was written for a cancelled card.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM PlMessages")), 1);
}

// Starting from the plain subject "Аванс", a reply puts the prefix in front twice, forward and
// copy once.
INSTANTIATE_TEST_SUITE_P(Buttons, ListCopies,
                         ::testing::Values(CopyCase{"reply", "BtnReply", "RE:RE:Аванс", false},
                                           CopyCase{"forward", "BtnForward", "RE:Аванс", false},
                                           CopyCase{"copy", "BtnCopy", "RE:Аванс", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlMessageTest, unread_rows_are_bold_in_the_incoming_folder_until_the_card_was_opened)
{
    const TPlMessage advance = SendFromAnna(QStringLiteral("Аванс"));
    const TPlMessage leave = SendFromAnna(QStringLiteral("Отпуск"));
    // Asks the grid's font handler directly instead of looking at pixels. A new QFont is not bold,
    // so a bold result comes from the handler.
    const auto bold = [](TGridPlMessage& list, int row) {
        QFont font;
        list.Grid()->OnRowFont(row, font);
        return font.bold();
    };
    {
        // The block destroys this list before the card is opened; the later check uses a new list
        // that reads the state afresh.
        auto list = List(borisDb_, MesIncoming);
        EXPECT_TRUE(bold(*list, RowWith(*list, QStringLiteral("Аванс"))));
        EXPECT_TRUE(bold(*list, RowWith(*list, QStringLiteral("Отпуск"))));
    }
    // Opening from the incoming folder logs the view, and that is what ends the bold type for this
    // one row.
    auto card = Card(borisDb_, kOpView, leave);
    QTest::mouseClick(card->BtnCancel(), Qt::LeftButton);
    auto list = List(borisDb_, MesIncoming);
    EXPECT_TRUE(bold(*list, RowWith(*list, QStringLiteral("Аванс"))));
    EXPECT_FALSE(bold(*list, RowWith(*list, QStringLiteral("Отпуск"))));
    // Anna's own messages are no news to her.
    auto sent = List(annaDb_, MesOutgoing);
    // Stops the test if the row is missing, so that -1 is not handed to the font handler.
    ASSERT_GE(RowWith(*sent, QStringLiteral("Аванс")), 0);
    EXPECT_FALSE(bold(*sent, RowWith(*sent, QStringLiteral("Аванс"))));
}

TEST_F(PlMessageTest, the_message_date_filter_takes_the_whole_last_day_and_the_copy_filter_the_copies)
{
    const TPlMessage advance = SendFromAnna(QStringLiteral("Аванс"));
    const TPlMessage leave = SendFromAnna(QStringLiteral("Отпуск"), 0, {QStringLiteral("carl")});
    // 18:30 lies after the midnight with which the last day of the filter, 1 December, begins. A
    // plain comparison with that date would lose the message, while the one of 2 December at 09:00
    // must stay out.
    db_.Connection().ExecParams(QStringLiteral("UPDATE PlMessages SET RegDate = '2026-12-01 18:30' WHERE ID=$1::uuid"),
                                {advance.ID});
    db_.Connection().ExecParams(QStringLiteral("UPDATE PlMessages SET RegDate = '2026-12-02 09:00' WHERE ID=$1::uuid"),
                                {leave.ID});
    auto list = List(borisDb_, MesIncoming);
    auto* date = dynamic_cast<TFltDate*>(
        list->GetFilter()->FindFieldByName(QStringLiteral("FltRegDate"), QStringLiteral("TFltDate")));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->Title(), QStringLiteral("Дата сообщения"));
    date->SetDateValue(0, TDateTime::FromDate(2026, 11, 30));
    date->SetDateValue(1, TDateTime::FromDate(2026, 12, 1));
    date->SetIsOn(true);
    list->Reopen();
    EXPECT_GE(RowWith(*list, QStringLiteral("Аванс")), 0) << "an evening of the last day counts";
    EXPECT_EQ(RowWith(*list, QStringLiteral("Отпуск")), -1);
    // Must be switched off before the next part: the message with the copy is dated 2 December and
    // would otherwise still be hidden by the date range.
    date->SetIsOn(false);

    auto* copy = list->GetFilter()->FindFieldByName(QStringLiteral("FltDstNames"), QStringLiteral("TFltString"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Title(), QStringLiteral("Копия"));
    // Carl's own row was deleted by SendFromAnna, so the filter has to find his name in the list
    // of copies kept in Boris's row.
    copy->SetRowText(0, QStringLiteral("carl"));
    copy->SetIsOn(true);
    list->Reopen();
    EXPECT_GE(RowWith(*list, QStringLiteral("Отпуск")), 0);
    EXPECT_EQ(RowWith(*list, QStringLiteral("Аванс")), -1);
}

TEST_F(PlMessageTest, receipts_are_hidden_in_every_folder_while_the_filter_says_without_them)
{
    const TPlMessage m = SendFromAnna(QStringLiteral("Аванс"));
    ASSERT_EQ(ConfirmPlMessage(m, nullptr, &borisDb_), TConfirmResult::Sent);
    // The receipt travels from Boris to Anna, so the same row is incoming for her and outgoing for
    // him, and both folders have to hide it.
    for (int folder : {int(MesIncoming), int(MesOutgoing)}) {
        // Anna receives the receipt, Boris sent it.
        auto list = List(folder == MesIncoming ? annaDb_ : borisDb_, folder);
        // A freshly opened list already leaves receipts out, without any setting by the user.
        EXPECT_EQ(list->FltRec()->Value().toInt(), 1);
        EXPECT_EQ(RowWith(*list, QStringLiteral("RE:Аванс")), -1) << folder;
        list->FltRec()->SetRowText(0, QStringLiteral("с подтверждениями"));
        list->Reopen();
        EXPECT_GE(RowWith(*list, QStringLiteral("RE:Аванс")), 0) << folder;
        list->FltRec()->SetRowText(0, QStringLiteral("только подтверждения"));
        list->Reopen();
        EXPECT_EQ(ListRowTexts(*list).size(), 1) << folder;
    }
}

TEST_F(PlMessageTest, deleting_without_marks_asks_for_one_row_and_deletes_the_current_draft)
{
    TPlMessage draft;
    draft.SrcUsrCode = kAnna;
    draft.SrcCompName = MesCompName();
    draft.DstUsrCode = kBoris;
    draft.Subject = kNasty;
    draft.Body = QStringLiteral("Текст");
    ASSERT_TRUE(SavePlDraft(draft, true, &annaDb_));
    TPlMessage other = draft;
    // The first save gave the draft an ID that the assignment copied. Clearing it makes the next
    // save add a second row instead of writing to the first.
    other.ID.clear();
    other.Subject = QStringLiteral("Второй");
    ASSERT_TRUE(SavePlDraft(other, true, &annaDb_));
    auto list = List(annaDb_, MesPreliminary);
    ASSERT_EQ(ListRowTexts(*list).size(), 2);
    ClickListRow(*list, RowWith(*list, kNasty));
    ASSERT_TRUE(ListButtonEnabled(*list, "BtnDelete"));
    // The answer has to be ready before the key is pressed, because the question appears during
    // the delete.
    dialogs_.AnswerMessage(mrYes);
    QTest::keyClick(list->Grid(), Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_FALSE(dialogs_.Calls().isEmpty());
    // No row was marked, so the current one counts as the single marked record, and the question
    // speaks of 1.
    EXPECT_EQ(dialogs_.Calls().first().text, QStringLiteral("Отмечено записей: 1.\rУдалить их все?"));
    EXPECT_EQ(dialogs_.Calls().first().caption, QStringLiteral("Удаление отмеченных"));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM PlMessages")), 1);
    EXPECT_EQ(ListRowTexts(*list).size(), 1);
    EXPECT_GE(RowWith(*list, QStringLiteral("Второй")), 0);
}

TEST_F(PlMessageTest, deleting_marked_rows_deletes_only_the_users_own_drafts)
{
    const TPlMessage received = SendFromAnna(QStringLiteral("Входящее"));
    TPlMessage own;
    own.SrcUsrCode = kBoris;
    own.DstUsrCode = kAnna;
    own.Subject = QStringLiteral("Мой");
    own.Body = QStringLiteral("Текст");
    ASSERT_TRUE(SavePlDraft(own, true, &borisDb_));
    TPlMessage annas = own;
    // Without an ID this becomes a row of its own. With the parties swapped it is a draft too, but
    // Anna's.
    annas.ID.clear();
    annas.SrcUsrCode = kAnna;
    annas.DstUsrCode = kBoris;
    ASSERT_TRUE(SavePlDraft(annas, true, &annaDb_));
    // Boris gives every identifier, a bad one too: only his draft goes.
    EXPECT_EQ(DeleteOwnDrafts({received.ID, own.ID, annas.ID}, &borisDb_), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM PlMessages")), 2);
    // Text that is no identifier but contains a quote and a DELETE statement matches nothing: the
    // result is 0 and both rows remain.
    EXPECT_EQ(DeleteOwnDrafts({QStringLiteral("1'); DELETE FROM PlMessages; --")}, &borisDb_), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM PlMessages")), 2);
}

TEST_F(PlMessageTest, a_sent_message_is_neither_changed_nor_deleted_from_the_list_and_a_draft_is)
{
    SendFromAnna(QStringLiteral("Отправлено"));
    TPlMessage draft;
    draft.SrcUsrCode = kAnna;
    draft.SrcCompName = MesCompName();
    draft.DstUsrCode = kBoris;
    draft.Subject = QStringLiteral("Черновик");
    draft.Body = QStringLiteral("Текст");
    ASSERT_TRUE(SavePlDraft(draft, true, &annaDb_));
    auto sent = List(annaDb_, MesOutgoing);
    // Each of the two folders holds a single message here, so row 0 is the one meant.
    ClickListRow(*sent, 0);
    EXPECT_FALSE(ListButtonEnabled(*sent, "BtnDelete"));
    EXPECT_FALSE(ListButtonEnabled(*sent, "BtnChange"));
    EXPECT_TRUE(sent->BtnReply()->isEnabled());
    auto drafts = List(annaDb_, MesPreliminary);
    ClickListRow(*drafts, 0);
    EXPECT_TRUE(ListButtonEnabled(*drafts, "BtnDelete"));
    EXPECT_TRUE(ListButtonEnabled(*drafts, "BtnChange"));
    // A reply is offered for the sent message but not for a draft.
    EXPECT_FALSE(drafts->BtnReply()->isEnabled());
}

// Twelve unread messages are more than one run shows, so the limit of ten and the order of the
// cards both become visible.
TEST_F(PlMessageTest, the_unread_run_shows_the_ten_newest_and_leaves_the_rest_unread)
{
    QStringList ids;
    for (int i = 0; i < 12; ++i) {
        const TPlMessage m = SendFromAnna(QStringLiteral("Письмо %1").arg(i, 2, 10, QLatin1Char('0')));
        // Spreads the messages one hour apart: number 00 gets midnight and number 11 gets 11:00.
        // Without this the order would rest on how quickly the loop runs.
        db_.Connection().ExecParams(QStringLiteral("UPDATE PlMessages SET RegDate = '2026-12-01'::timestamp + "
                                                   "$2 * interval '1 hour' WHERE ID=$1::uuid"),
                                    {m.ID, i});
        ids << m.ID;
    }
    // Boris read the newest one on another computer: here it is still unread.
    db_.Connection().ExecParams(QStringLiteral("INSERT INTO PlMessagesLog (MessageID, UsrCode, CompName, ProgID) "
                                               "VALUES ($1::uuid, 12, 'OTHER', $2)"),
                                {ids.last(), MesProgID()});
    auto list = List(borisDb_, MesUnread);
    EXPECT_EQ(ListRowTexts(*list).size(), 12);
    QStringList shown;
    // Closes each card as it appears, noting its subject, so that the run can go on to the next
    // message.
    ModalDriver driver([&](QDialog& dialog) {
        auto* card = qobject_cast<TFormPlMessage*>(&dialog);
        ASSERT_NE(card, nullptr);
        shown << card->Message().Subject;
        QTest::mouseClick(card->BtnCancel(), Qt::LeftButton);
    });
    // Set only after the list was opened and counted, so that the run starts with the Reopen below
    // and not with List.
    list->OpenUnread = true;
    list->Reopen();
    EXPECT_EQ(driver.Runs(), 10);
    ASSERT_EQ(shown.size(), 10);
    // From newest to oldest, ten cards run from number 11 down to number 02.
    EXPECT_EQ(shown.first(), QStringLiteral("Письмо 11"));
    EXPECT_EQ(shown.last(), QStringLiteral("Письмо 02"));
    // The list resets the flag itself, so a later Reopen does not start another run.
    EXPECT_FALSE(list->OpenUnread);
    // Counts each message once, however many log rows it has, and leaves out the view inserted
    // above for the other computer.
    const QString here = QStringLiteral("SELECT count(DISTINCT MessageID) FROM PlMessagesLog WHERE UsrCode=12 AND "
                                        "CompName<>'OTHER'");
    EXPECT_EQ(Count(here), 10);
    // The two oldest were not shown and are still unread.
    const QStringList left = ListRowTexts(*list);
    EXPECT_EQ(left.size(), 2);
    // The unread ones come back oldest first, the opposite of the order in which the cards were
    // shown.
    EXPECT_EQ(UnreadIncomingIds(&borisDb_), (QStringList{ids.at(0), ids.at(1)}));
}

} // namespace
