/*
 * Shows and saves the two default counts of months, which are kept as named values in ZpIniFile.
 * FormShow reads them from the settings section and remembers what it showed; CanSave compares the
 * typed numbers with these, writes the changed ones in one transaction and only then updates the
 * settings held in memory. EditZpDefaults must set the mode before the window runs, since both
 * FormShow and CanSave go by it.
 */
#include "payroll/work/gui/formzpdef.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zprights.h"
#include "payroll/core/zpsections.h"
#include "payroll/core/zpworklocks.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The section of ZpIniFile that holds both values; the lock taken in CanSave is chosen by the same
// name.
const QString kList = QStringLiteral("CalcOtherCfg");

// Reads typed and stored texts alike, so they are compared as numbers: " 12" and "12" are the same
// count. Empty text or anything but a whole number counts as 0.
int MonthsOf(const QString& text)
{
    bool ok = false;
    const int months = text.trimmed().toInt(&ok);
    return ok ? months : 0;
}

} // namespace

TFormZpDef::TFormZpDef(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormZpDef"));
    setWindowTitle(GetBaseCaption());
    // The edits are tied to no record: FormShow fills them and CanSave writes them.
    DbBound = false;
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("PageMonths"));
    auto* form = new QFormLayout(page);
    eBolMonthCnt_ = new QLineEdit(page);
    eBolMonthCnt_->setObjectName(QStringLiteral("EBolMonthCnt"));
    eOtpMonthCnt_ = new QLineEdit(page);
    eOtpMonthCnt_->setObjectName(QStringLiteral("EOtpMonthCnt"));
    form->addRow(QStringLiteral("Количество месяцев для расчета больничных"), eBolMonthCnt_);
    form->addRow(QStringLiteral("Количество месяцев для расчета отпускных"), eOtpMonthCnt_);
    pages_->addTab(page, QStringLiteral("Месяцы"));
    auto* body = qobject_cast<QVBoxLayout*>(Body()->layout());
    // Position 0 puts the pages above whatever the body's layout already holds.
    if (body)
        body->insertWidget(0, pages_);
    else
        (new QVBoxLayout(Body()))->addWidget(pages_);
}

void TFormZpDef::FormShow()
{
    // Found out at each showing, and kept for CanSave, which writes nothing when the column is
    // absent.
    hasMonthCnt_ = ColumnExists(QString(), QStringLiteral("ZpZdn"), QStringLiteral("MonthCnt"));
    pages_->setVisible(hasMonthCnt_);
    if (hasMonthCnt_) {
        TZpRepSection* section = GetZpRepSection();
        // The shown numbers are the baseline for CanSave: they tell both what the user changed and
        // what somebody else did.
        shownBol_ = section->GetBolMonthCnt();
        shownOtp_ = section->GetOtpMonthCnt();
        eBolMonthCnt_->setText(QString::number(shownBol_));
        eOtpMonthCnt_->setText(QString::number(shownOtp_));
    }
    const bool editing = InModeSet(Mode(), TModeSet::Edit);
    eBolMonthCnt_->setReadOnly(!editing);
    eOtpMonthCnt_->setReadOnly(!editing);
    UpdateButtons();
    TChildFormAvto::FormShow();
}

bool TFormZpDef::CanSave()
{
    // True without writing: there is nothing to save, and OK may still close the window.
    if (!hasMonthCnt_ || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    struct Entry {
        const char* name;
        QLineEdit* edit;
        int shown;
        const char16_t* caption;
    };
    const Entry entries[] = {{"BolMonthCnt", eBolMonthCnt_, shownBol_, u"Количество месяцев для расчета больничных"},
                             {"OtpMonthCnt", eOtpMonthCnt_, shownOtp_, u"Количество месяцев для расчета отпускных"}};
    PgConnection& connection = CurDatabase()->Connection();
    TSqlTStrings& list = GetZpRepSection()->GetCalcOtherSettings();
    // Collected apart from the settings in memory, which must not change until the commit has
    // succeeded.
    QList<QPair<QString, int>> written;
    const Entry* conflict = nullptr;
    int now = 0;
    try {
        // Only the values typed anew are written, each by its name, so that
        // another user's change of the other value stays; one changed under
        // the user's eyes refuses the save.
        PgTransaction transaction(connection);
        // Taken before the stored values are read, so that another save under the same lock cannot
        // slip in between the comparison and the update.
        TakeWorkLock(connection, IniSectionLockKind(kList));
        for (const Entry& e : entries) {
            // With 12 and 24 shown and 6 and 24 typed, only BolMonthCnt goes on from here.
            const int typed = MonthsOf(e.edit->text());
            if (typed == e.shown)
                continue;
            const QString name = QString::fromLatin1(e.name);
            const QString where =
                QStringLiteral(" WHERE Section=") + SqlStr(kList) + QStringLiteral(" AND Name=") + SqlStr(name);
            const PgResult stored = connection.Exec(QStringLiteral("SELECT Value FROM ZpIniFile") + where
                                                    + QStringLiteral(" ORDER BY Id LIMIT 1"));
            // Shown 12, typed 6, stored 3: a conflict, and 3 is kept to be shown. A value with no
            // row yet is no conflict; it is inserted below.
            if (stored.RowCount() > 0 && MonthsOf(stored.TextAt(0, 0)) != e.shown) {
                conflict = &e;
                now = MonthsOf(stored.TextAt(0, 0));
                break;
            }
            const PgResult updated =
                connection.Exec(QStringLiteral("UPDATE ZpIniFile SET Value=") + SqlStr(QString::number(typed)) + where);
            // No row updated means the name is not in the section yet.
            if (updated.RowsAffected() == 0)
                connection.Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES (") + SqlStr(kList)
                                + QStringLiteral(", ") + SqlStr(name) + QStringLiteral(", ")
                                + SqlStr(QString::number(typed)) + u')');
            written.append({name, typed});
        }
        // A conflict in the second value leaves the first one, perhaps already updated in this
        // loop, uncommitted too.
        if (!conflict)
            transaction.Commit();
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    if (conflict) {
        // The stored number becomes the new baseline in memory and on the form, so the next OK is
        // compared with it. The other edit keeps its typed text and its old baseline, and is
        // therefore still written by the next save.
        list.SetValue(QString::fromLatin1(conflict->name), QString::number(now));
        (conflict->edit == eBolMonthCnt_ ? shownBol_ : shownOtp_) = now;
        conflict->edit->setText(QString::number(now));
        conflict->edit->setFocus();
        ShowMessage(QStringLiteral("\"") + QString::fromUtf16(conflict->caption)
                    + QStringLiteral("\" изменено другим пользователем: ") + QString::number(now)
                    + QStringLiteral(". Изменения не сохранены."));
        return false;
    }
    // Reached only after the commit; the settings in memory now match the table.
    for (const auto& [name, months] : written)
        list.SetValue(name, QString::number(months));
    return true;
}

bool EditZpDefaults()
{
    TFormZpDef form;
    form.SetMode(ZpRights().GetCalcSettings() ? kOpChange : kOpView);
    return RunModal(form) == QDialog::Accepted;
}
