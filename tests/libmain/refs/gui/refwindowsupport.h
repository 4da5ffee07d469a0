#pragma once

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/settings/lwinifile.h"
#include "tests/libmain/forms/listwindow.h"
#include "tests/libmain/refs/refsupport.h"
#include "tests/support/modalwatchdog.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

// What the user does with the modal windows that come up one after
// another: each step waits for a modal window of its object name and is
// run on it once the event loop is free.
class ModalSteps {
public:
    using Action = std::function<void(QWidget*)>;

    ModalSteps& Then(const QString& objectName, Action action)
    {
        steps_.push_back({objectName, std::move(action)});
        return *this;
    }
    // What to do with a modal window no step names, each time one comes up
    // (nullptr: such a window is none of the steps' business).
    ModalSteps& Otherwise(Action action)
    {
        otherwise_ = std::move(action);
        return *this;
    }
    void Start()
    {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w == last_)
                return;
            if (steps_.empty() || w->objectName() != steps_.front().name) {
                if (!otherwise_)
                    return;
                last_ = w;
                QMetaObject::invokeMethod(
                    w, [w, action = otherwise_] { action(w); }, Qt::QueuedConnection);
                return;
            }
            last_ = w;
            Action action = std::move(steps_.front().action);
            steps_.pop_front();
            ++done_;
            QMetaObject::invokeMethod(
                w, [w, action] { action(w); }, Qt::QueuedConnection);
        });
        poll_.start();
    }
    int Done() const { return done_; }
    bool Finished() const { return steps_.empty(); }

private:
    struct Step {
        QString name;
        Action action;
    };
    std::deque<Step> steps_;
    Action otherwise_;
    QTimer poll_;
    QPointer<QWidget> last_;
    int done_ = 0;
    // The window of the next step is the steps' to answer.
    ModalWatchdog::Plan plan_{[this](QWidget* w) {
        return w != last_ && (otherwise_ || (!steps_.empty() && w->objectName() == steps_.front().name));
    }};
};

// Reference-book windows over the real server: books of session A, a
// settings file of their own, the books' choice going through the list
// window.
class RefWindows : public RefsTest {
protected:
    void SetUp() override
    {
        RefsTest::SetUp();
        InstallRefWindows();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
    }
    void TearDown() override
    {
        list.reset();
        books.clear();
        SetUserSettings(nullptr);
        // The choice of a row goes back to no window, as the process began:
        // a later test would otherwise meet a real modal list.
        SetRefSelectWindow(nullptr);
        RefsTest::TearDown();
    }

    template <class T>
    T* Book(const QString& name, const QString& caption)
    {
        auto* book = CreateRef<T>(a->RefList, name, caption);
        books.emplace_back(book);
        return book;
    }
    // The book's list as a window of its own, shown.
    TGridSpr* OpenList(TCustomRef* book, const std::function<void(TGridSpr&)>& setup = nullptr,
                       std::unique_ptr<TGridSpr> made = nullptr)
    {
        list = made ? std::move(made) : std::make_unique<TGridSpr>();
        list->IsChild = true;
        list->SetRef(book);
        if (setup)
            setup(*list);
        list->Execute();
        QApplication::processEvents();
        list->Grid()->setFocus();
        return list.get();
    }
    // The values of a role's column in the rows the list shows, in order.
    static QStringList Shown(TGridSpr* l, const QString& column = QStringLiteral("shifr"))
    {
        QStringList values;
        TLwDataSet* data = l->GetDataSet();
        EXPECT_EQ(l->Grid()->model()->rowCount(), data->RowCount());
        const int index = data->FieldIndex(column);
        for (int row = 0; row < data->RowCount(); ++row)
            values << data->RowValue(row, index).toString().trimmed();
        return values;
    }
    static int RowOf(TGridSpr* l, const QString& shifr, const QString& column = QStringLiteral("shifr"))
    {
        return int(Shown(l, column).indexOf(shifr));
    }
    // Clicks the row showing the shifr.
    static void ClickRow(TGridSpr* l, const QString& shifr, const QString& column = QStringLiteral("shifr"))
    {
        const int row = RowOf(l, shifr, column);
        ASSERT_GE(row, 0) << shifr.toStdString();
        int shown = 0;
        while (l->Grid()->isColumnHidden(shown))
            ++shown;
        const QRect cell = l->Grid()->visualRect(l->Grid()->model()->index(row, shown));
        QTest::mouseClick(l->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        ASSERT_EQ(l->GetDataSet()->CurrentRow(), row);
    }
    static QString CurrentShifr(TGridSpr* l, const QString& column = QStringLiteral("shifr"))
    {
        TLwDataSet* data = l->GetDataSet();
        return data->RowValue(data->CurrentRow(), data->FieldIndex(column)).toString().trimmed();
    }
    // Types into a card's editor, replacing its text.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
    }
    static void PressOk(QWidget* card) { QTest::keyClick(card, Qt::Key_F2); }
    // Picks an item of the choice dialog and presses "Выбрать".
    static ModalSteps::Action Choose(int index, QStringList* offered = nullptr)
    {
        return [index, offered](QWidget* w) {
            auto* items = w->findChild<QComboBox*>(QStringLiteral("Items"));
            if (offered)
                for (int i = 0; i < items->count(); ++i)
                    offered->append(items->itemText(i));
            items->setCurrentIndex(index);
            QTest::mouseClick(static_cast<TChildFormAvto*>(w)->BtnOk(), Qt::LeftButton);
        };
    }
    QVariant Scalar(const QString& sql) { return admin.Exec(sql).ValueAt(0, 0); }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::vector<std::unique_ptr<TCustomRef>> books;
    std::unique_ptr<TGridSpr> list;
};
