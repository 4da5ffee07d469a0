/*
 * Builds the card of one task on top of the base card and adapts it to the task's code. The
 * constructor registers the editors with the base, which loads, enables and reads them by field
 * name; the overrides here call the base first and then narrow what it did. BindControls picks the
 * calendar for counting days and remembers the start date shown, and the date handlers use both.
 * Text typed or counted reaches the record only in ReadControls, which checks the dates before the
 * base writes anything.
 */
#include "payroll/work/gui/formzdn.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/codesets.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/refs/zpallclndr.h"
#include "payroll/work/gui/docseventer.h"
#include "payroll/work/orderdocs.h"
#include "payroll/work/zdnrules.h"
#include "payroll/work/zdnstore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

bool InCodeList(const QString& list, int code)
{
    // Whole items are compared, so code 12 is not found in "112,120". Items are not trimmed: one
    // with a blank beside its comma does not match.
    return list.split(u',', Qt::SkipEmptyParts).contains(QString::number(code));
}

} // namespace

TFormZdn::TFormZdn(QWidget* parent) : TFormZdnBase(parent)
{
    setObjectName(QStringLiteral("FormZdn"));
    setWindowTitle(QStringLiteral("Задание"));
    SetBaseCaption(QStringLiteral("Задание"));
    QFormLayout* form = ParamsForm();
    static const char* const names[3][2] = {{"ePPrc", "pPrc"}, {"ePDays", "pDays"}, {"ePSum", "pSum"}};
    for (int i = 0; i < 3; ++i) {
        eParams_[i] = AddEdit(form, QStringLiteral("Пар.%1").arg(i + 1), names[i][0], names[i][1]);
        // The form made this label from the row's caption; it is kept because UpdateParamEdits
        // retitles it for each code.
        lParams_[i] = qobject_cast<QLabel*>(form->labelForField(eParams_[i]));
        lParams_[i]->setObjectName(QStringLiteral("lPar%1").arg(i + 1));
    }
    AddManualSum(QStringLiteral("Вручную"), QStringLiteral("Сумма вручную"));
    eRepMY_ = AddMonthEdit(form, QStringLiteral("За период"), "eRepMY");
    eBegDate_ = AddDateEdit(form, QStringLiteral("Действует с"), "eBegDate", "BegDate");
    eEndDate_ = AddDateEdit(form, QStringLiteral("по"), "eEndDate", "EndDate");
    AddVirtualBox();

    AddEdits(CharsForm(), {{u"Подразделение", "ePodr", "Podr"},
                           {u"Категория", "eKat", "Kat"},
                           {u"Группа", "eGrpCode", "GrpCode"},
                           {u"Система оплат", "eVidOpl", "VidOpl"},
                           {u"Расч. место", "ePlace", "Place"}});
    // "Приказ": a task input document, typed by its number or chosen from
    // their list.
    AddDocField(QStringLiteral("Приказ"), new TDocsOrdInputEventer());
    AddBookEdit(CharsForm(), QStringLiteral("Бюджет"), "eBud", "Bud", kBudgetRefNumber);
    AddEdits(CharsForm(), {{u"Источник", "ePac_id", "Pac_ID"}});

    // editingFinished comes from the user leaving the editor or pressing Enter, not from setText,
    // so loading a task does not recount its stored days.
    connect(eBegDate_, &QLineEdit::editingFinished, this, &TFormZdn::BegDateChanged);
    connect(eEndDate_, &QLineEdit::editingFinished, this, &TFormZdn::RecalcDays);
}

TFormZdn::~TFormZdn() = default;

void TFormZdn::BindControls()
{
    TFormZdnBase::BindControls();
    if (!GetRec())
        return;
    TTableRec& rec = Rec();
    // Read back from the editor the base has just filled; BegDateChanged compares with it, so
    // passing through the field unchanged keeps the month and days.
    shownBegDate_ = EditDate(eBegDate_);
    // The form can be bound to another task, so the calendar of the previous one must not stay
    // behind.
    vacationCalendar_ = nullptr;
    countHolidays_ = false;
    if (InEditMode() && InCodeList(GetOtpCodes(), rec.FieldByName(QStringLiteral("NuCode"))->GetAsInteger())) {
        if (!calendars_)
            calendars_ = std::make_unique<TZpAllClndr>();
        int clnd = 0;
        vacationCalendar_ = GetOtpCalendar(nullptr, rec.FieldByName(QStringLiteral("NuCode"))->GetAsInteger(), clnd,
                                           countHolidays_, *calendars_);
    }
    UpdateParamEdits();
}

// A title of "-" means the code does not use that parameter. Its editor is disabled, and since the
// base reads only enabled editors, the stored value stays as it was. Must run after the base's
// ApplyModeToControls, which enables all three in edit mode.
void TFormZdn::UpdateParamEdits()
{
    QString titles[3];
    TaskParamTitles(NuType(), ZdFmt(), true, titles);
    for (int i = 0; i < 3; ++i) {
        lParams_[i]->setText(titles[i]);
        eParams_[i]->setEnabled(InEditMode() && titles[i] != QStringLiteral("-"));
    }
}

bool TFormZdn::CalcRequired() const
{
    return (NuFlags() & NuFlag::CalcOptional) == 0;
}

bool TFormZdn::DatesRequired() const
{
    const int code = GetRec() ? Rec().FieldByName(QStringLiteral("NuCode"))->GetAsInteger() : 0;
    return (NuFlags() & NuFlag::DatesRequired) != 0 || InCodeList(GetOtpCodes(), code)
           || InCodeList(GetBolCodes(), code);
}

void TFormZdn::ApplyModeToControls()
{
    TFormZdnBase::ApplyModeToControls();
    if (!GetRec())
        return;
    UpdateParamEdits();
    // A task moves only between task input documents: one made by another
    // order stays with it.
    const int order = Rec().FieldByName(QStringLiteral("OrdCode"))->GetAsInteger();
    bool movable = true;
    if (order != 0) {
        TLwQuery query(Rec().DatabaseName());
        query.SetSql({QStringLiteral("SELECT Kind FROM ZpDocs WHERE ID=") + SqlInt(order)});
        // A failed query or a document that is not found also counts as not movable, so in doubt
        // the task stays with its order.
        movable = TryRunQuery(&query, true) && !query.IsEmpty()
                  && query.FieldByName(QStringLiteral("Kind")).AsInteger() == kDocTaskInput;
        query.Close();
    }
    EOrdCode()->setEnabled(InEditMode() && movable);
}

void TFormZdn::FormShow()
{
    TFormZdnBase::FormShow();
    UpdateParamEdits();
    if (EClc()->isEnabled() && CalcRequired()) {
        EClc()->setFocus();
        return;
    }
    for (QLineEdit* edit : eParams_)
        if (edit->isEnabled()) {
            edit->setFocus();
            return;
        }
}

void TFormZdn::BegDateChanged()
{
    const TDateTime begin = EditDate(eBegDate_);
    if (begin == shownBegDate_)
        return;
    // Remembered even when empty: after clearing, typing the earlier date again counts as a
    // change.
    shownBegDate_ = begin;
    // A cleared start date leaves the month and the days as they were.
    if (begin.IsZero())
        return;
    eRepMY_->setDate(MonthOf(begin).ToQDate());
    RecalcDays();
}

void TFormZdn::RecalcDays()
{
    const bool workDays = (Rec().FieldByName(QStringLiteral("ZdPrz"))->GetAsInteger() & ZdnFlag::WorkDays) != 0;
    const int days =
        CountTaskDays(vacationCalendar_, workDays, countHolidays_, EditDate(eBegDate_), EditDate(eEndDate_));
    // Editor 1 is bound to pDays. A count of 14 shows "14", and 0 shows an empty editor.
    eParams_[1]->setText(days == 0 ? QString() : QString::number(days));
}

bool TFormZdn::ReadControls()
{
    if (DatesRequired()) {
        if (EditDate(eBegDate_).IsZero())
            return Refuse(eBegDate_, QStringLiteral("Обязательная дата!"));
        if (EditDate(eEndDate_).IsZero())
            return Refuse(eEndDate_, QStringLiteral("Обязательная дата!"));
    }
    if (!TFormZdnBase::ReadControls())
        return false;
    // A sum given by hand means nothing without the mark.
    TFldRec* sum = Rec().FieldByName(QStringLiteral("cSum"));
    // With the mark off the sum's editor is disabled, so the base skipped it and the field still
    // holds the old value: a stored 1500 becomes 0 here. A null sum stays null.
    if (!ECalced()->isChecked() && !sum->IsNull())
        sum->SetAsFloat(0);
    return true;
}
