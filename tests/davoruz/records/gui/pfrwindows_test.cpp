/*
 * Drives the settings, percent and list windows with key presses and mouse clicks, then checks
 * what they show, store and hand on. The fixture seeds the database before the program opens; its
 * base supplies the connection, the main form and the recorded messages. Dialogs here are modal,
 * so each test creates a ModalDriver before the call that opens one, and the lambda acts as the
 * clerk while that call is still running. Settings are followed from the edit fields into
 * ZpIniFile and out again through MaxPackSize and PfrKindCodes. Checks after the call rely on the
 * lambda having closed the dialog.
 */
#include "davoruz/records/gui/cardseventer.h"
#include "davoruz/records/gui/formchecksum.h"
#include "davoruz/records/gui/formpfrcfg.h"
#include "davoruz/records/gui/gridindsved.h"
#include "davoruz/records/gui/gridindsved3.h"
#include "davoruz/records/gui/gridispac.h"
#include "davoruz/records/gui/gridispac3.h"
#include "davoruz/records/gui/gridsocpay.h"
#include "davoruz/records/pfrsettings.h"
#include "libmain/forms/sellstform.h"
#include "libmain/settings/sqltstrings.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/shots.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Must match the section literal written out in the SQL of SetUp and of the concurrent-change
// test, because Stored looks rows up by this value.
const QString kPfrSection = QStringLiteral("Индивидуальные сведения для ПФР");

// The program started over a database with payroll codes 701 (sick leave),
// 702 (leave without pay) and 703 (maternity), and sick leave set to 701.
class PfrWindowsTest : public IncStartTest {
protected:
    void SetUp() override
    {
        // The base part comes first and the rows go in before Open(), so the program already finds
        // the codes when it starts. A fatal failure here keeps the test body from running.
        IncStartTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpNu (Code, NuType, Name) VALUES (701, 1, 'Больничный лист'),"
                            " (702, 2, 'Отпуск без содержания'), (703, 1, 'Декретный отпуск');"
                            "INSERT INTO ZpIniFile (Section, Name, Value) VALUES"
                            " ('Индивидуальные сведения для ПФР', 'КодыБольничных', '701')"));
        // Answers dialogs raised during Open() with Return. It is local, so it is gone before the
        // test body installs its own driver.
        ModalDriver choice([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        ASSERT_TRUE(Open());
    }
    QString Stored(const QString& key)
    {
        // Joins all matching rows with '|', so a setting stored twice would read as "150|150" and
        // fail an equality check. The key goes into the SQL unescaped and must not contain a
        // quote.
        return Scalar(QStringLiteral("SELECT string_agg(Value, '|') FROM ZpIniFile WHERE Section='%1' AND Name='%2'")
                          .arg(kPfrSection, key));
    }
    // Replaces the text through key events rather than setText, so the field reacts as it does to
    // typing. The focus stays in the field afterwards, which the Tab presses in the tests depend
    // on.
    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        TypeText(edit, text);
    }
    // Ticks the chooser's row whose caption starts with the code, as the
    // user does (Space), and chooses.
    static void Tick(TSelLstForm& chooser, const QString& code)
    {
        QTreeWidget* list = chooser.LView();
        // Matches by prefix and does not stop at the first hit, so pass a code that begins only
        // one caption. Nothing is confirmed here: the caller presses BtnOk.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0).startsWith(code)) {
                // The key press acts on the current row, so the row has to be made current before
                // Space is sent.
                list->setCurrentItem(list->topLevelItem(i));
                list->setFocus();
                QTest::keyClick(list, Qt::Key_Space);
            }
    }
};

TEST_F(PfrWindowsTest, the_clerk_sets_the_pack_size_and_codes_from_the_menu_and_the_next_pass_takes_them)
{
    QAction* item = form_->Item(QStringLiteral("nPfrExpCfg"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    EXPECT_EQ(MaxPackSize(), 200);
    QStringList titles;
    QStringList rows;
    // One lambda serves both kinds of window and is entered again while it runs: a click or Tab
    // inside the settings branch opens the chooser, whose branch finishes before the next settings
    // line runs. An ASSERT in here leaves only the lambda, not the test.
    ModalDriver clerk([&](QDialog& dialog) {
        if (auto* cfg = qobject_cast<TFormPfrCfg*>(&dialog)) {
            titles << cfg->windowTitle();
            EXPECT_EQ(cfg->EMaxISPackSize()->text(), QStringLiteral("200"));
            EXPECT_EQ(cfg->CodeEdit(0)->text(), QStringLiteral("701"));
            Retype(cfg->EMaxISPackSize(), QStringLiteral("150"));
            // The button opens the chooser over the codes of all kinds.
            QTest::mouseClick(cfg->CodeButton(0), Qt::LeftButton);
            EXPECT_EQ(cfg->CodeEdit(0)->text(), QStringLiteral("701,703"));
            // The chooser took the activation. The settings window must be active again before
            // typing, because leaving a field is noticed only through focus changes.
            cfg->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(cfg));
            // A list typed by hand is checked by the chooser when left.
            Retype(cfg->CodeEdit(1), QStringLiteral("702; --"));
            QTest::keyClick(cfg->CodeEdit(1), Qt::Key_Tab);
            EXPECT_EQ(cfg->CodeEdit(1)->text(), QStringLiteral("702"));
            Shot(*cfg, "formpfrcfg");
            QTest::mouseClick(cfg->BtnOk(), Qt::LeftButton);
        } else if (auto* chooser = qobject_cast<TSelLstForm*>(&dialog)) {
            titles << chooser->windowTitle();
            for (int i = 0; i < chooser->LView()->topLevelItemCount(); ++i)
                rows << chooser->LView()->topLevelItem(i)->text(0).trimmed();
            // The settings title is entry one, so a size of 2 means the first chooser, where 703
            // joins the stored 701 to give "701,703". The second chooser makes the size 3 and gets
            // 702.
            if (titles.size() == 2)
                Tick(*chooser, QStringLiteral("703"));
            else
                Tick(*chooser, QStringLiteral("702"));
            QTest::mouseClick(chooser->BtnOk(), Qt::LeftButton);
        } else {
            // An unforeseen dialog is rejected as well as reported, otherwise its modal loop would
            // keep the test waiting.
            ADD_FAILURE() << "unexpected window " << dialog.objectName().toStdString();
            dialog.reject();
        }
    });
    item->trigger();
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Настройка экспорта для ПФР"),
                           QStringLiteral("Настройка кодов Н/У для \"временной нетрудоспособности\""),
                           QStringLiteral("Настройка кодов Н/У для \"отпуска без сохранения заработной платы\"")}));
    // The captions of both choosers are gathered in rows, so it is enough that one of them listed
    // 702, the only code seeded with NuType 2.
    EXPECT_TRUE(rows.contains(QStringLiteral("702    Отпуск без содержания")));
    EXPECT_EQ(Stored(QStringLiteral("МаксимальныйРазмерПачки")), QStringLiteral("150"));
    EXPECT_EQ(Stored(QStringLiteral("КодыБольничных")), QStringLiteral("701,703"));
    EXPECT_EQ(Stored(QStringLiteral("КодыОтпуска")), QStringLiteral("702"));
    // The run goes on with them, without a restart.
    EXPECT_EQ(MaxPackSize(), 150);
    // Field index and kind number differ: CodeEdit(0) feeds kind 3, CodeEdit(1) kind 4 and, in a
    // later test, CodeEdit(2) kind 1. The extra parentheses keep the comma in the braces from
    // splitting the macro arguments.
    EXPECT_EQ(PfrKindCodes(3), (QList<int>{701, 703}));
    EXPECT_EQ(PfrKindCodes(4), QList<int>{702});
}

TEST_F(PfrWindowsTest, a_code_list_another_user_changed_meanwhile_is_not_written_over)
{
    // A second connection to the same database plays the other user.
    PgConnection other;
    other.Open(db_.Params());
    QStringList shownAfterRefusal;
    int opened = 0;
    ModalDriver clerk([&](QDialog& dialog) {
        auto* cfg = qobject_cast<TFormPfrCfg*>(&dialog);
        ASSERT_NE(cfg, nullptr);
        ++opened;
        // The other user saves his sick-leave codes while the window is open.
        other.Exec(QStringLiteral("UPDATE ZpIniFile SET Value='703' WHERE Section='Индивидуальные сведения для ПФР'"
                                  " AND Name='КодыБольничных'"));
        // The window was loaded with 701 and the database now holds 703, so emptying the field
        // makes a change that would overwrite the other user's value if it were saved.
        cfg->CodeEdit(0)->setText(QString());
        QTest::mouseClick(cfg->BtnOk(), Qt::LeftButton);
        // The refused save leaves the window open, and the field now shows the other user's 703
        // instead of the emptied text. Only the reject below ends the dialog, hence the false
        // result of ShowPfrCfg.
        EXPECT_TRUE(cfg->isVisible());
        shownAfterRefusal << cfg->CodeEdit(0)->text();
        cfg->reject();
    });
    EXPECT_FALSE(ShowPfrCfg(form_.get()));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Stored(QStringLiteral("КодыБольничных")), QStringLiteral("703"));
    EXPECT_EQ(shownAfterRefusal, QStringList{QStringLiteral("703")});
    // Guards the calls to last(), which need a list that is not empty.
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().last().contains(QStringLiteral("тем временем изменил другой пользователь")))
        << dialogs_.MessageTexts().last().toStdString();
    other.Close();
}

TEST_F(PfrWindowsTest, the_percent_dialog_refuses_zero_and_offers_the_confirmed_percents_again)
{
    ModalDriver clerk([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormCheckSum*>(&dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Проценты страховых взносов"));
        EXPECT_EQ(form->BtnOk()->text(), QStringLiteral("Проверить"));
        Retype(form->EStrPrc(), QStringLiteral("0"));
        QTest::keyClick(form->EStrPrc(), Qt::Key_Tab);
        // value(0) gives an empty string when no message came, so a missing message fails the
        // check instead of reading past the end.
        EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Введите проценты страховой части."));
        EXPECT_TRUE(form->EStrPrc()->hasFocus());
        Retype(form->EStrPrc(), QStringLiteral("16"));
        Retype(form->ENakPrc(), QStringLiteral("0"));
        // Pressed at once, without leaving the field.
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(dialogs_.MessageTexts().value(1), QStringLiteral("Введите проценты накопительной части."));
        Retype(form->ENakPrc(), QStringLiteral("6"));
        Shot(*form, "formchecksum");
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    });
    int str = 0;
    int nak = 0;
    ASSERT_TRUE(AskContribPercents(str, nak, form_.get()));
    EXPECT_EQ(str, 16);
    EXPECT_EQ(nak, 6);
    // One message for each zero; the final press with 16 and 6 adds none.
    EXPECT_EQ(dialogs_.MessageTexts().size(), 2);
    ModalDriver again([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormCheckSum*>(&dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->EStrPrc()->text(), QStringLiteral("16"));
        EXPECT_EQ(form->ENakPrc()->text(), QStringLiteral("6"));
        dialog.reject();
    });
    EXPECT_FALSE(AskContribPercents(str, nak, form_.get()));
    // The confirmed percent is kept as text in IncMainPars, and rejecting the second dialog leaves
    // it in place.
    EXPECT_EQ(IncMainPars()->GetValue(QStringLiteral("ПроцентыСтраховойЧасти")), QStringLiteral("16"));
}

TEST_F(PfrWindowsTest, the_null_variant_accepts_zero)
{
    ModalDriver clerk([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormCheckSumNull*>(&dialog);
        ASSERT_NE(form, nullptr);
        Retype(form->EStrPrc(), QStringLiteral("0"));
        QTest::keyClick(form->EStrPrc(), Qt::Key_Tab);
        Retype(form->ENakPrc(), QStringLiteral("0"));
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    });
    // Starting from 5 shows that the zeros were written by the dialog and were not there before.
    int str = 5;
    int nak = 5;
    ASSERT_TRUE(AskContribPercentsNull(str, nak, form_.get()));
    EXPECT_EQ(str, 0);
    EXPECT_EQ(nak, 0);
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());
}

} // namespace

namespace {

TEST_F(PfrWindowsTest, a_record_shows_its_card_by_the_card_number)
{
    Exec(QStringLiteral("INSERT INTO IncCards (CardKey, iYear, MainSpr, MainCode, CardNum) VALUES (4711, 2026, 1, 5,"
                        " 38)"));
    TCardsEventer eventer;
    // Both strings start with old text to prove that GetTexts overwrites them: key 4711 gives card
    // number 38 and an empty display, while key 0 and the unknown key 99999 give empty text.
    QString text = QStringLiteral("старое");
    QString display = QStringLiteral("старое");
    eventer.GetTexts(4711, text, display);
    EXPECT_EQ(text, QStringLiteral("38"));
    EXPECT_EQ(display, QString());
    eventer.GetTexts(0, text, display);
    EXPECT_EQ(text, QString());
    eventer.GetTexts(99999, text, display);
    EXPECT_EQ(text, QString());
}

} // namespace

namespace {

TEST_F(PfrWindowsTest, a_code_list_kept_as_typed_reaches_the_settings_as_text_and_the_pass_as_numbers_only)
{
    // Holds a quote, semicolons, an SQL comment mark, a backslash and a Cyrillic letter. The
    // setting must come back character for character, whereas PfrKindCodes keeps only 703, as what
    // follows the comma is not a plain number.
    const QString tricky = QStringLiteral("703, 9'; DROP TABLE ZpNu; -- \\ Щ");
    ModalDriver clerk([&](QDialog& dialog) {
        if (auto* cfg = qobject_cast<TFormPfrCfg*>(&dialog)) {
            Retype(cfg->CodeEdit(2), tricky);
            QTest::mouseClick(cfg->BtnOk(), Qt::LeftButton);
        } else {
            // The chooser is closed without a choice: the typed text stays.
            dialog.reject();
        }
    });
    ASSERT_TRUE(ShowPfrCfg(form_.get()));
    EXPECT_EQ(Stored(QStringLiteral("КодыДекрета")), tricky);
    EXPECT_EQ(PfrKindCodes(1), QList<int>{703});
    // The three seeded codes are still there, so the stored text was not run as SQL.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpNu")), QStringLiteral("3"));
}

TEST_F(PfrWindowsTest, the_main_menu_opens_the_record_lists_and_the_social_payments)
{
    const QList<QPair<const char*, QString>> items{
        {"nIndSved", QStringLiteral("Индивидуальные сведения для ПФР за 2026 год")},
        {"nIndSved3", QStringLiteral("Список пачек индивидуальных сведений СЗФ-6-3")},
        {"nIndSvedPacks", QStringLiteral("Список пачек индивидуальных сведений для ПФР")},
        {"nIndSv4", QStringLiteral("Список пачек индивидуальных сведений для ПФР СЗВ-6-4")},
        {"nSocPay", QStringLiteral("Социальные платежи")}};
    // Set before the menu items are triggered, because the first expected caption contains the
    // year.
    IncMainParams().Year = 2026;
    for (const auto& [name, caption] : items) {
        QAction* item = form_->Item(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
        QApplication::processEvents();
    }
    QStringList titles;
    // Four casts cover five windows, since the cast to TGridISPac also accepts the classes derived
    // from it. Both title lists are sorted, so the order of the children does not matter.
    for (TFormDataSet* list : form_->findChildren<TFormDataSet*>())
        if (qobject_cast<davoruz::TGridIndSved*>(list) || qobject_cast<davoruz::TGridIndSved3*>(list)
            || qobject_cast<davoruz::TGridSocPay*>(list) || qobject_cast<davoruz::TGridISPac*>(list))
            titles << list->windowTitle();
    titles.sort();
    QStringList expected;
    for (const auto& item : items)
        expected << item.second;
    expected.sort();
    EXPECT_EQ(titles, expected);
    // A second choice brings the open list forward.
    form_->Item(QStringLiteral("nSocPay"))->trigger();
    EXPECT_EQ(form_->findChildren<davoruz::TGridSocPay*>().size(), 1);
    // Each pack list is a window of its own: each menu item brings its own
    // list forward, never another's.
    form_->Item(QStringLiteral("nIndSv4"))->trigger();
    form_->Item(QStringLiteral("nIndSvedPacks"))->trigger();
    form_->Item(QStringLiteral("nIndSved3"))->trigger();
    QStringList packLists;
    // metaObject() is virtual, so each list reports its real class even through the base pointer.
    // Exactly three names means that the repeated choices opened no second copy.
    for (davoruz::TGridISPac* list : form_->findChildren<davoruz::TGridISPac*>())
        packLists << QString::fromLatin1(list->metaObject()->className());
    packLists.sort();
    EXPECT_EQ(packLists, (QStringList{QStringLiteral("davoruz::TGridISPac"), QStringLiteral("davoruz::TGridISPac3"),
                                      QStringLiteral("davoruz::TGridISPac4")}));
}

} // namespace
