// The maintenance items of the legal entities' list: usage check, clean-up
// of unreferenced firms and transfer of private persons to individuals.
#include "libmain/books/gui/firmwindows.h"

#include "libmain/books/firmusage.h"
#include "libmain/books/flatref.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/editstrings.h"
#include "libmain/refs/customref.h"
#include "libmain/util/progress.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QApplication>

namespace {

const QString kDashes(42, u'-');

bool Ask(const QString& text, const QString& caption)
{
    return Dialogs().MessageDlg(text, TMsgDlgType::Confirmation, TMsgDlgButtons(mbYes | mbNo), caption) == mrYes;
}

QString FirmCount(qsizetype n)
{
    return QString::number(n) + QStringLiteral(" юр.лиц(а)");
}

// The hourglass while the server works.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Call this after SetRef and before Execute, as CleanupUnused does: the codes only take effect
// when GetWhere builds the condition of the next query. An empty list of codes makes the list show
// no firms rather than all of them.
void TGridFirm::SetCleanupMode(const QList<int>& codes)
{
    cleanupMode_ = true;
    cleanupCodes_ = codes;
    UpdateMenus();
}

// The usage of the marked firms after the user agreed to the question
// begun with ask; false when the user declined, nothing can be counted
// (said) or the count failed (shown).
bool CountMarkedUsage(TGridFirm& list, const QString& ask, QList<TDependItem>& dependencies, QList<TFirmUsage>& usage)
{
    // With nothing marked the question is not even asked, and the caller just returns.
    const QList<int> codes = list.MarkedCodes();
    if (codes.isEmpty() || !Ask(ask + FirmCount(codes.size()) + u'?', QStringLiteral("Проверка")))
        return false;
    try {
        dependencies = ExistingDependencies(*list.GetRef());
        // Without dependencies nothing tells where a firm is used.
        if (dependencies.isEmpty()) {
            ShowMessage(QStringLiteral("Нет критериев для оценки задействованности"));
            return false;
        }
        // Set only after the message above, so the hourglass does not hang over a dialog. If the
        // count throws, the cursor is restored during unwinding, before ShowQueryError opens its
        // window.
        BusyCursor busy;
        usage = CountFirmUsage(*list.GetRef(), dependencies, codes);
        return true;
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}

// Counts the marked firms and reports those with a nonzero Total. With five marked and two of them
// used, the report lists two and its title ends in "2 юр.лиц(а)".
void TGridFirm::CheckUsage()
{
    QList<TDependItem> dependencies;
    QList<TFirmUsage> usage;
    if (!CountMarkedUsage(*this, QStringLiteral("Начать проверку используемости "), dependencies, usage))
        return;
    QList<TFirmUsage> used;
    for (const TFirmUsage& firm : usage)
        if (firm.Total != 0)
            used.append(firm);
    if (used.isEmpty()) {
        ShowMessage(QStringLiteral("Нет задействованных юр.лиц"));
        return;
    }
    QStringList report = FirmUsageReport(dependencies, used);
    EditStringsDialog(QStringLiteral("Задействованно ") + FirmCount(used.size()), report, false, this);
}

void TGridFirm::CleanupUnused()
{
    QList<TDependItem> dependencies;
    QList<TFirmUsage> usage;
    if (!CountMarkedUsage(*this, QStringLiteral("Начать проверку для очистки "), dependencies, usage))
        return;
    QList<int> unused;
    for (const TFirmUsage& firm : usage)
        if (firm.Total == 0)
            unused.append(firm.Code);
    if (unused.isEmpty()) {
        ShowMessage(QStringLiteral("Нет юр.лиц для очистки"));
        return;
    }
    ShowMessage(QStringLiteral("Найдено ") + FirmCount(unused.size()) + QStringLiteral(" подходящих для очистки"));
    // A second list over the same book, limited to the firms just found, lets the user look
    // through them and mark which to purge. The purge itself is that window's CleanupSelected.
    // This list is reread afterwards whatever was done there, as the result of Execute is not
    // looked at.
    TGridFirm cleanup;
    cleanup.SetRef(GetRef());
    cleanup.SetCleanupMode(unused);
    cleanup.Execute();
    RefreshAfterUtility();
}

void TGridFirm::CleanupSelected()
{
    const QList<int> codes = MarkedCodes();
    if (codes.isEmpty()
        || !Ask(QStringLiteral("Начать очистку ") + FirmCount(codes.size()) + u'?', QStringLiteral("Очистка")))
        return;
    // Receives the firms that turned out to be in use and were left in place. If the purge throws,
    // the assignment does not happen, so it stays empty and no warning follows the error message.
    QStringList kept;
    try {
        BusyCursor busy;
        kept = PurgeUnusedFirms(*GetRef(), codes);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // Done after a failure as well. The marks may point at firms that are gone, so they are
    // dropped before the list is reread.
    Grid()->ClearMarks();
    RefreshAfterUtility();
    if (!kept.isEmpty())
        ShowWarning(QStringLiteral("Используются и не очищены:\r\n") + kept.join(QStringLiteral("\r\n")));
}

void TGridFirm::TransferToIndividuals()
{
    const QList<int> codes = MarkedCodes();
    // Null when the book belongs to no list or the list has no book of individuals; the command
    // then ends without a question.
    TCustomRef* individuals = GetRef() && GetRef()->List() ? GetRef()->List()->RefByNumber(kFlatRefNumber) : nullptr;
    if (codes.isEmpty() || !individuals
        || !Ask(QStringLiteral("Начать пререброску ") + FirmCount(codes.size()) + QStringLiteral(" в физические лица?"),
                QStringLiteral("Переброска")))
        return;
    OpenProgressWindow(QStringLiteral("Переброска юр.лиц в физические лица"));
    int transferred = 0;
    QString error;
    try {
        ShowProgressMessage(QStringLiteral("Подготовка"));
        // One plan serves the whole run; it depends on the two books and not on a particular firm.
        const TFirmTransferPlan plan = PlanFirmTransfer(*GetRef(), *individuals);
        if (plan.Blockers.isEmpty() && plan.Targets.isEmpty()) {
            ShowProgressMessage(QStringLiteral("Нет критериев для оценки задействованности"));
        } else {
            ShowProgressMessage(kDashes);
            for (int code : codes) {
                // The code stands in for the name in the progress window when the firm cannot be
                // located in the book.
                QString name = QString::number(code);
                if (GetRef()->LocateCode(code))
                    name = GetRef()->GetValue(QStringLiteral("name")).toString().trimmed();
                ShowProgressMessage(name);
                ShowProgressMessage(QStringLiteral("Проверка"));
                // A zero result means the firm was not transferred. It is left out of the count
                // and the loop goes on to the next one.
                if (TransferFirmToIndividual(*GetRef(), *individuals, plan, code, ShowProgressMessage) != 0)
                    ++transferred;
                ShowProgressMessage(kDashes);
            }
        }
    } catch (const std::exception& e) {
        // The firm at hand was rolled back whole; the ones before it stay
        // transferred.
        error = QString::fromUtf8(e.what());
    }
    // The closing messages have a try of their own, because writing to a progress window the user
    // has closed throws. Without it the exception would skip the refresh below.
    try {
        if (!error.isEmpty())
            ShowProgressMessage(QStringLiteral("Ошибка: ") + error);
        ShowProgressMessage(transferred > 0
                                ? QString::number(transferred) + QStringLiteral(" записей успешно переброшено")
                                : QStringLiteral("Нет юр.лиц для переброски"));
        CloseProgressWindow();
    } catch (const std::exception&) {
        // The user closed the window: the process is over anyway.
    }
    // Depends on the count and not on the absence of an error: if the fourth firm failed after
    // three were moved, the list is still reread. When nothing was moved, the marks stay for
    // another attempt.
    if (transferred > 0) {
        Grid()->ClearMarks();
        RefreshAfterUtility();
    }
}
