#pragma once

#include "libmain/db/doclocks.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

// Every window test starts from the same state of the process and leaves it
// so. A test fails when it leaves behind what a later test would trip on: a
// window it made and did not destroy, a document it left locked in the
// program's list of locks, or a dialog seam other than the one it found. The
// leftovers are then destroyed (locks forgotten, a foreign seam taken back),
// so that the fault is reported once, on the test that made it, and not again
// on the tests after it.
class LeftoverWindows : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        before_.clear();
        for (QWidget* w : QApplication::topLevelWidgets())
            before_.append(w);
        dialogs_ = &Dialogs();
        locks_ = LockList().Count();
        // A pointer moved without a button moves the cursor, and a move to
        // where the cursor already stands is no move: the pointer starts
        // each test in the same corner, away from the test's windows.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            QCursor::setPos(screen->geometry().bottomRight());
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QPointer<QWidget>> left;
        QStringList names;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!before_.contains(w) && !IsQtOwn(w)) {
                left.append(w);
                names.append(Describe(w));
            }
        }
        if (!names.isEmpty()) {
            ADD_FAILURE() << "the test left windows behind: " << names.join(QStringLiteral(", ")).toStdString();
            for (const QPointer<QWidget>& w : left)
                delete w.data();
        }
        if (LockList().Count() > locks_) {
            QStringList held;
            for (int i = locks_; i < LockList().Count(); ++i)
                held.append(LockList().Items(i).TableName + u' ' + LockList().Items(i).DocId);
            ADD_FAILURE() << "the test left documents locked: " << held.join(QStringLiteral(", ")).toStdString();
            while (LockList().Count() > locks_)
                LockList().RemoveAt(locks_);
        }
        if (&Dialogs() != dialogs_) {
            ADD_FAILURE() << "the test left another dialog seam installed";
            SetDialogs(dialogs_);
        }
    }

private:
    // Pop-ups that Qt makes once and keeps for reuse are not the test's.
    static bool IsQtOwn(const QWidget* w)
    {
        const QByteArray cls = w->metaObject()->className();
        return cls == "QTipLabel" || cls == "QMenu" || cls == "QCompleterPopup" || cls.startsWith("QComboBox")
               || !w->isWindow();
    }
    static QString Describe(const QWidget* w)
    {
        return QStringLiteral("%1 \"%2\"%3")
            .arg(QString::fromLatin1(w->metaObject()->className()),
                 w->objectName().isEmpty() ? w->windowTitle() : w->objectName(),
                 w->isVisible() ? QStringLiteral(" (shown)") : QString());
    }

    QList<QWidget*> before_;
    IDialogs* dialogs_ = nullptr;
    int locks_ = 0;
};
