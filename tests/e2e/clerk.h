#pragma once

#include "tests/support/modalwatchdog.h"
#include "tests/support/typetext.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

// The clerk in front of the screen: whatever window comes up modally, the
// clerk plays what the test said to do with a window of that object name,
// once the window's event loop runs. A window nobody said what to do with is
// noted and closed with Escape, so that a surprise fails the test instead of
// hanging it. A window that is not ready for the clerk yet (a run still going)
// is waited for, as a clerk waits in front of it.
class Clerk {
public:
    using Action = std::function<void(QWidget* window)>;
    // True once the window is in the state the clerk answers it in.
    using Ready = std::function<bool(QWidget* window)>;

    Clerk()
    {
        poll_.setInterval(15);
        QObject::connect(&poll_, &QTimer::timeout, [this] { Look(); });
        poll_.start();
    }

    // What to do the next time a modal window of the name comes up (once
    // ready says it is ready, when given).
    void On(const QString& objectName, Action action, Ready ready = {})
    {
        plans_[objectName].push_back({std::move(action), std::move(ready)});
    }
    // What to do each time a window of the name comes up, if it does.
    void Whenever(const QString& objectName, Action action, Ready ready = {})
    {
        standing_[objectName] = {std::move(action), std::move(ready)};
    }
    void Drop(const QString& objectName) { standing_.remove(objectName); }
    // What to do with any window no plan names (nullptr: such a window is a
    // surprise again).
    void Otherwise(Action action) { otherwise_ = {std::move(action), {}}; }
    // Windows that came up with nothing to do (their names).
    const QStringList& Surprises() const { return surprises_; }
    bool AllDone() const
    {
        for (const auto& plan : plans_)
            if (!plan.empty())
                return false;
        return true;
    }
    QStringList Pending() const
    {
        QStringList names;
        for (auto it = plans_.begin(); it != plans_.end(); ++it)
            if (!it->empty())
                names << it.key();
        return names;
    }

    // Types into the line editor named name under root as a user does (old
    // text selected and deleted first) and leaves it with Tab.
    static void Type(QWidget* root, const char* name, const QString& text)
    {
        auto* edit = root->findChild<QLineEdit*>(QString::fromLatin1(name));
        if (!edit) {
            // A combo box with an editor, as the personnel number is.
            if (auto* box = root->findChild<QComboBox*>(QString::fromLatin1(name)))
                edit = box->lineEdit();
        }
        ASSERT_NE(edit, nullptr) << name;
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // The window of the name the user sees on the screen; nullptr when none.
    static QWidget* Window(const QString& objectName)
    {
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == objectName)
                return w;
        for (QWidget* w : QApplication::allWidgets())
            if (w->isVisible() && w->objectName() == objectName)
                return w;
        return nullptr;
    }
    // Picks the item of the drop-down list with the keyboard.
    static void Pick(QWidget* root, const char* name, const QString& text)
    {
        auto* box = root->findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr) << name;
        const int target = box->findText(text);
        ASSERT_GE(target, 0) << name << ": " << text.toStdString();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < target; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentIndex(), target) << name;
    }
    static void Click(QWidget* root, const char* name)
    {
        auto* w = root->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        QTest::mouseClick(w, Qt::LeftButton);
        QApplication::processEvents();
    }
    static void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(w, key, mods);
        QApplication::processEvents();
    }
    template <class T = QWidget>
    static T* Find(QWidget* root, const char* name)
    {
        T* w = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The texts of a column of the view as the user reads them.
    static QStringList Column(QAbstractItemView* view, int column)
    {
        QStringList out;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            out << view->model()->index(row, column).data().toString().trimmed();
        return out;
    }
    // The column headed so; -1 when none.
    static int ColumnOf(QAbstractItemView* view, const QString& heading)
    {
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->model()->headerData(c, Qt::Horizontal).toString().trimmed() == heading)
                return c;
        return -1;
    }
    // Clicks the tool of the window's button bars that stands for the action.
    static void PressTool(QWidget* window, QAction* action)
    {
        ASSERT_NE(action, nullptr);
        QWidget* tool = nullptr;
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            if (QWidget* w = bar->widgetForAction(action); w && w->isVisible())
                tool = w;
        ASSERT_TRUE(tool && tool->isEnabled()) << action->objectName().toStdString();
        QTest::mouseClick(tool, Qt::LeftButton);
        QApplication::processEvents();
    }
    static void PressTool(QWidget* window, const char* name)
    {
        auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        PressTool(window, action);
    }
    // The text of the PDF as an independent reader gives it: laid out as on
    // the page, or its words with blanks made one.
    static QString PdfText(const QString& file, bool layout)
    {
        QProcess reader;
        QStringList args{file, QStringLiteral("-")};
        if (layout)
            args.prepend(QStringLiteral("-layout"));
        reader.start(QStringLiteral("pdftotext"), args);
        if (!reader.waitForFinished(60000))
            return QString();
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        return layout ? text : QString(text).replace(QChar(0xA0), u' ').simplified();
    }
    // Clicks through the window's menu bar to the item, opening the
    // sub-menus on the way, as a user does with the mouse.
    static void ClickMenuItem(QMenuBar* bar, const char* item)
    {
        QAction* target = bar->parentWidget()->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(target, nullptr) << item;
        // The path of menus from the bar down to the item.
        QList<QAction*> path;
        const std::function<bool(QMenu*)> find = [&](QMenu* menu) {
            for (QAction* a : menu->actions()) {
                if (a == target || (a->menu() && find(a->menu()))) {
                    path.prepend(a);
                    return true;
                }
            }
            return false;
        };
        for (QAction* top : bar->actions())
            if (top->menu() && find(top->menu())) {
                path.prepend(top);
                break;
            }
        ASSERT_GE(path.size(), 2) << item;
        bool chosen = false;
        const QMetaObject::Connection seen =
            QObject::connect(target, &QAction::triggered, [&chosen] { chosen = true; });
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(path[0]).center());
        QApplication::processEvents();
        for (int i = 1; i < path.size(); ++i) {
            QMenu* menu = path[i - 1]->menu();
            ASSERT_TRUE(menu && menu->isVisible()) << item;
            if (path[i]->menu()) {
                menu->setActiveAction(path[i]);
                QTest::keyClick(menu, Qt::Key_Right);
            } else {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(path[i]).center());
            }
            QApplication::processEvents();
        }
        QObject::disconnect(seen);
        EXPECT_TRUE(chosen) << item;
    }
    static void ClickCell(QAbstractItemView* view, int row, int column)
    {
        const QRect cell = view->visualRect(view->model()->index(row, column));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QApplication::processEvents();
    }

private:
    struct Step {
        Action action;
        Ready ready;
    };

    // The step the clerk takes with the window; nullptr when none.
    Step* StepFor(QWidget* w)
    {
        auto plan = plans_.find(w->objectName());
        if (plan != plans_.end() && !plan->empty())
            return &plan->front();
        auto standing = standing_.find(w->objectName());
        if (standing != standing_.end())
            return &*standing;
        return otherwise_.action ? &otherwise_ : nullptr;
    }
    // The windows the clerk is going to answer: those with a step, until
    // the clerk has answered them. (One left open after its step is the
    // watchdog's.)
    bool Claims(QWidget* w) { return !w->property("clerkSeen").toBool() && StepFor(w); }

    void Look()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w->property("clerkSeen").toBool())
            return;
        Action action;
        if (Step* step = StepFor(w)) {
            if (step->ready && !step->ready(w))
                return;
            action = step->action;
            if (auto plan = plans_.find(w->objectName()); plan != plans_.end() && !plan->empty())
                plan->pop_front();
        }
        // Seen until it hides: a window shown again is met anew.
        w->setProperty("clerkSeen", true);
        w->installEventFilter(&forget_);
        if (!action) {
            QStringList texts;
            for (QLabel* label : w->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts << label->text();
            for (QTextEdit* edit : w->findChildren<QTextEdit*>())
                texts << edit->toPlainText();
            for (QPlainTextEdit* edit : w->findChildren<QPlainTextEdit*>())
                texts << edit->toPlainText();
            surprises_ << w->objectName() + u'(' + QString::fromLatin1(w->metaObject()->className()) + u')'
                              + texts.join(u'|');
            qWarning("clerk: a window nobody expected: %s", qPrintable(surprises_.last()));
            QMetaObject::invokeMethod(
                w, [w] { QTest::keyClick(w, Qt::Key_Escape); }, Qt::QueuedConnection);
            return;
        }
        QPointer<QWidget> window(w);
        QMetaObject::invokeMethod(
            w,
            [this, window, action] {
                if (window)
                    action(window);
                // A window the clerk's plan left open would wait for ever:
                // noted, and closed.
                if (auto* dialog = qobject_cast<QDialog*>(window.data()); dialog && dialog->isVisible()) {
                    surprises_ << dialog->objectName() + QStringLiteral(" stayed open");
                    qWarning("clerk: %s stayed open", qPrintable(dialog->objectName()));
                    dialog->reject();
                }
            },
            Qt::QueuedConnection);
    }

    class Forget : public QObject {
    public:
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Hide)
                o->setProperty("clerkSeen", false);
            return false;
        }
    };

    QTimer poll_;
    Forget forget_;
    QHash<QString, std::deque<Step>> plans_;
    QHash<QString, Step> standing_;
    Step otherwise_;
    QStringList surprises_;
    ModalWatchdog::Plan plan_{[this](QWidget* w) { return Claims(w); }};
};
