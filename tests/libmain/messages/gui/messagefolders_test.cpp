/*
 * Runs the message folder window and the list of listening programs through real clicks, with Anna
 * and Boris each on a database connection of their own. Mail is stored and sent on one connection;
 * the section on the other counts it, its listener hears of it, and the window then asks, opens a
 * folder or shows cards. Questions and dialogs are modal, so answers and drivers are set up before
 * the step that raises them. The second fixture builds on the first and adds wait rows of programs
 * that are gone.
 */
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/forms/formdataset.h"
#include "libmain/messages/gui/formmessagelist.h"
#include "libmain/messages/gui/formpopupmessage.h"
#include "libmain/messages/gui/gridmessystem.h"
#include "libmain/messages/gui/gridplmessage.h"
#include "libmain/messages/messection.h"
#include "libmain/messages/plmail.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/messages/messagefixture.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// The quote, backslash, semicolon and double dash would each upset an SQL statement built by
// pasting text. The subject therefore has to come through sending, listing and searching
// unchanged.
const QString kFolderNasty = QStringLiteral("Аванс O'Нил \\ ; -- конец");

class MessageFoldersTest : public MessageFixture {
protected:
    // The options are shared by the whole process, so they go back to their defaults here.
    // Otherwise a test that turned the question on or off would decide how the next one behaves.
    void TearDown() override
    {
        MessageListOptions() = TMessageListOptions();
        MessageFixture::TearDown();
    }
    // A message from Anna to Boris, sent as her card sends it.
    TPlMessage Send(const QString& subject, TLwDatabase& from, int to, const QString& toName)
    {
        TPlMessage m;
        m.DstUsrCode = to;
        m.DstUsrName = toName;
        m.Subject = subject;
        m.Body = QStringLiteral("Текст");
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. The message goes
        // in by pointer and is then returned, so a caller can use its ID, as the repeated
        // notification below does.
        EXPECT_TRUE(SendPlMessage(&m, QString(), QString(), {}, QString(), nullptr, &from));
        return m;
    }
    // Boris's message section, listening, its folders counted.
    bool StartSection(TMesSection& section)
    {
        // The database has to be set before Init, which can fail. The result is false either when
        // Init fails or when no wait id turns up in time.
        section.SetDatabase(&borisDb_);
        if (!section.Init())
            return false;
        // A listener object alone is not enough: a non-empty wait id is the sign that it has
        // registered its wait. Mail sent by a test after this point finds Boris listening.
        const bool listening = WaitFor([&] { return section.Listener() && !section.Listener()->WaitId().isEmpty(); });
        section.RefreshCounts();
        return listening;
    }
    // Walks the tree from top to bottom, parents before their children, and indents each node that
    // has a parent by two spaces. One flat list thus shows both the order and the nesting.
    static QStringList TreeTexts(QTreeWidget* tree)
    {
        QStringList texts;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            texts << QString((*it)->parent() ? QStringLiteral("  ") : QString()) + (*it)->text(0);
        return texts;
    }
    // A prefix is enough because the counters after the folder name change. Child names repeat
    // under both roots, so the first match in tree order wins, which is the one under the upper
    // root. Gives null when nothing matches.
    static QTreeWidgetItem* Node(QTreeWidget* tree, const QString& prefix)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0).startsWith(prefix))
                return *it;
        return nullptr;
    }
    // The ASSERT on a null node leaves only this helper; the test goes on after recording the
    // failure.
    static void ClickNode(QTreeWidget* tree, QTreeWidgetItem* node)
    {
        ASSERT_NE(node, nullptr);
        // The item's rectangle is in viewport coordinates, so the node must be scrolled into view
        // first or the click would land outside the visible part.
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(node).center());
        QApplication::processEvents();
    }
};

TEST_F(MessageFoldersTest, the_folder_tree_counts_the_mail_and_a_root_shows_the_incoming_folder)
{
    Send(kFolderNasty, annaDb_, kBoris, borisDb_.GetSqlUserName());
    Send(QStringLiteral("Отпуск"), annaDb_, kBoris, borisDb_.GetSqlUserName());
    // A draft of Boris's own, addressed to Anna. It should count as preliminary only, so the
    // outgoing folder stays at (0 / 0).
    TPlMessage draft;
    draft.SrcUsrCode = kBoris;
    draft.SrcCompName = MesCompName();
    draft.DstUsrCode = kAnna;
    draft.Subject = QStringLiteral("Черновик");
    draft.Body = QStringLiteral("Текст");
    ASSERT_TRUE(SavePlDraft(draft, true, &borisDb_));
    TMesSection boris;
    boris.SetDatabase(&borisDb_);
    ASSERT_TRUE(boris.Init());
    // The mail was stored before Init, so an explicit count is enough and the test need not wait
    // for the listener.
    boris.RefreshCounts();
    // The window keeps a pointer to the section. Declared after it, the window is destroyed first.
    TFormMessageList window(&boris);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Список сообщений"));
    // Two unread messages give "(2 / 2)" for incoming and "(2)" for unread, and the draft gives
    // "(1)". After one message is read below, the first pair becomes "(2 / 1)", so its second
    // number is the unread part.
    EXPECT_EQ(TreeTexts(window.Tree()),
              (QStringList{QStringLiteral("Общий список"), QStringLiteral("  Bходящие (2 / 2)"),
                           QStringLiteral("  Исходящие (0 / 0)"), QStringLiteral("  Непрочитанные (2)"),
                           QStringLiteral("  Предварительные (1)"), QStringLiteral("Требующие ответа (0 / 0)"),
                           QStringLiteral("  Bходящие (0 / 0)"), QStringLiteral("  Исходящие (0 / 0)")}));
    // The first letter of the incoming folders is a Latin B.
    EXPECT_EQ(Node(window.Tree(), QStringLiteral("B"))->text(0).at(0), QLatin1Char('B'));
    // Nothing has been clicked yet: the window opens on the incoming folder with both messages.
    EXPECT_EQ(ListRowTexts(*window.List()).size(), 2);
    Shot(window, "message-folders");

    // The nodes carry no indent of their own, only TreeTexts adds it, hence the trimmed prefix.
    ClickNode(window.Tree(), Node(window.Tree(), QStringLiteral("  Предв").trimmed()));
    EXPECT_EQ(window.List()->Folder(), int(MesPreliminary));
    EXPECT_EQ(ListRowTexts(*window.List()).size(), 1);
    // A root has no rows of its own. Clicking it puts the list on the incoming folder, so both
    // messages are back after the single draft.
    ClickNode(window.Tree(), Node(window.Tree(), QStringLiteral("Требующие ответа")));
    EXPECT_EQ(window.List()->Folder(), int(MesIncoming));
    EXPECT_EQ(ListRowTexts(*window.List()).size(), 2);

    // Reading a message in the list takes it off the unread counters.
    ModalDriver driver; // the card is left at once
    ClickListRow(*window.List(), 0);
    PressListButton(*window.List(), "BtnView");
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_TRUE(TreeTexts(window.Tree()).contains(QStringLiteral("  Bходящие (2 / 1)")))
        << TreeTexts(window.Tree()).join(u'\n').toStdString();
    // Closing only hides the window.
    window.close();
    // The window object lives on the stack, so close must leave it intact; only its visibility
    // changes.
    EXPECT_FALSE(window.isVisible());
    boris.Close();
}

TEST_F(MessageFoldersTest, new_mail_asks_once_and_no_opens_nothing_until_newer_mail_comes)
{
    MessageListOptions().AskBeforeShowingNew = true;
    TMesSection boris;
    ASSERT_TRUE(StartSection(boris));
    TFormMessageList window(&boris);
    // The answer is laid down before the mail is sent, since the question comes up while WaitFor
    // runs the event loop and nothing could answer it then.
    dialogs_.AnswerMessage(mrNo);
    const TPlMessage first = Send(kFolderNasty, annaDb_, kBoris, borisDb_.GetSqlUserName());
    ASSERT_TRUE(WaitFor([&] { return dialogs_.Calls().size() == 1; }));
    EXPECT_EQ(dialogs_.Calls().first().text, QStringLiteral("Есть новые сообщения! Посмотрим?"));
    EXPECT_FALSE(window.isVisible());
    // The same message told again asks nothing.
    NotifyRecipient(first.ID, kBoris, kAnna, &annaDb_);
    ASSERT_TRUE(WaitFor([&] { return boris.Counts.All[MesIncoming] == 1; }));
    // There is no event to wait for when nothing should happen, so a second question gets 200 ms
    // to appear before the calls are counted.
    QTest::qWait(200);
    EXPECT_EQ(dialogs_.Calls().size(), 1);
    // A newer one asks again; yes opens the unread folder.
    dialogs_.AnswerMessage(mrYes);
    Send(QStringLiteral("Отпуск"), annaDb_, kBoris, borisDb_.GetSqlUserName());
    ASSERT_TRUE(WaitFor([&] { return window.isVisible(); }));
    // One call was answered with no and one with yes; the repeated notification added none.
    EXPECT_EQ(dialogs_.Calls().size(), 2);
    EXPECT_EQ(window.List()->Folder(), int(MesUnread));
    // The refused message was never opened, so the unread folder holds both the first and the
    // second one.
    EXPECT_EQ(window.Tree()->currentItem()->text(0), QStringLiteral("Непрочитанные (2)"));
    EXPECT_EQ(ListRowTexts(*window.List()).size(), 2);
    // Showing the unread folder for new mail moves the list and the tree but leaves CurrentFolder
    // at incoming.
    EXPECT_EQ(window.CurrentFolder, int(MesIncoming));
    boris.Close();
}

TEST_F(MessageFoldersTest, mail_that_came_before_the_start_is_offered_once_by_the_waiting_folders_window)
{
    MessageListOptions().AskBeforeShowingNew = true;
    Send(kFolderNasty, annaDb_, kBoris, borisDb_.GetSqlUserName());
    // Boris's program starts: its section counts the folders once.
    TMesSection boris;
    boris.SetDatabase(&borisDb_);
    ASSERT_TRUE(boris.Init());
    ASSERT_TRUE(WaitFor([&] { return boris.Listener() && !boris.Listener()->WaitId().isEmpty(); }));
    // The flag is already set without a call to RefreshCounts, so mail stored before the start is
    // noticed by the section's own start.
    ASSERT_TRUE(boris.NewUnread);
    // Declared after the section, so the owner and the window that goes with it are destroyed
    // while the section still exists.
    QWidget main;
    TFormMessageList* window = MessageListWindow(&boris, &main);
    EXPECT_FALSE(window->isVisible()) << "it waits hidden";
    dialogs_.AnswerMessage(mrNo);
    // False comes back both when the user says no and when there is nothing left to offer. The
    // number of dialog calls tells the two apart: it becomes 1 here and stays 1 on the second try.
    EXPECT_FALSE(AskShowNewMessages(&boris));
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    EXPECT_EQ(dialogs_.Calls().first().text, QStringLiteral("Есть новые сообщения! Посмотрим?"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(AskShowNewMessages(&boris)) << "the same mail is not offered twice";
    EXPECT_EQ(dialogs_.Calls().size(), 1);

    // Without the question the unread folder opens at once.
    MessageListOptions().AskBeforeShowingNew = false;
    Send(QStringLiteral("Отпуск"), annaDb_, kBoris, borisDb_.GetSqlUserName());
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); })) << "the waiting window hears the new mail";
    EXPECT_EQ(window->List()->Folder(), int(MesUnread));
    // Still the one question from before, so the window opened this time without asking.
    EXPECT_EQ(dialogs_.Calls().size(), 1);
    boris.Close();
    // The owner takes its window with it.
}

TEST_F(MessageFoldersTest, new_mail_with_open_for_new_messages_shows_every_unread_message_in_its_card)
{
    // With the question off and the cards on, the new message opens straight in its own card and
    // not in the folder window.
    MessageListOptions().AskBeforeShowingNew = false;
    MessageListOptions().OpenForNewMessages = true;
    TMesSection boris;
    ASSERT_TRUE(StartSection(boris));
    TFormMessageList window(&boris);
    QStringList shown;
    // The card is modal and would block the test, so the driver notes its title and rejects it.
    // The handler refers to the local list, which is declared before the driver and outlives it.
    ModalDriver driver([&](QDialog& dialog) {
        shown << dialog.windowTitle();
        dialog.reject();
    });
    Send(kFolderNasty, annaDb_, kBoris, borisDb_.GetSqlUserName());
    ASSERT_TRUE(WaitFor([&] { return driver.Runs() == 1; }));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Сообщение")});
    // Rejecting the card does not undo the reading: one log row remains for the message that was
    // shown.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM PlMessagesLog WHERE UsrCode = 12")), 1);
    boris.Close();
}

// ---- users on line ----

class UsersOnLineTest : public MessageFoldersTest {
protected:
    // A wait row whose program is gone: its server process never ran.
    QString LostWait(int user, const QString& arm)
    {
        // The id is returned in braces, a form PostgreSQL also accepts as uuid input, so a test
        // can later bind it to $1::uuid and look for exactly this row.
        return db_.Connection()
            .ExecParams(QStringLiteral("INSERT INTO LwMessageWait (SPID, ARM, UserID, BackendStart) VALUES "
                                       "(2000000000, $1, $2, now()) RETURNING '{' || ID::text || '}'"),
                        {arm, user})
            .TextAt(0, 0);
    }
    // IsChild is set before Execute, which is expected to return with the window on screen. The
    // caller owns the list.
    std::unique_ptr<TGridMesSystem> Users(TLwDatabase& db)
    {
        auto list = std::make_unique<TGridMesSystem>();
        list->SetDatabase(&db);
        list->IsChild = true;
        list->Execute();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        return list;
    }
    // Cells are joined with a bar, so a search for "|lost1|" matches a whole cell. The first match
    // wins and -1 means none. Rows move when the list is read again, so callers look the index up
    // anew before each click.
    static int RowWith(TGridMesSystem& list, const QString& text)
    {
        const QStringList rows = ListRowTexts(list);
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).contains(text))
                return i;
        return -1;
    }
};

TEST_F(UsersOnLineTest, a_user_with_two_programs_shows_once_with_two_listener_rows)
{
    Listen(borisDb_, QStringLiteral("wgbk"));
    Listen(borisDb_, QStringLiteral("gate"));
    auto list = Users(annaDb_);
    const QStringList rows = ListRowTexts(*list);
    // One row for the user and one for each of the two programs.
    ASSERT_EQ(rows.size(), 3) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.at(0).startsWith(borisDb_.GetSqlUserName() + u'|' + borisDb_.GetSqlUserName()));
    // Listener rows leave the first column empty, hence the leading bar. "gate" comes before
    // "wgbk" although it was started second, so the order does not follow the start.
    EXPECT_TRUE(rows.at(1).startsWith(u'|' + borisDb_.GetSqlUserName() + QStringLiteral("|gate|")));
    EXPECT_TRUE(rows.at(2).startsWith(u'|' + borisDb_.GetSqlUserName() + QStringLiteral("|wgbk|")));
    // Looks for a cell made of digits only, followed by one that begins with a date such as
    // 14.12.2026. The values differ on each run, so only their shape is checked.
    EXPECT_TRUE(rows.at(2).contains(QRegularExpression(QStringLiteral("\\|\\d+\\|\\d\\d\\.\\d\\d\\.\\d{4}"))))
        << rows.at(2).toStdString();
    // Switched off, "Подключенные" lists every user.
    list->FltActive()->SetIsOn(false);
    // The changed filter is applied by reading the list again. Anna has no listener here, so she
    // can appear only once the filter is off.
    list->Reopen();
    EXPECT_GE(RowWith(*list, annaDb_.GetSqlUserName()), 0);
    list->resize(900, 300);
    Shot(*list, "users-on-line");
}

TEST_F(UsersOnLineTest, a_lost_row_is_deleted_after_the_question_and_clearing_leaves_live_rows)
{
    TMessageThread& live = Listen(borisDb_, QStringLiteral("wgbk"));
    const QString lost = LostWait(kBoris, QStringLiteral("lost1"));
    LostWait(kBoris, QStringLiteral("lost2"));
    LostWait(kBoris, QStringLiteral("lost3"));
    auto list = Users(annaDb_);
    // One user row for Boris, one live listener and three lost ones: 1 + 1 + 3 = 5.
    ASSERT_EQ(ListRowTexts(*list).size(), 5);
    // A live listener cannot be deleted; a lost one has no session.
    ClickListRow(*list, RowWith(*list, QStringLiteral("|wgbk|")));
    EXPECT_FALSE(ListButtonEnabled(*list, "BtnDelete"));
    EXPECT_TRUE(ListButtonEnabled(*list, "BtnChange"));
    ClickListRow(*list, RowWith(*list, QStringLiteral("|lost1|")));
    // The cells after the program name are empty, because there is no running session to fill them
    // from.
    EXPECT_TRUE(ListRowTexts(*list).at(RowWith(*list, QStringLiteral("|lost1|"))).endsWith(QStringLiteral("lost1|||")))
        << ListRowTexts(*list).join(u'\n').toStdString();
    // A message cannot be sent to a program that is gone, so the two buttons swap states between a
    // live and a lost row.
    EXPECT_FALSE(ListButtonEnabled(*list, "BtnChange"));
    ASSERT_TRUE(ListButtonEnabled(*list, "BtnDelete"));
    dialogs_.AnswerMessage(mrYes);
    PressListButton(*list, "BtnDelete");
    EXPECT_EQ(dialogs_.Calls().first().text, QStringLiteral("Удалить потерянную запись?"));
    EXPECT_EQ(dialogs_.Calls().first().caption, QStringLiteral("Удаление"));
    // Asking by id proves that the chosen row went and not one of the other two lost ones.
    EXPECT_EQ(db_.Connection()
                  .ExecParams(QStringLiteral("SELECT count(*)::int FROM LwMessageWait WHERE ID=$1::uuid"), {lost})
                  .ValueAt(0, 0)
                  .toInt(),
              0);
    EXPECT_EQ(ListRowTexts(*list).size(), 4);
    // Clearing takes the two remaining lost rows together. The one row left is then compared with
    // the live listener's wait id, and the list shrinks from 4 rows to 2: the user and that
    // listener.
    QTest::mouseClick(list->ButtonBar()->widgetForAction(list->BtnClear()), Qt::LeftButton);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessageWait")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessageWait WHERE ID = '") + live.WaitId() + u'\''), 1);
    EXPECT_EQ(ListRowTexts(*list).size(), 2);
}

TEST_F(UsersOnLineTest, three_marked_listeners_and_a_marked_user_row_get_three_messages_and_the_history_lists_them)
{
    Listen(borisDb_, QStringLiteral("wgbk"));
    Listen(borisDb_, QStringLiteral("gate"));
    Listen(annaDb_, QStringLiteral("wgbk"));
    auto list = Users(annaDb_);
    // Two user rows and three listener rows, with Anna's user row on top.
    ASSERT_EQ(ListRowTexts(*list).size(), 5);
    for (int row = 0; row < 5; ++row) {
        if (row == 0)
            continue; // Anna's user row stays unmarked
        const QModelIndex index = list->Grid()->model()->index(row, 1);
        // Ctrl adds a row to the marks already set; a plain click would not serve to collect
        // several.
        QTest::mouseClick(list->Grid()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->Grid()->visualRect(index).center());
    }
    ASSERT_EQ(list->Grid()->Marks().size(), 4);
    ModalDriver driver([](QDialog& dialog) {
        auto* popup = qobject_cast<TFormPopupMessage*>(&dialog);
        ASSERT_NE(popup, nullptr);
        // The caption counts marked rows, not messages. Four rows are marked, yet three messages
        // are stored below, since Boris's user row stands for no program and adds none.
        EXPECT_EQ(popup->findChild<QLabel*>(QStringLiteral("LTime"))->text(), QStringLiteral("Адресатам...(4)"));
        EXPECT_EQ(popup->findChild<QLabel*>(QStringLiteral("lAddr"))->text(), QStringLiteral("Кому:"));
        auto* subject = popup->findChild<QComboBox*>(QStringLiteral("eSubj"));
        subject->setFocus();
        TypeText(subject->lineEdit(), kFolderNasty);
        auto* text = popup->findChild<QPlainTextEdit*>(QStringLiteral("eMess"));
        text->setFocus();
        TypeText(text, QStringLiteral("Закройте ведомость"));
        QTest::mouseClick(popup->findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    });
    PressListButton(*list, "BtnChange");
    ASSERT_EQ(driver.Runs(), 1);
    EXPECT_EQ(db_.Connection()
                  .ExecParams(QStringLiteral("SELECT count(*)::int FROM LwMessages WHERE Subject=$1"), {kFolderNasty})
                  .ValueAt(0, 0)
                  .toInt(),
              3);

    // Boris's "gate" program: its history lists its own message only.
    ClickListRow(*list, RowWith(*list, QStringLiteral("|gate|")));
    QStringList seen;
    // The history would run as a modal window and block, so this runner takes its place for data
    // set forms. It captures locals by reference, which is why the previous runner must be put
    // back before the test ends.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& history) {
        EXPECT_NE(qobject_cast<TGridMessageHst*>(&history), nullptr);
        history.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&history));
        Shot(history, "message-history");
        // The rows are copied out while the history window is still there. The type was checked
        // above, before this cast relies on it.
        seen = ListRowTexts(static_cast<TGridMessageHst&>(history));
        EXPECT_TRUE(history.windowTitle().startsWith(QStringLiteral("История по ")));
        return 0;
    });
    QTest::mouseClick(list->ButtonBar()->widgetForAction(list->BtnHistory()), Qt::LeftButton);
    SetModalRunner(previous);
    // Three messages were sent with the same subject, so a single row shows that the history is
    // limited to the chosen program.
    ASSERT_EQ(seen.size(), 1) << seen.join(u'\n').toStdString();
    EXPECT_TRUE(seen.first().contains(kFolderNasty));
}

} // namespace
