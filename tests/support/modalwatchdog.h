#pragma once

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

// A modal window waits in an event loop of its own until the user answers
// it; in a test nobody answers one that the test did not plan for, and the
// test would wait for CTest's time-out. The watchdog looks at the active
// modal window a few times a second. A window that no plan claims and that
// has waited for the user for the grace time fails the running test, naming
// the window and its texts, and is closed, so that the test runs on to its
// end.
//
// Waiting is told from working by the event loop: a window waits while its
// loop waits for events; a window whose own work runs (a calculation that
// lets events through now and then) is not waiting, however long the work
// takes on a loaded machine.
class ModalWatchdog {
public:
    // A driver of modal windows (a clerk, a list of steps) claims the windows
    // it is going to act on, while it lives.
    class Plan {
    public:
        using Claim = std::function<bool(QWidget* window)>;
        explicit Plan(Claim claim) : claim_(std::move(claim)) { Plans().push_back(this); }
        ~Plan() { std::erase(Plans(), this); }
        Plan(const Plan&) = delete;
        Plan& operator=(const Plan&) = delete;

        bool Claims(QWidget* window) const { return claim_ && claim_(window); }

    private:
        Claim claim_;
    };

    // graceMs: how long a window nobody claims may wait for the user.
    explicit ModalWatchdog(int graceMs) : ticks_(std::max(2, (graceMs + kTickMs - 1) / kTickMs))
    {
        tick_.setInterval(kTickMs);
        QObject::connect(&tick_, &QTimer::timeout, [this] { Look(); });
        tick_.start();
        // A loop that may wait for events says so before it looks for them;
        // the events a working window lets through come without it.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &tick_, [this] { waits_ = true; });
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &tick_, [this] { waits_ = false; });
        }
    }
    ModalWatchdog(const ModalWatchdog&) = delete;
    ModalWatchdog& operator=(const ModalWatchdog&) = delete;

    // The window as a failure names it: its object name, class and title,
    // then what it shows (labels, buttons, fields).
    static QString Describe(QWidget* w)
    {
        QStringList texts;
        const auto add = [&texts](QString text) {
            text = text.trimmed();
            if (text.isEmpty())
                return;
            if (text.size() > 200)
                text = text.left(200) + QStringLiteral("…");
            texts << text;
        };
        for (QWidget* child : w->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(w))
                continue;
            if (auto* label = qobject_cast<QLabel*>(child))
                add(label->text());
            else if (auto* button = qobject_cast<QAbstractButton*>(child))
                add(button->text().remove(u'&'));
            else if (auto* line = qobject_cast<QLineEdit*>(child))
                add(line->text());
            else if (auto* edit = qobject_cast<QTextEdit*>(child))
                add(edit->toPlainText());
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(child))
                add(plain->toPlainText());
        }
        return QStringLiteral("%1 (%2) \"%3\": %4")
            .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), w->windowTitle(),
                 texts.join(QStringLiteral(" | ")));
    }

    // Whether a driver of modal windows is going to act on the window. A
    // runner of the modal seam that takes every dialog leaves such a window
    // to run as it really does, for the steps waiting for it.
    static bool Claimed(QWidget* w)
    {
        for (const Plan* plan : Plans())
            if (plan->Claims(w))
                return true;
        return false;
    }

private:
    static constexpr int kTickMs = 100;

    static std::vector<const Plan*>& Plans()
    {
        static std::vector<const Plan*> plans;
        return plans;
    }

    void Look()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w != window_) {
            window_ = w;
            idle_ = 0;
            closing_ = false;
            return;
        }
        if (closing_) {
            // Closing was refused (a window that first stops its work):
            // the window goes regardless.
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->done(QDialog::Rejected);
            else
                w->hide();
            return;
        }
        if (!waits_ || Claimed(w)) {
            idle_ = 0;
            return;
        }
        if (++idle_ < ticks_)
            return;
        closing_ = true;
        ADD_FAILURE() << "a modal window no test planned for: " << Describe(w).toStdString();
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    }

    const int ticks_;
    QTimer tick_;
    QPointer<QWidget> window_;
    int idle_ = 0;
    bool waits_ = false;
    bool closing_ = false;
};
