/*
 * Checks the Qt windows behind the dialog seam: their texts, icons, default buttons and answers,
 * and the folder a file choice starts in. Most tests build a dialog with CreateMessageDialog or
 * CreateFileDialog and look at it without running it modally. The few that call the blocking
 * methods of QtDialogs first arrange, through WhenModalOpens, for a timer to act on the window
 * once it is up. The current seam, the default locale and the remembered folder are shared by the
 * whole process, so tests that change them put them back.
 */
#include "platform/gui/qtdialogs.h"

#include "tests/support/russianlocale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Matches the whole text, so a button whose text carries a mnemonic & is not found without it.
// Gives nullptr if there is no such button.
QAbstractButton* ButtonWithText(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Acts on the modal window as soon as it is open; should the action not
// close it, the window is rejected after a while, so no test can hang on it.
void WhenModalOpens(const std::function<void(QWidget*)>& act)
{
    // Call this before the blocking dialog method: the timer fires from the event loop that the
    // modal window runs, while the test itself is waiting in that call.
    auto* poll = new QTimer(qApp);
    // On the heap because it must outlive this function. The handler frees it the one time it gets
    // past the waiting.
    auto* started = new QElapsedTimer;
    started->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, started, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // Until a modal window shows up the timer just ticks again; after 5 seconds without one it
        // gives up.
        if (!modal && started->elapsed() < 5000)
            return;
        // Stopped before the action, so an event loop run by the action cannot start it a second
        // time. The timer is deleted later, not at once, because its own signal is being handled
        // and it holds the lambda that is running.
        poll->stop();
        poll->deleteLater();
        delete started;
        if (!modal)
            return;
        act(modal);
        // Asked for anew, as the action may have closed the window. One still open here, say after
        // a failed ASSERT in the action, is rejected so that the blocked call returns.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    poll->start(10);
}

} // namespace

TEST(QtDialogs, message_box_buttons_carry_russian_texts_and_answer_their_results)
{
    struct Case {
        TMsgDlgBtn button;
        const char16_t* text;
        int result;
    };
    const Case cases[] = {
        {mbYes, u"Да", mrYes},
        {mbNo, u"Нет", mrNo},
        {mbOK, u"OK", mrOk},
        {mbCancel, u"Отмена", mrCancel},
        {mbAbort, u"Прервать", mrAbort},
        {mbRetry, u"Повторить", mrRetry},
        {mbIgnore, u"Пропустить", mrIgnore},
        {mbAll, u"Все", mrAll},
        {mbNoToAll, u"Нет для всех", mrNoToAll},
        {mbYesToAll, u"Да для всех", mrYesToAll},
        {mbHelp, u"Справка", mrNone},
    };
    // Every box gets all eleven buttons, so each text must pick out its own button among the
    // others.
    TMsgDlgButtons all = 0;
    for (const Case& c : cases)
        all |= c.button;
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // A new box for each button, so that a click from an earlier round cannot decide the
        // result.
        auto box = CreateMessageDialog(QStringLiteral("Текст"), TMsgDlgType::Custom, all);
        ASSERT_EQ(box->buttons().size(), int(std::size(cases)));
        QAbstractButton* button = ButtonWithText(*box, text);
        ASSERT_NE(button, nullptr) << qPrintable(text);
        // The box is never shown: a click is enough for it to note its button, and
        // MessageDialogResult turns that into the modal result. Help gives mrNone, which is no
        // answer.
        button->click();
        EXPECT_EQ(MessageDialogResult(*box), c.result) << qPrintable(text);
    }
}

TEST(QtDialogs, message_box_caption_and_icon_follow_the_type_unless_a_caption_is_given)
{
    struct Case {
        TMsgDlgType type;
        const char16_t* caption;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {TMsgDlgType::Warning, u"Предупреждение", QMessageBox::Warning},
        {TMsgDlgType::Error, u"Ошибка", QMessageBox::Critical},
        {TMsgDlgType::Information, u"Информация", QMessageBox::Information},
        {TMsgDlgType::Confirmation, u"Подтверждение", QMessageBox::Question},
    };
    for (const Case& c : cases) {
        auto box = CreateMessageDialog(QStringLiteral("Текст"), c.type, mbOK);
        EXPECT_EQ(box->windowTitle(), QString::fromUtf16(c.caption));
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->text(), QStringLiteral("Текст"));
        // A caption that is given wins over the one that goes with the type.
        EXPECT_EQ(CreateMessageDialog(QStringLiteral("Текст"), c.type, mbOK, QStringLiteral("Свой"))->windowTitle(),
                  QStringLiteral("Свой"));
    }
}

TEST(QtDialogs, default_and_escape_buttons_follow_the_cautious_rule)
{
    struct Case {
        TMsgDlgButtons buttons;
        const char16_t* defaultText;
        const char16_t* escapeText;
        int closedAnswer;
    };
    // Enter takes Yes, OK or Retry; Escape takes Cancel, else No, else a lone OK. With Abort,
    // Retry and Ignore no escape button is named, yet closing the box still answers mrCancel.
    const Case cases[] = {
        {mbYes | mbNo, u"Да", u"Нет", mrNo},
        {mbYes | mbNo | mbCancel, u"Да", u"Отмена", mrCancel},
        {mbOK, u"OK", u"OK", mrOk},
        {mbOK | mbCancel, u"OK", u"Отмена", mrCancel},
        {mbAbort | mbRetry | mbIgnore, u"Повторить", nullptr, mrCancel},
    };
    for (const Case& c : cases) {
        auto box = CreateMessageDialog(QStringLiteral("?"), TMsgDlgType::Confirmation, c.buttons);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QString::fromUtf16(c.defaultText));
        if (c.escapeText) {
            ASSERT_NE(box->escapeButton(), nullptr);
            EXPECT_EQ(box->escapeButton()->text(), QString::fromUtf16(c.escapeText));
        }
        // No button has been clicked, so this is the answer for a box that was just closed.
        EXPECT_EQ(MessageDialogResult(*box), c.closedAnswer);
    }
}

TEST(QtDialogs, install_makes_the_window_seam_the_current_one)
{
    // The seam is shared by all tests in the process, so the previous one is kept and put back at
    // the end.
    IDialogs* const before = &Dialogs();
    InstallQtDialogs();
    EXPECT_NE(dynamic_cast<QtDialogs*>(&Dialogs()), nullptr);
    SetDialogs(before);
}

TEST(QtDialogs, message_dlg_shows_the_box_modally_and_answers_the_button_pressed)
{
    QtDialogs dialogs;
    QWidget window;
    window.show();
    QString shownCaption;
    // The lambda holds references to the locals here, which is sound because it runs inside the
    // MessageDlg call below. An ASSERT in it leaves only the lambda, not the test.
    WhenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        // Copied out while the box exists; it is compared only after the call has returned.
        shownCaption = box->windowTitle();
        ButtonWithText(*box, QStringLiteral("Нет"))->click();
    });
    EXPECT_EQ(dialogs.MessageDlg(QStringLiteral("Удалить?"), TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel), mrNo);
    EXPECT_EQ(shownCaption, QStringLiteral("Подтверждение"));
}

TEST(QtDialogs, input_query_changes_the_value_only_when_accepted)
{
    QtDialogs dialogs;
    QString value = QStringLiteral("было");
    WhenModalOpens([](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The value passed in must be shown as the text to edit.
        EXPECT_EQ(dialog->textValue(), QStringLiteral("было"));
        dialog->setTextValue(QStringLiteral("стало"));
        dialog->accept();
    });
    EXPECT_TRUE(dialogs.InputQuery(QStringLiteral("Заголовок"), QStringLiteral("Имя"), value));
    EXPECT_EQ(value, QStringLiteral("стало"));

    // The second round is rejected, so the value must still be what the first one accepted.
    WhenModalOpens([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(dialogs.InputQuery(QStringLiteral("Заголовок"), QStringLiteral("Имя"), value));
    EXPECT_EQ(value, QStringLiteral("стало"));
}

namespace {

// Two Latin letters in a row count as a word, so a single letter passes. "OK" counts as one, which
// is why the button loop below leaves it out.
bool HasLatinWord(const QString& text)
{
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
}

} // namespace

TEST(QtDialogs, an_error_box_shows_the_servers_words_as_its_detail)
{
    auto box = CreateMessageDialog(QStringLiteral("Нет связи с базой Default"), TMsgDlgType::Error, mbOK, QString(),
                                   QStringLiteral("connection refused\n"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Ошибка"));
    EXPECT_EQ(box->text(), QStringLiteral("Нет связи с базой Default"));
    // The line break at the end of the server's text is dropped.
    EXPECT_EQ(box->detailedText(), QStringLiteral("connection refused"));
    EXPECT_TRUE(CreateMessageDialog(QStringLiteral("x"), TMsgDlgType::Error, mbOK)->detailedText().isEmpty());
}

TEST(QtDialogs, under_the_russian_locale_the_save_dialog_and_the_details_button_speak_russian)
{
    // The order matters: the locale is set, then the translations are loaded, and only then is the
    // dialog built, since its widgets take their texts as they are made.
    ScopedRussianLocale russian;
    ASSERT_TRUE(LoadQtTranslations());
    auto dialog = CreateFileDialog(true, QStringLiteral("Сохранение сообщения об ошибке"), QDir::tempPath(),
                                   QStringLiteral("Текстовый файл (*.txt)"));
    // Shown without exec, so the test goes on and can look at the widgets.
    dialog->show();
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QStringList seen;
    for (QAbstractButton* b : buttons->buttons())
        seen << b->text().remove(u'&');
    EXPECT_TRUE(seen.contains(QStringLiteral("Сохранить"))) << seen.join(u'|').toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Отмена"))) << seen.join(u'|').toStdString();
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        // Labels hidden inside the dialog are skipped: nobody reads their text.
        if (label->isVisibleTo(dialog.get())) {
            EXPECT_FALSE(HasLatinWord(label->text())) << label->text().toStdString();
        }
    }

    auto box = CreateMessageDialog(QStringLiteral("Нет связи с базой Default"), TMsgDlgType::Error, mbOK, QString(),
                                   QStringLiteral("detail"));
    box->show();
    // Besides OK the box has the button that opens the details, made by Qt itself, so its text
    // comes from the loaded translations.
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() != QStringLiteral("OK")) {
            EXPECT_FALSE(HasLatinWord(b->text())) << b->text().toStdString();
        }
    }
}

// Under a locale that is not Russian (LANG=C.UTF-8) the file choice is still
// Qt's own dialog with the loaded Russian texts, never the desktop's.
TEST(QtDialogs, the_file_dialog_is_qts_own_and_speaks_russian_whatever_the_locale)
{
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    ASSERT_TRUE(LoadQtTranslations());
    auto dialog =
        CreateFileDialog(false, QStringLiteral("Открыть шаблон"), QString(), QStringLiteral("Книги (*.xlsx)"));
    // A native dialog would bring its own texts and pass over the translations loaded into Qt.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    dialog->show();
    QStringList seen;
    for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>()->buttons())
        seen << b->text().remove(u'&');
    EXPECT_TRUE(seen.contains(QStringLiteral("Открыть"))) << seen.join(u'|').toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Отмена"))) << seen.join(u'|').toStdString();
    // The default locale holds for the whole process, so it is put back for the tests that follow.
    QLocale::setDefault(before);
}

// A file choice opens in the user's home folder, then in the folder of the
// last file chosen; a bare file name is proposed there; an absolute path is
// taken as it is. Never in the program's working folder.
TEST(QtDialogs, a_file_choice_opens_in_the_home_folder_then_in_the_last_one)
{
    // The run's first choice was in the home folder.
    RememberFileDialogChoice(QDir::homePath() + QStringLiteral("/x.txt"));
    // With no name proposed the start is the folder itself; with a bare name it is that folder and
    // the name joined.
    EXPECT_EQ(FileDialogStart(QString()), QDir::homePath());
    EXPECT_EQ(FileDialogStart(QStringLiteral("отчет.xlsx")), QDir::homePath() + QStringLiteral("/отчет.xlsx"));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // The file is never created: it is the folder part of the path that is remembered.
    RememberFileDialogChoice(elsewhere.filePath(QStringLiteral("r1.txt")));
    EXPECT_EQ(FileDialogStart(QString()), elsewhere.path());
    EXPECT_EQ(FileDialogStart(QStringLiteral("r2.txt")), elsewhere.filePath(QStringLiteral("r2.txt")));
    EXPECT_EQ(FileDialogStart(QStringLiteral("/srv/bank/r3.txt")), QStringLiteral("/srv/bank/r3.txt"));
    auto dialog = CreateFileDialog(true, QStringLiteral("Сохранить"), QString(), QString());
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(elsewhere.path()).absolutePath());
    // The remembered folder outlives this test while the temporary one is removed on return, so
    // the home folder is set again.
    RememberFileDialogChoice(QDir::homePath() + QStringLiteral("/x.txt"));
}
