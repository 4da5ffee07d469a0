#include "tests/support/modalwatchdog.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// A window as the programs make them: a text and a button. One that refuses
// stays open when first told to close, as the calculation window does while
// its run stops.
class Window : public QDialog {
public:
    Window(const char* name, bool refuses) : refuses_(refuses)
    {
        setObjectName(QString::fromLatin1(name));
        setWindowTitle(QStringLiteral("Расчет"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Расчет прерван"), this));
        layout->addWidget(new QPushButton(QStringLiteral("Закрыть"), this));
    }
    void reject() override
    {
        if (refuses_) {
            refuses_ = false;
            return;
        }
        QDialog::reject();
    }

private:
    bool refuses_;
};

// What the statements of the failure checks use: they may not reach the
// test's locals.
bool g_refuses = false;
int g_result = -1;

void MeetUnplannedWindow()
{
    ModalWatchdog watchdog(200);
    Window window("FormUnplanned", g_refuses);
    g_result = window.exec();
}

} // namespace

TEST(ModalWatchdog, a_window_no_test_planned_for_fails_the_test_naming_it_and_its_texts_and_is_closed)
{
    for (const bool refuses : {false, true}) {
        SCOPED_TRACE(refuses ? "the window refuses to close at first" : "the window closes when told");
        g_refuses = refuses;
        g_result = -1;
        EXPECT_NONFATAL_FAILURE(MeetUnplannedWindow(), "a modal window no test planned for: FormUnplanned (QDialog)"
                                                       " \"Расчет\": Расчет прерван | Закрыть");
        EXPECT_EQ(g_result, QDialog::Rejected);
    }
}

TEST(ModalWatchdog, a_window_a_plan_claims_is_left_to_the_plan_however_long_it_stays)
{
    ModalWatchdog watchdog(100);
    Window window("FormPlanned", false);
    ModalWatchdog::Plan plan([&window](QWidget* w) { return w == &window; });
    // The plan answers the window long after the grace has passed.
    QTimer::singleShot(1000, &window, [&window] { window.accept(); });
    EXPECT_EQ(window.exec(), QDialog::Accepted);
}

TEST(ModalWatchdog, a_window_busy_with_its_own_work_is_not_waiting_for_the_user)
{
    ModalWatchdog watchdog(100);
    Window window("FormBusy", false);
    // Its work starts as it shows, lets events through now and then, as a
    // calculation does, for many times the grace; then the window closes.
    QTimer::singleShot(0, &window, [&window] {
        QElapsedTimer work;
        work.start();
        while (work.elapsed() < 1000) {
            QThread::msleep(5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        window.accept();
    });
    EXPECT_EQ(window.exec(), QDialog::Accepted);
}
