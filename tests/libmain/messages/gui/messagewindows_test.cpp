/*
 * Checks what a user sees of system messages: the popup, its compose mode and the monitor that
 * collects messages. Some tests send through the database to a live listener, others hand a
 * message straight to the section and need no database. Settings, the program label, the monitor
 * mode and the message list are shared by the process, so the fixture installs a temporary
 * settings file and later removes windows, hook and settings. What the windows remember is then
 * read back from that file.
 */
#include "libmain/arm/virtualarm.h"
#include "libmain/messages/gui/formmessagemon.h"
#include "libmain/messages/gui/formpopupmessage.h"
#include "libmain/messages/messagestore.h"
#include "libmain/messages/messection.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "tests/libmain/messages/messagefixture.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// The windows' side of the messages, with program settings of their own.
class MessageWindows : public MessageFixture {
protected:
    // The settings must be in place before any window is made, as the windows read and write them.
    // They are passed as a plain pointer while the fixture keeps ownership, so TearDown has to
    // withdraw it before the object goes away.
    void SetUp() override
    {
        MessageFixture::SetUp();
        ini_ = std::make_unique<TLwSqlIniFile>(dir_.filePath(QStringLiteral("wagebook.ini")));
        SetProgramSettings(ini_.get());
        // The label is one variable for the whole process, and a test may change it to play
        // another program. The old value is kept for TearDown.
        label_ = CurArmLabel();
        InstallMessageWindows();
        MessageMonitorMode() = false;
    }
    // Windows go first, then the hook, the label and the settings, so a window being destroyed
    // still finds the settings it writes to.
    void TearDown() override
    {
        // A popup takes its own top-level children (a combo box's list) with it.
        QList<QPointer<TFormPopupMessage>> popups;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormPopupMessage*>(w))
                popups << p;
        // Deleting one window may destroy another one in the list. QPointer then turns null, and
        // deleting null does nothing.
        for (const QPointer<TFormPopupMessage>& p : popups)
            delete p.data();
        FreeMessageMonitor();
        MessageShownHook() = nullptr;
        CurArmLabel() = label_;
        SetProgramSettings(nullptr);
        MessageFixture::TearDown();
    }
    // Counts visible popups only, since a closed one may still exist for a while as a hidden
    // widget.
    static QList<TFormPopupMessage*> Popups()
    {
        QList<TFormPopupMessage*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormPopupMessage*>(w); p && p->isVisible())
                shown << p;
        return shown;
    }
    // The name must be the object name of an existing label in the window, because the result of
    // the search is used directly.
    static QString Text(QWidget* w, const char* name)
    {
        return w->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // Hands a message to the section as if a listener had received it, so neither a database nor a
    // wait is needed. Dates count in days, so adding 0.75 means 0.75 * 24 = 18 hours, shown as
    // 18:00:00.
    void Deliver(TMesSection& section, const QString& subject, const QString& text)
    {
        section.DeliverMessage({TDateTime::FromDate(2026, 12, 14) + 0.75, QStringLiteral("Анна Петрова"),
                                QStringLiteral("gate"), subject, text});
    }

    // Declared before the settings object, so the directory is removed only after the settings
    // file in it is done with.
    QTemporaryDir dir_;
    std::unique_ptr<TLwSqlIniFile> ini_;
    QString label_;
};

TEST_F(MessageWindows, a_message_sent_by_anna_pops_up_on_boriss_screen_and_his_close_leaves_no_wait)
{
    CurArmLabel() = QStringLiteral("wgbk");
    TMesSection boris;
    boris.SetDatabase(&borisDb_);
    ASSERT_TRUE(boris.Init());
    ASSERT_TRUE(boris.ListenerAvailable);
    // The wait id is the address the message is sent to, so sending must wait until the listener
    // has one.
    ASSERT_TRUE(WaitFor([&] { return !boris.Listener()->WaitId().isEmpty(); }));
    // One process plays both programs. From here the label is the sender's, and it is the one the
    // popup must name.
    CurArmLabel() = QStringLiteral("Расчетчик");
    SendSystemMessage(boris.Listener()->WaitId(), QStringLiteral("Аванс"),
                      QStringLiteral("Ведомость закрыта.\nПроверьте."), &annaDb_);
    ASSERT_TRUE(WaitFor([&] { return !Popups().isEmpty(); }));
    TFormPopupMessage* popup = Popups().first();
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("Сообщение"));
    EXPECT_EQ(Text(popup, "LArm"), QStringLiteral("Расчетчик"));
    EXPECT_EQ(Text(popup, "LSender"), QStringLiteral("Анна Петрова"));
    // The time is that of the sending and differs on each run, so only its form, such as
    // 14.12.2026 18:00:00, is checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(Text(popup, "LTime"))
                    .hasMatch())
        << Text(popup, "LTime").toStdString();
    EXPECT_EQ(Text(popup, "lSubj"), QStringLiteral("Аванс"));
    EXPECT_EQ(popup->findChild<QPlainTextEdit*>(QStringLiteral("eMess"))->toPlainText(),
              QStringLiteral("Ведомость закрыта.\nПроверьте."));
    // Opening the popup marks the message as shown, which keeps it out of the unread ones.
    EXPECT_TRUE(GetMessageList().Last()->Shown);
    Shot(*popup, "popup-message");
    // Boris still waits for the next message.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessageWait WHERE UserID = 12")), 1);
    QTest::mouseClick(popup->findChild<QPushButton*>(QStringLiteral("BtnCancel")), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return Popups().isEmpty(); }));

    // Read now, because after Close there is no listener left to ask.
    const int spid = boris.Listener()->Spid();
    boris.Close();
    EXPECT_EQ(boris.Listener(), nullptr);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessageWait")), 0);
    const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d,\\d{3}$"));
    // The listener leaves a time stamp in the settings for each step of its shutdown, in the form
    // 18:00:00,123. Finding all three shows that it ran to its end and was not cut off.
    for (const char* step : {"Finit: Enter", "Finit: SqlExec", "Finit: End"})
        EXPECT_TRUE(time.match(ini_->ReadString(QStringLiteral("MessageThread"), QString::fromLatin1(step), QString()))
                        .hasMatch())
            << step;
    // The server process may end a little after the client has disconnected, so its disappearance
    // is waited for and not checked once.
    EXPECT_TRUE(WaitFor(
        [&] { return Count(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(spid)) == 0; }));
}

TEST_F(MessageWindows, a_database_without_the_listeners_objects_starts_no_listener)
{
    // Dropped before Init, which is where the section finds out what the database offers. Init
    // still succeeds; only the listener and the mail are reported as unavailable.
    db_.Connection().Exec(QStringLiteral("DROP FUNCTION LwReadMessage(int, int)"));
    TMesSection boris;
    boris.SetDatabase(&borisDb_);
    ASSERT_TRUE(boris.Init());
    EXPECT_FALSE(boris.ListenerAvailable);
    EXPECT_FALSE(boris.MailAvailable);
    EXPECT_EQ(boris.Listener(), nullptr);
    boris.Close();
    // No listener ran, so Close has no shutdown steps to record and the section is never created.
    EXPECT_FALSE(ini_->SectionExists(QStringLiteral("MessageThread")));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM LwMessageWait")), 0);
}

TEST_F(MessageWindows, the_compose_mode_asks_about_an_incomplete_message_and_refuses_a_long_text)
{
    TFormPopupMessage form;
    form.SetComposeMode(QStringLiteral("wgbk"), QStringLiteral("Анна"), QStringLiteral("14.12.2026 18:00:00"));
    form.show();
    auto* send = form.findChild<QPushButton*>(QStringLiteral("BtnOk"));
    auto* text = form.findChild<QPlainTextEdit*>(QStringLiteral("eMess"));
    EXPECT_TRUE(send->isVisible());
    // The choice of how popups are shown belongs to received messages. A child counts as visible
    // only once its window is shown, so the checks come after show.
    EXPECT_FALSE(form.findChild<QComboBox*>(QStringLiteral("eShowType"))->isVisible());
    text->setFocus();
    TypeText(text, QStringLiteral("Привет"));
    // There is a text but no subject, so the message counts as incomplete and the form asks. After
    // a no the result stays 0 and the form can be filled in further.
    dialogs_.AnswerMessage(mrNo);
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    EXPECT_EQ(dialogs_.Calls().first().text, QStringLiteral("Сообщение заполненно не полностью. Отправить как есть?"));
    EXPECT_EQ(dialogs_.Calls().first().caption, QStringLiteral("Незаконченное сообщение"));
    EXPECT_EQ(form.result(), 0);

    auto* subject = form.findChild<QComboBox*>(QStringLiteral("eSubj"));
    subject->lineEdit()->setFocus();
    TypeText(subject->lineEdit(), QStringLiteral("Табель"));
    // One character over the limit of 2000. The subject is filled in by now, so the length is the
    // only thing left to refuse, and it is refused without a choice.
    form.SetText(QString(2001, QLatin1Char('x')));
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Текст не должен превышать 2000 символов"));
    EXPECT_EQ(form.result(), 0);
    Shot(form, "popup-compose");

    // Exactly 2000 characters are accepted, so the limit is inclusive. The subject is then found
    // in the settings.
    form.SetText(QString(2000, QLatin1Char('x')));
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(ini_->ReadString(QStringLiteral("PopupMessage"), QStringLiteral("Subject"), QString()),
              QStringLiteral("Табель"));
}

TEST_F(MessageWindows, the_subject_history_keeps_32_entries_newest_first_and_saved_texts_keep_one_of_each)
{
    QStringList history;
    // AddToHistory returns a new list and leaves its argument alone, so the result has to be
    // assigned. With 33 subjects added and 32 kept, "Тема 1" drops out, which leaves 33 at the
    // front and 2 at the end.
    for (int i = 1; i <= 33; ++i)
        history = TFormPopupMessage::AddToHistory(history, QStringLiteral("Тема %1").arg(i));
    ASSERT_EQ(history.size(), 32);
    EXPECT_EQ(history.first(), QStringLiteral("Тема 33"));
    EXPECT_EQ(history.last(), QStringLiteral("Тема 2"));
    history = TFormPopupMessage::AddToHistory(history, QStringLiteral("тема 10"));
    EXPECT_EQ(history.size(), 32);
    // The newest entry stands first in the spelling just given, although the list already had the
    // same subject with a capital letter.
    EXPECT_EQ(history.first(), QStringLiteral("тема 10"));

    TFormPopupMessage::RememberText(QStringLiteral("Сдать табель"));
    TFormPopupMessage::RememberText(QStringLiteral("Зайти в бухгалтерию\r\nсегодня"));
    TFormPopupMessage::RememberText(QStringLiteral("сдать ТАБЕЛЬ"));
    // The third text differs from the first only in case, so two entries remain and the later
    // spelling is kept. The line break in the other one has become a single space, so that each
    // text fits on one line.
    EXPECT_EQ(TFormPopupMessage::SavedTexts(),
              (QStringList{QStringLiteral("сдать ТАБЕЛЬ"), QStringLiteral("Зайти в бухгалтерию сегодня")}));
    EXPECT_EQ(ini_->ReadString(QStringLiteral("FormPopupMessage_EMess"), QStringLiteral("0"), QString()),
              QStringLiteral("сдать ТАБЕЛЬ"));

    // The saved texts are offered by "Выбрать сообщение".
    TFormPopupMessage form;
    form.SetComposeMode(QString(), QString(), QString());
    form.show();
    // The choice dialog is modal, so its answer is prepared before the button is pressed.
    dialogs_.AnswerInput(QStringLiteral("Зайти в бухгалтерию сегодня"));
    QTest::mouseClick(form.findChild<QWidget*>(QStringLiteral("BtnLoad")), Qt::LeftButton);
    EXPECT_EQ(form.Text(), QStringLiteral("Зайти в бухгалтерию сегодня"));
}

TEST_F(MessageWindows, the_monitor_lists_the_messages_and_saves_them_all_nine_lines_each)
{
    TMesSection section;
    // In monitor mode messages are collected without popups. The mode has to be on before the
    // first delivery.
    MessageMonitorMode() = true;
    for (int i = 1; i <= 3; ++i)
        Deliver(section, QStringLiteral("Тема %1").arg(i), QStringLiteral("Текст %1; -- ' \\").arg(i));
    EXPECT_TRUE(Popups().isEmpty());
    TFormMessageMon* monitor = GetMessageMonitor();
    monitor->show();
    EXPECT_EQ(monitor->windowTitle(), QStringLiteral("Монитор сообщений"));
    auto* list = monitor->findChild<QTreeWidget*>(QStringLiteral("ListView"));
    // Rows follow the order of arrival, so the row with index 2 carries number 3.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("3"));
    EXPECT_EQ(list->topLevelItem(2)->text(4), QStringLiteral("14.12.2026"));
    EXPECT_EQ(list->topLevelItem(2)->text(5), QStringLiteral("18:00:00"));
    // A click on the first row shows it in the pane.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    ASSERT_NE(monitor->CurrentMessage(), nullptr);
    EXPECT_EQ(monitor->CurrentMessage()->Subject, QStringLiteral("Тема 1"));
    Shot(*monitor, "message-monitor");

    const QString file = dir_.filePath(QStringLiteral("все.txt"));
    dialogs_.AnswerFile(file);
    // The action is triggered directly, which spares opening the menu, itself a nested event loop.
    monitor->findChild<QAction*>(QStringLiteral("NSaveAll"))->trigger();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(saved.readAll()).split(QLatin1Char('\n'));
    // The file ends with a line break, so splitting leaves an empty last piece. Once it is
    // removed, 3 messages of 9 lines give 27.
    ASSERT_EQ(lines.takeLast(), QString());
    ASSERT_EQ(lines.size(), 27);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines.at(9 * i), QString());
        EXPECT_EQ(lines.at(9 * i + 1), QStringLiteral("Сообщение № %1").arg(i + 1));
        EXPECT_EQ(lines.at(9 * i + 2), QStringLiteral("АРМ: gate"));
        EXPECT_EQ(lines.at(9 * i + 3), QStringLiteral("От: Анна Петрова"));
        EXPECT_EQ(lines.at(9 * i + 4), QStringLiteral("Дата/Время: 14.12.2026 18:00:00:"));
        EXPECT_EQ(lines.at(9 * i + 7), QStringLiteral("Текст %1; -- ' \\").arg(i + 1));
    }
    EXPECT_EQ(dialogs_.Calls().last().caption, QStringLiteral("Сохранение сообщений"));
    // The folder is remembered for the next time.
    monitor->close();
    // Only the directory is remembered, without the name of the saved file.
    EXPECT_EQ(ini_->ReadString(QStringLiteral("MessageMonitor"), QStringLiteral("Dir"), QString()), dir_.path());
    // The mode switched on at the start is off again once the monitor is closed, so later messages
    // can pop up.
    EXPECT_FALSE(MessageMonitorMode());
}

TEST_F(MessageWindows, with_popups_hidden_no_popup_opens_and_the_unread_sign_stays_until_each_message_was_shown)
{
    // Hidden popups take effect only with this right, so it is granted before the kind is set and
    // read back.
    GetMessageList().AllowSkip = true;
    SetPopupShowType(PopupHidden);
    ASSERT_EQ(GetPopupShowType(), PopupHidden);
    TMesSection section;
    Deliver(section, QStringLiteral("Первое"), QStringLiteral("1"));
    Deliver(section, QStringLiteral("Второе"), QStringLiteral("2"));
    EXPECT_TRUE(Popups().isEmpty());
    TFormMessageMon* monitor = GetMessageMonitor();
    // The sign replaces the popups: two messages are waiting and none has been shown.
    EXPECT_TRUE(monitor->TrayIconOn());
    // Each click on the sign shows the newest unread message, until none is
    // left. (Where the desktop has no tray, the monitor shows itself as the
    // sign, and the newest message in its pane.)
    monitor->ShowLastUnread();
    ASSERT_EQ(Popups().size(), 1);
    EXPECT_EQ(Text(Popups().first(), "lSubj"), QStringLiteral("Второе"));
    if (monitor->TrayIconOn())
        monitor->ShowLastUnread();
    EXPECT_FALSE(monitor->TrayIconOn());
    EXPECT_EQ(GetMessageList().LastUnread(), nullptr);
    // How many popups are open by now depends on whether the desktop has a tray, so the last check
    // counts from this number and not from a fixed one.
    const qsizetype shown = Popups().size();

    // Without the right to skip, a stored kind 2 acts as 0.
    GetMessageList().AllowSkip = false;
    // The stored kind is not changed; it is overruled when read. The next message therefore opens
    // a popup again, one more than before.
    EXPECT_EQ(GetPopupShowType(), PopupNormal);
    Deliver(section, QStringLiteral("Третье"), QStringLiteral("3"));
    EXPECT_EQ(Popups().size(), shown + 1);
}

} // namespace
