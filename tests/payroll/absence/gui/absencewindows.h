/*
 * Provides the fixture for tests that open an absence register and play the dialogs it raises.
 * SetUp installs temporary user settings and two hooks, one for ordinary dialogs and one for lists
 * run modally, and both take their actions from the same table of steps. A test registers a step
 * under a dialog's object name before the action that opens it, then opens a register and works it
 * through clicks and buttons. The names of the dialogs that appeared are logged in order, whether
 * or not a step was waiting. TearDown puts the global hooks and settings back.
 */
#pragma once

#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/data/dataset.h"
#include "libmain/forms/childformavto.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/absence/gui/formabsence.h"
#include "payroll/absence/gui/gridabsence.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/absence/absencedata.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

// The absence registers over the data of absencedata.h, opened by a clerk of
// place 1 in March 2024, the modal dialogs played by the test: each dialog
// that opens runs the step registered for its object name (none: cancelled).
class AbsenceWindowsTest : public AbsenceDataTest {
protected:
    void SetUp() override
    {
        AbsenceDataTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        driver = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            opened.append(dialog.objectName());
            // take removes the step, so it serves one dialog only: a second dialog of the same
            // name is cancelled unless a new step was registered. For an unknown name it returns
            // an empty function, which tests as false.
            auto step = steps.take(dialog.objectName());
            if (step)
                step(dialog);
            else
                dialog.reject();
        });
        // A list run modally (the choice of a continuation) is played the same way.
        previousRunner = SetModalRunnerFor<TFormDataSet>([this](TFormDataSet& choice) {
            opened.append(choice.objectName());
            // Clears any result left from an earlier run. No event loop waits here, so a step that
            // neither accepts nor rejects the form makes the runner return 0, the same as a
            // cancel.
            choice.setResult(0);
            choice.show();
            choice.activateWindow();
            QApplication::processEvents();
            auto step = steps.take(choice.objectName());
            if (step)
                step(choice);
            else
                choice.reject();
            QApplication::processEvents();
            const int result = choice.result();
            choice.hide();
            return result;
        });
    }
    void TearDown() override
    {
        // The installed runner captures this fixture, so the previous one must be back before the
        // fixture goes away.
        SetModalRunner(std::move(previousRunner));
        list.reset();
        driver.reset();
        // The global settings pointer is cleared before the object it points to is destroyed.
        SetUserSettings(nullptr);
        settings.reset();
        AbsenceDataTest::TearDown();
    }
    // Builds a register and hands it to the fixture, which owns it: the returned pointer is good
    // until the next Open or TearDown. Mode and master value are set before Execute. An empKey of
    // 0 sets no master value.
    template <class T>
    T* Open(int mode = 0, int empKey = 0)
    {
        auto* grid = new T();
        list.reset(grid);
        list->IsChild = true;
        list->SetRegisterMode(mode);
        if (empKey)
            list->SetMasterValue(empKey);
        list->Execute();
        list->show();
        QApplication::processEvents();
        return grid;
    }
    QList<int> Shown() { return ListKeys(*list, QStringLiteral("KeyZdn")); }
    // The texts the grid shows in the row's cells of the fields.
    QString CellTexts(int row, const QStringList& fields)
    {
        QStringList texts;
        TLwDBGridModel* model = list->Grid()->GridModel();
        const int column = 0;
        Q_UNUSED(column);
        for (const QString& field : fields) {
            // A field is matched to its column by its index in the data set. If several columns
            // show the field, the last one wins; if none does, the text is "?", which tells a
            // missing column from an empty cell.
            const int index = list->GetDataSet()->FieldIndex(field);
            int found = -1;
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->Column(c)->field == index)
                    found = c;
            // Blanks as a reader sees them: thousands apart, a zero shown empty.
            texts << (found < 0 ? QStringLiteral("?")
                                : model->index(row, found).data().toString().replace(QChar(0x00A0), u' ').trimmed());
        }
        return texts.join(u'|');
    }
    // The key's position among the shown keys serves as the row number, so a key that is not
    // listed gives -1.
    void ClickRow(int key) { ClickListRow(*list, Shown().indexOf(key)); }
    void Press(const char* button) { PressListButton(*list, button); }
    bool Enabled(const char* button) { return ListButtonEnabled(*list, button); }
    // Each name holds one waiting step; registering again under the same name replaces it.
    void Step(const QString& dialog, std::function<void(QDialog&)> step) { steps.insert(dialog, std::move(step)); }
    template <class T>
    static T* Child(QWidget& parent, const char* name)
    {
        T* child = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Types into the card's editor as a clerk does, Tab leaving it.
    static void Type(QDialog& dialog, const char* name, const QString& text)
    {
        ModalDriver::Retype(Child<QLineEdit>(dialog, name), text);
        ModalDriver::Key(Qt::Key_Tab);
        QApplication::processEvents();
    }
    // The cast is unchecked, so the dialog must be a TChildFormAvto.
    static void PressOk(QDialog& dialog)
    {
        QTest::mouseClick(static_cast<TChildFormAvto&>(dialog).BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
    }
    // The columns go into the query as written, so SQL expressions work too. concat_ws skips
    // nulls: values 5, null and 7 come back as "5|7", with no empty place between them.
    QString Row(const QString& columns, int key)
    {
        return Scalar(QStringLiteral("SELECT concat_ws('|', %1) FROM ZpZdn WHERE KeyZdn=%2").arg(columns).arg(key));
    }
    QStringList Messages() { return dialogs_.MessageTexts(); }

    // Declared before the settings so that the folder outlives the settings object whose file lies
    // in it.
    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<TGridAbsence> list;
    QHash<QString, std::function<void(QDialog&)>> steps;
    QStringList opened;
    TModalRunner previousRunner;
};
