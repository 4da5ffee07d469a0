#pragma once

#include "libmain/arm/virtualarm.h"
#include "libmain/books/commonbooks.h"
#include "libmain/books/gui/sbdwindows.h"
#include "libmain/refs/refnumbers.h"
#include "libmain/refs/refreglist.h"
#include "tests/libmain/refs/gui/refwindowsupport.h"
#include "tests/libmain/refs/refregsnapshot.h"

#include <QMenu>

// The common books registered by number as the programs register them, on
// the real server; the registrations are taken back afterwards.
class CommonBookWindows : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        arm = std::make_unique<TVirtualArm>(QStringList{QStringLiteral("test")});
        arm->SetCurrent();
        for (int number : CommonRefNumbers())
            ASSERT_EQ(RefRegList().FindByNumber(number), nullptr) << number;
        registered = std::make_unique<TRefRegSnapshot>();
        RegisterCommonRefs();
        AttachCommonRefClasses();
        RegisterCommonBooks();
        RegisterCommonBookWindows();
    }
    void TearDown() override
    {
        list.reset();
        a->RefList->Clear();
        if (registered)
            registered->Restore();
        arm.reset();
        RefWindows::TearDown();
    }
    std::unique_ptr<TVirtualArm> arm;
    std::unique_ptr<TRefRegSnapshot> registered;
    TCustomRef* BookNo(int number) { return a->RefList->RefByNumber(number); }
    // The book's own list window, as the book names it.
    static std::unique_ptr<TGridSpr> ListOf(TCustomRef* book)
    {
        const TRefListMaker maker = RefListClass(book->GetListFormClass());
        return std::unique_ptr<TGridSpr>(maker ? static_cast<TGridSpr*>(maker(nullptr)) : new TGridSpr);
    }
    // Runs the list key (Insert, Ctrl+Enter, Delete …) on the current row;
    // the card that comes up is driven by act.
    void WithCard(TGridSpr* l, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& card,
                  const ModalSteps::Action& act)
    {
        ModalSteps user;
        user.Then(card, act);
        user.Start();
        QTest::keyClick(l->Grid(), key, modifiers);
        EXPECT_EQ(user.Done(), 1) << card.toStdString();
    }
    template <class T>
    static T* Child(QWidget* w, const char* name)
    {
        T* child = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
};
