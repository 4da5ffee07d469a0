/*
 * Runs CallMonitor, a modal window that works through a batch, with scripted items and checks what
 * it leaves behind: counters, status texts and the returned number. The tests go through Run,
 * which has a driver wait inside the dialog for the batch to end, copy the window's texts into the
 * fixture and press the closing button. The tests can then compare plain strings once the call has
 * returned. The items cause the trouble themselves: they throw, return false, change the key, or
 * press the stop button from inside their own call.
 */
#include "davoruz/core/gui/monform.h"

#include "platform/exception.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/shots.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <stdexcept>

namespace {

// The clerk watches the batch and, when it has ended, leaves with "Выход".
class MonFormTest : public ::testing::Test {
protected:
    // Runs the batch; drive watches the window after it showed.
    int Run(int count, const QStringList& messages, const TMonitorItem& item,
            const std::function<void(TMonForm&)>& atEnd = nullptr)
    {
        // Has to exist before CallMonitor is entered: the call does not return while the modal
        // dialog is open, and this handler is what closes it.
        ModalDriver clerk([&](QDialog& dialog) {
            auto* form = qobject_cast<TMonForm*>(&dialog);
            ASSERT_TRUE(form);
            // The minute is a ceiling, not a pause: the wait ends as soon as Finished() is true.
            EXPECT_TRUE(QTest::qWaitFor([form] { return form->Finished(); }, 60000));
            status_ = {form->Message()->text(), form->BtnCancel()->text(), form->Processed()->text(),
                       form->Total()->text()};
            counters_.clear();
            // Column 1 holds the message and column 2 its count, so "Пропущено" with 1 becomes
            // "Пропущено=1". In the messages passed to Run the number after "=" is the item's key
            // instead.
            for (int row = 0; row < form->Grid()->rowCount(); ++row)
                counters_ << form->Grid()->item(row, 1)->text().trimmed() + u'=' + form->Grid()->item(row, 2)->text();
            if (atEnd)
                atEnd(*form);
            Shot(*form, "monform");
            QTest::mouseClick(form->BtnCancel(), Qt::LeftButton);
        });
        const int made = CallMonitor(count, messages, QStringLiteral("Формирование справок"), QVariant(7), item);
        runs_ = clerk.Runs();
        return made;
    }

    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
    // Filled only while a window is up: a run that shows none leaves the texts of the run before,
    // so check runs_ first.
    QStringList status_;
    QStringList counters_;
    int runs_ = 0;
};

TEST_F(MonFormTest, bad_calls_are_told_and_show_no_window)
{
    // In order: no items, no messages, a key that is not a number, and a message without "=". The
    // item can be null here because a refused call never reaches it.
    const struct {
        int count;
        QStringList messages;
        QString told;
    } cases[] = {
        {0, {QStringLiteral("Сформировано справок=1")}, QStringLiteral("Ошибка в параметрах вызова CallMonitor!")},
        {3, {}, QStringLiteral("Ошибка в параметрах вызова CallMonitor!")},
        {3, {QStringLiteral("X=abc")}, QStringLiteral("Неправильный формат сообщений!")},
        {3, {QStringLiteral("без ключа")}, QStringLiteral("Неправильный формат сообщений!")},
    };
    for (const auto& c : cases) {
        // The recorder keeps adding texts, and each case expects exactly one.
        dialogs_.Clear();
        EXPECT_EQ(Run(c.count, c.messages, nullptr), 0);
        EXPECT_EQ(runs_, 0) << c.told.toStdString();
        EXPECT_EQ(dialogs_.MessageTexts(), QStringList{c.told});
    }
}

TEST_F(MonFormTest, each_outcome_is_counted_under_its_message_and_failures_under_errors)
{
    // Item by item: made, raised, key 1000, failed, an unknown key, made.
    const QList<std::function<bool(int&)>> script{
        [](int& key) { return key = 1, true; },
        [](int&) -> bool { throw std::runtime_error("нет связи"); },
        [](int& key) { return key = TMonForm::kErrorKey, true; },
        [](int&) { return false; },
        [](int& key) { return key = 77, true; },
        [](int& key) { return key = 2, true; },
    };
    QList<int> seen;
    const int made = Run(int(script.size()), {QStringLiteral("Сформировано справок=1"), QStringLiteral("Пропущено=2")},
                         [&](TLwQuery&, int index, int count, int& key, const QVariant& param) {
                             EXPECT_EQ(count, 6);
                             EXPECT_EQ(param.toInt(), 7);
                             seen << key;
                             return script.at(index)(key);
                         });
    // The key is one variable for the whole run, starting at 0. Item 0 sets 1, the throwing item 1
    // leaves it, item 2 sets 1000, the failing item 3 leaves that, and item 4 sets 77, which item
    // 5 finds.
    EXPECT_EQ(seen, (QList<int>{0, 1, 1, 1000, 1000, 77})) << "the key stays from one item to the next";
    // The counters add up to 4 of the 6 processed items, so an item can be processed without
    // appearing in any row.
    EXPECT_EQ(counters_, (QStringList{QStringLiteral("Сформировано справок=1"), QStringLiteral("Пропущено=1"),
                                      QStringLiteral("Ошибки=2")}));
    EXPECT_EQ(status_, (QStringList{QStringLiteral("Обработка завершена"), QStringLiteral("Выход"),
                                    QStringLiteral("   Обработано: 6"), QStringLiteral("   Всего: 6")}));
    EXPECT_EQ(made, 2);
}

TEST_F(MonFormTest, a_stop_lets_the_item_in_hand_finish_and_the_window_stays_until_the_run_has_ended)
{
    // Both flags start at the value that fails the test, so a window that was never found cannot
    // pass unnoticed.
    bool closedWhilePending = true;
    bool errorsShown = false;
    Run(
        5, {QStringLiteral("Сформировано справок=1")},
        [&](TLwQuery&, int index, int, int& key, const QVariant&) {
            if (index == 1) {
                TMonForm* form = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* shown = qobject_cast<TMonForm*>(w); shown && shown->isVisible())
                        form = shown;
                // Not ASSERT_TRUE: that returns without a value, which a lambda returning bool
                // cannot do.
                EXPECT_TRUE(form);
                if (form) {
                    // The clerk presses "Остановить" while the item runs.
                    QTest::mouseClick(form->BtnCancel(), Qt::LeftButton);
                    EXPECT_FALSE(form->BtnCancel()->isEnabled());
                    EXPECT_EQ(form->Message()->text(), QStringLiteral("Прерывание обработки ..."));
                    // The run is still pending inside this very call, so the window has to refuse
                    // to close.
                    form->close();
                    closedWhilePending = !form->isVisible();
                    // A line added by hand, since the item itself succeeds; it is what makes the
                    // error button visible at the end.
                    form->ErrorLines << QStringLiteral("Карточка 2: нет ИНН");
                }
            }
            key = 1;
            return true;
        },
        [&](TMonForm& form) { errorsShown = form.BtnError()->isVisible(); });
    EXPECT_FALSE(closedWhilePending);
    EXPECT_TRUE(errorsShown);
    // Items 0 and 1 were processed: the stop came during item 1, which still finished and was
    // counted, and items 2 to 4 never ran. The total, the fourth text, is left out.
    EXPECT_EQ(status_.mid(0, 3), (QStringList{QStringLiteral("Обработка завершена"), QStringLiteral("Выход"),
                                              QStringLiteral("   Обработано: 2")}));
    EXPECT_EQ(counters_.first(), QStringLiteral("Сформировано справок=2"));
}

// An item that gives the run up (the clerk declined to reconnect) ends it
// there: the items after it are not tried.
TEST_F(MonFormTest, an_item_that_gives_the_run_up_ends_it_there)
{
    int tried = 0;
    Run(5, {QStringLiteral("Сформировано справок=1")}, [&](TLwQuery&, int index, int, int& key, const QVariant&) {
        ++tried;
        if (index == 2)
            throw EAbort();
        key = 1;
        return true;
    });
    EXPECT_EQ(tried, 3);
    EXPECT_EQ(counters_, (QStringList{QStringLiteral("Сформировано справок=2"), QStringLiteral("Ошибки=1")}));
    // The item that gave up counts as an error but not as processed: 3 tried, 2 processed. An
    // ordinary exception, by contrast, leaves its item among the processed.
    EXPECT_EQ(status_.mid(0, 3), (QStringList{QStringLiteral("Обработка завершена"), QStringLiteral("Выход"),
                                              QStringLiteral("   Обработано: 2")}));
}

} // namespace
