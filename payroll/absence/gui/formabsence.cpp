/*
 * Builds and runs the card on which one sick leave or vacation task is entered, counted, saved and
 * calculated; sickLeave_ decides which controls exist, and those of the other kind stay null.
 * BindControls carries the record into the controls and ReadControls carries them back. In
 * between, a change of the dates, the days or the day type goes through Recount, which loads the
 * code's calendar, gathers the controls into a TAbsenceCount and shows the result. Calculate must
 * write the record before it runs the calculation, and it sets calculated_, which changes what
 * CancelRec does later.
 */
#include "payroll/absence/gui/formabsence.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/absence/gui/gridabsence.h"
#include "payroll/absence/gui/gridclcval.h"
#include "payroll/absence/gui/repclcval.h"
#include "payroll/calc/codesets.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/zpallclndr.h"
#include "payroll/work/gui/docseventer.h"
#include "payroll/work/zdnrules.h"
#include "payroll/work/zdnstore.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Index of the tab the constructor appends after tabs 0 and 1; PageCount and the tab order have to
// agree with it.
constexpr int kValuesPage = 2;

// Compares whole items as text, so code 12 is found in "7,12" but not in "112,120". An item
// written with a space or a leading zero would not match.
bool InList(const QString& list, int code)
{
    return list.split(u',', Qt::SkipEmptyParts).contains(QString::number(code));
}

int IntOf(TTableRec& rec, const char* field)
{
    return rec.FieldByName(QLatin1String(field))->GetAsInteger();
}

} // namespace

TFormAbsence::TFormAbsence(bool sickLeave, QWidget* parent) : TFormZdnBase(parent), sickLeave_(sickLeave)
{
    setObjectName(sickLeave ? QStringLiteral("FormBol") : QStringLiteral("FormOtp"));
    const QString caption = sickLeave ? QStringLiteral("Больничный лист") : QStringLiteral("Отпускные");
    setWindowTitle(caption);
    SetBaseCaption(caption);
    resize(620, 560);
    // The card writes only what changed (the register opens it so).
    SaveOnlyChanged = true;
    // Settings that cannot be read do not stop the card from opening: the list becomes "-1", as it
    // does when no code is set up, and ReadControls then refuses any positive code on a new
    // document.
    try {
        codes_ = sickLeave ? GetBolCodes() : GetOtpCodes();
    } catch (const std::exception&) {
        codes_.clear();
    }
    if (codes_.isEmpty())
        codes_ = QStringLiteral("-1");

    QFormLayout* form = ParamsForm();
    eBegDate_ = AddDateEdit(form, QStringLiteral("Дата начала"), "eBegDate", "BegDate");
    eEndDate_ = AddDateEdit(form, QStringLiteral("Дата конца"), "eEndDate", "EndDate");
    ePDays_ = AddEdit(form, QStringLiteral("Дней/часов"), "ePDays", "pDays");
    // The percent and the method exist for sick leave, the day type for vacation, so code shared
    // by both kinds tests these pointers before use.
    if (sickLeave) {
        ePPrc_ = AddEdit(form, QStringLiteral("Процент оплаты"), "ePPrc", "pPrc");
        eCMet_ = new QComboBox(form->parentWidget());
        eCMet_->setObjectName(QStringLiteral("eCMet"));
        form->addRow(QStringLiteral("Метод расчета"), eCMet_);
    } else {
        eTypeDays_ = new QComboBox(form->parentWidget());
        eTypeDays_->setObjectName(QStringLiteral("eTypeDays"));
        // The order matters: BindControls, CountState and ReadControls take index 1 as work days.
        eTypeDays_->addItems({QStringLiteral("Календарные"), QStringLiteral("Рабочие")});
        form->addRow(QStringLiteral("Тип дней"), eTypeDays_);
    }
    eRepMY_ = AddMonthEdit(form, QStringLiteral("За период"), "eRepMY");
    eFixSum_ = AddCheck(QStringLiteral("Снятие"), "eFixSum");
    AddManualSum(QStringLiteral("Вручную"), QStringLiteral("Сумма вручную"));
    eGrpZdn_ = AddCheck(QStringLiteral("Продолжение"), "eGrpZdn");
    // Where the ZpZdn table has no MonthCnt column the field is not created, and eMonthCnt_ stays
    // null.
    hasMonthCnt_ = ColumnExists(QString(), QStringLiteral("ZpZdn"), QStringLiteral("MonthCnt"));
    if (hasMonthCnt_)
        eMonthCnt_ = AddEdit(form,
                             sickLeave ? QStringLiteral("Количество месяцев для расчета больничных")
                                       : QStringLiteral("Количество месяцев для расчета отпускных"),
                             "eMonthCnt", "MonthCnt");
    if (!sickLeave)
        AddVirtualBox();

    AddEdits(CharsForm(), {{u"Подразделение", "ePodr", "Podr"},
                           {u"Категория", "eKat", "Kat"},
                           {u"Группа", "eGrpCode", "GrpCode"},
                           {u"Расч. место", "ePlace", "Place"}});
    AddDocField(QStringLiteral("Приказ"), new TDocsOrdInputEventer());
    AddEdits(CharsForm(),
             {{u"Бюджет", "eBud", "Bud"}, {u"Источник", "ePac_id", "Pac_ID"}, {u"Система оплат", "eVidOpl", "VidOpl"}});

    Pages()->setTabText(0, QStringLiteral("Параметры задания"));
    Pages()->setTabText(1, QStringLiteral("Характеристики задания"));
    auto* values = new QWidget(Pages());
    values->setObjectName(QStringLiteral("tsClcVals"));
    Pages()->addTab(values, QStringLiteral("Параметры расчета"));
    SetPageControl(Pages());

    btnCalc_ = new QPushButton(QStringLiteral("Рассчитать"), PanelBtn());
    btnCalc_->setObjectName(QStringLiteral("BtnCalc"));
    btnPrn_ = new QPushButton(QStringLiteral("Печать"), PanelBtn());
    btnPrn_->setObjectName(QStringLiteral("BtnPrn"));
    // The panel's layout must be a horizontal one for the cast to succeed. The buttons go in at 1
    // and 2; where the workbook button is then inserted at 0, they move to 2 and 3.
    auto* buttons = qobject_cast<QHBoxLayout*>(PanelBtn()->layout());
    buttons->insertWidget(1, btnCalc_);
    buttons->insertWidget(2, btnPrn_);
    // The workbook print of the values, from the users' template, where
    // the database keeps spreadsheet reports.
    if (HasXLReportTables()) {
        btnXlPrint_ = new QToolButton(PanelBtn());
        btnXlPrint_->setObjectName(QStringLiteral("BtnXlPrint"));
        btnXlPrint_->setText(QStringLiteral("Печать"));
        btnXlPrint_->setPopupMode(QToolButton::InstantPopup);
        auto* xlMenu = new QMenu(btnXlPrint_);
        const struct {
            int kind;
            const char* name;
        } kinds[] = {{1, "nXlPrint"}, {2, "nXlPreview"}, {6, "nXlSettings"}, {7, "nXlTemplate"}};
        for (const auto& k : kinds) {
            // The template item is left out for users who may not edit report templates; the other
            // three kinds are offered to everyone.
            if (k.kind == 7 && !MayEditReportTemplates())
                continue;
            QAction* item = xlMenu->addAction(ReportKindCaption(k.kind));
            item->setObjectName(QString::fromLatin1(k.name));
            // The kind is copied into the lambda because k belongs to the loop and is gone by the
            // time the item is clicked.
            connect(item, &QAction::triggered, this, [this, kind = k.kind] { RunValuesReport(kind); });
        }
        btnXlPrint_->setMenu(xlMenu);
        buttons->insertWidget(0, btnXlPrint_);
    }
    connect(btnCalc_, &QPushButton::clicked, this, [this] { Calculate(); });
    connect(btnPrn_, &QPushButton::clicked, this, [this] { PrintValues(); });

    // The signal also comes when the field is left without a change. Comparing with shownBegDate_
    // keeps that from resetting a month the user chose by hand and from counting again; an empty
    // date changes nothing.
    connect(eBegDate_, &QLineEdit::editingFinished, this, [this] {
        const TDateTime begin = EditDate(eBegDate_);
        if (begin == shownBegDate_ || begin.IsZero())
            return;
        shownBegDate_ = begin;
        eRepMY_->setDate(MonthOf(begin).ToQDate());
        Recount(TAbsenceField::BegDate);
    });
    connect(ePDays_, &QLineEdit::editingFinished, this, [this] { Recount(TAbsenceField::Days); });
    connect(eEndDate_, &QLineEdit::editingFinished, this, [this] { Recount(TAbsenceField::EndDate); });
    // The activated signal comes from the user's choice and not from setCurrentIndex, so filling
    // the card in BindControls starts no recount.
    if (eTypeDays_)
        connect(eTypeDays_, &QComboBox::activated, this, [this] { Recount(TAbsenceField::DayType); });
    connect(ENuCode(), &QLineEdit::editingFinished, this, [this] { CodeChanged(); });
    // The clicked signal is not sent by setChecked, so neither BindControls nor the unticking
    // inside ContinuationClicked calls the handler again.
    connect(eGrpZdn_, &QCheckBox::clicked, this, [this] { ContinuationClicked(); });
    connect(EEmpCode(), &QLineEdit::editingFinished, this, [this] { UpdateButtons(); });
}

TFormAbsence::~TFormAbsence() = default;

// Null when the page holds no grid of this type; callers have to test it.
TGridClcVal* TFormAbsence::ValuesPage()
{
    return qobject_cast<TGridClcVal*>(GetPageForm(kValuesPage));
}

int TFormAbsence::PageCount() const
{
    return 3;
}

// The first two tabs hold the card's own fields and need no page form. The third gets a new values
// grid, owned by the widget passed in.
TPageFormClass TFormAbsence::PageFormClass(int index) const
{
    if (index != kValuesPage)
        return nullptr;
    return [](QWidget* owner) -> QWidget* { return new TGridClcVal(owner); };
}

QString TFormAbsence::PageKeyField(int index) const
{
    Q_UNUSED(index);
    return QStringLiteral("KeyZdn");
}

// The function that creates the grid does not know which kind of card it serves, so the heading is
// given here.
void TFormAbsence::SetupPageCard(QWidget* form, int index)
{
    if (auto* values = qobject_cast<TGridClcVal*>(form); values && index == kValuesPage)
        values->Heading = sickLeave_ ? QStringLiteral("Начисления б/л") : QStringLiteral("Начисления отпускных");
}

// The first item is blank and carries no value, which ReadControls takes as "leave PrcPost alone".
// If the query fails the list holds just that item. A null Del counts as not deleted.
void TFormAbsence::FillMethods()
{
    if (!eCMet_)
        return;
    eCMet_->clear();
    eCMet_->addItem(QString(), QVariant());
    TLwQuery query(Rec().DatabaseName());
    query.SetSql({QStringLiteral("SELECT Code, UsrCode, Shifr, Name FROM RefWithC WHERE Type='cMet'"
                                 " AND COALESCE(Del,0)=0 ORDER BY UsrCode")});
    if (!TryRunQuery(&query, true))
        return;
    for (query.First(); !query.Eof(); query.Next())
        eCMet_->addItem(query.FieldByName(QStringLiteral("Shifr")).AsString() + QStringLiteral("  ")
                            + query.FieldByName(QStringLiteral("Name")).AsString(),
                        query.FieldByName(QStringLiteral("UsrCode")).AsInteger());
    query.Close();
}

void TFormAbsence::BindControls()
{
    TFormZdnBase::BindControls();
    if (!GetRec())
        return;
    TTableRec& rec = Rec();
    shownBegDate_ = EditDate(eBegDate_);
    // The field is a float used as a mark: any value further from zero than the tolerance ticks
    // the box, and ReadControls writes it back as 1 or 0.
    eFixSum_->setChecked(std::abs(rec.FieldByName(QStringLiteral("FixSum"))->GetAsFloat()) > 1e-10);
    const int flags = IntOf(rec, "ZdPrz");
    if (eTypeDays_)
        eTypeDays_->setCurrentIndex((flags & ZdnFlag::WorkDays) != 0 ? 1 : 0);
    if (eCMet_) {
        FillMethods();
        // The method code is kept in a float field, so it is rounded to the nearest integer before
        // the search: 2.9999 finds method 3. A code missing from the list shows the blank item.
        const int method = int(std::lround(rec.FieldByName(QStringLiteral("PrcPost"))->GetAsFloat()));
        const int index = eCMet_->findData(method);
        eCMet_->setCurrentIndex(index < 0 ? 0 : index);
    }
    // The record may carry another code than the one the calendar was loaded for, so the next
    // count looks it up again.
    calendarLoaded_ = false;
    // Remembers that the record already has its first document, so a tick that matches an existing
    // link does not ask for the choice again.
    continuationLinked_ = IntOf(rec, "GrpZdn") != 0;
    eGrpZdn_->setChecked(continuationLinked_);
    ShowContinuationCaption();
}

void TFormAbsence::ApplyModeToControls()
{
    // The base goes first, so the settings below have the last word on the order and employee
    // fields.
    TFormZdnBase::ApplyModeToControls();
    if (!GetRec())
        return;
    EnableIfEdit(eFixSum_);
    EnableIfEdit(eGrpZdn_);
    EnableIfEdit(eRepMY_);
    if (eCMet_)
        EnableIfEdit(eCMet_);
    if (eTypeDays_)
        EnableIfEdit(eTypeDays_);
    // The orders are entered by their own documents.
    if (EOrdCode())
        EOrdCode()->setEnabled(false);
    // The employee of a new document is chosen unless the register gives it.
    EnableIfEdit(EEmpCode(), (Mode() == kOpAdd || Mode() == kOpCopy) && !EmployeeGiven && !NewEmployee);
}

void TFormAbsence::UpdateButtons()
{
    TFormZdnBase::UpdateButtons();
    // The button pointer is null until the constructor has made it, so an earlier call stops here.
    if (!GetRec() || !btnCalc_)
        return;
    // A document of another month is not saved from the card.
    const bool current =
        MonthOf(Rec().FieldByName(QStringLiteral("CalcMY"))->GetAsDateTime()) == MonthOf(ZpCurrent().CurCalcMY);
    const bool editing = InEditMode();
    BtnOk()->setVisible(current && editing);
    // While the employee can still be chosen, the typed personnel number counts, since the record
    // may not hold it yet; otherwise the record's employee is used.
    const int emp = EEmpCode()->isEnabled() ? FindEmpByTabNum(EEmpCode()->text(), 0) : IntOf(Rec(), "EmpCode");
    // Calculating also saves, so it needs the same conditions as the save button plus a known
    // employee. isVisibleTo asks about visibility within the card and so works before the window
    // itself is on screen, when isVisible would still be false.
    btnCalc_->setEnabled(emp > 0 && BtnOk()->isVisibleTo(this));
    btnPrn_->setEnabled(true);
}

void TFormAbsence::FormShow()
{
    TFormZdnBase::FormShow();
    Pages()->setCurrentIndex(0);
    ShowContinuationCaption();
    UpdateButtons();
    // Focus goes to the first field the user can fill: the employee, then the code, then the start
    // date. A given employee is skipped.
    QWidget* first = EmployeeGiven ? static_cast<QWidget*>(ENuCode()) : EEmpCode();
    if (!first->isEnabled())
        first = ENuCode();
    if (first->isEnabled())
        first->setFocus();
    else if (eBegDate_->isEnabled())
        eBegDate_->setFocus();
}

// Looks up the start date of the document whose key is in GrpZdn. With no link, no such document,
// a failed query or an empty date the plain caption stays.
void TFormAbsence::ShowContinuationCaption()
{
    QString caption = QStringLiteral("Продолжение");
    const int first = GetRec() ? IntOf(Rec(), "GrpZdn") : 0;
    if (first >= 1) {
        TLwQuery query(Rec().DatabaseName());
        query.SetSql({QStringLiteral("SELECT BegDate FROM ZpZdn WHERE KeyZdn=") + SqlInt(first)});
        if (TryRunQuery(&query, true) && !query.IsEmpty()) {
            const TDateTime date = query.FieldByName(QStringLiteral("BegDate")).AsDateTime();
            if (!date.IsZero())
                caption = (sickLeave_ ? QStringLiteral("Продолжение больничного листа от ")
                                      : QStringLiteral("Продолжение отпускного от "))
                          + date.ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
        }
        query.Close();
    }
    eGrpZdn_->setText(caption);
}

// Keeps the tick, continuationLinked_ and the record's GrpZdn in step. The record is changed at
// once, not in ReadControls.
void TFormAbsence::ContinuationClicked()
{
    if (!GetRec())
        return;
    TTableRec& rec = Rec();
    if (eGrpZdn_->isChecked() && !continuationLinked_) {
        // On a new document the record may have no employee yet, so the typed personnel number is
        // looked up instead.
        int emp = IntOf(rec, "EmpCode");
        if (emp == 0)
            emp = FindEmpByTabNum(EEmpCode()->text(), 0);
        const int chosen = ChooseContinuation(sickLeave_, emp, IntOf(rec, "KeyZdn"));
        if (chosen != 0) {
            rec.FieldByName(QStringLiteral("GrpZdn"))->SetAsInteger(chosen);
            continuationLinked_ = true;
        } else {
            // Nothing was chosen, so the tick is taken back and GrpZdn keeps its value.
            eGrpZdn_->setChecked(false);
        }
    } else if (!eGrpZdn_->isChecked()) {
        continuationLinked_ = false;
        rec.FieldByName(QStringLiteral("GrpZdn"))->SetAsInteger(0);
    }
    ShowContinuationCaption();
}

// Keeps the calendar of the record's current code between counts and looks it up again when the
// code differs or calendarLoaded_ was cleared.
void TFormAbsence::LoadCalendar()
{
    const int code = IntOf(Rec(), "NuCode");
    if (calendarLoaded_ && calendarCode_ == code)
        return;
    // Everything is reset before the lookup, and calendarLoaded_ is set after it, so an exception
    // cannot leave the previous code's calendar in use.
    calendar_ = nullptr;
    countHolidays_ = false;
    calendarLoaded_ = false;
    calendarCode_ = code;
    if (!calendars_)
        calendars_ = std::make_unique<TZpAllClndr>(Rec().DatabaseName());
    // An unknown calendar throws its error, said when the days are counted;
    // it is looked up again at the next count.
    TLwQuery query(Rec().DatabaseName());
    calendar_ = AbsenceCalendar(&query, sickLeave_, code, *calendars_, countHolidays_);
    calendarLoaded_ = true;
}

TAbsenceCount TFormAbsence::CountState()
{
    TAbsenceCount count;
    count.SickLeave = sickLeave_;
    count.Calendar = calendar_;
    count.WorkDays = eTypeDays_ && eTypeDays_->currentIndex() == 1;
    count.CountHolidays = countHolidays_;
    count.Beg = EditDate(eBegDate_);
    count.End = EditDate(eEndDate_);
    // Text that is not a number counts as 0 days instead of stopping the recount.
    try {
        count.Days = ParseAmount(ePDays_->text());
    } catch (const std::exception&) {
        count.Days = 0;
    }
    return count;
}

// The field argument tells RecountAbsence which value the user has just changed. Setting text from
// code sends no editingFinished, so writing the results back does not start another round.
void TFormAbsence::Recount(TAbsenceField field)
{
    if (!GetRec() || !InEditMode())
        return;
    try {
        LoadCalendar();
        const TAbsenceRecount result = RecountAbsence(field, CountState());
        if (result.EndSet)
            SetEditDate(eEndDate_, result.End);
        // Zero days are shown as an empty field, not as "0".
        if (result.DaysSet)
            ePDays_->setText(result.Days == 0 ? QString() : QString::number(result.Days));
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TFormAbsence::ShowCharacteristics()
{
    TTableRec& rec = Rec();
    for (const char* name : {"ePodr", "eKat", "eGrpCode", "ePlace", "eVidOpl", "eBud"}) {
        auto* edit = findChild<QLineEdit*>(QLatin1String(name));
        if (!edit)
            continue;
        // The field name is the control name without its leading "e": "ePodr" reads Podr. A
        // renamed control would break this pairing.
        const int value = rec.FieldByName(QLatin1String(name + 1))->GetAsInteger();
        edit->setText(value == 0 ? QString() : QString::number(value));
    }
}

void TFormAbsence::CodeChanged()
{
    if (!GetRec() || !InEditMode())
        return;
    // The employee's characteristics go with a new code.
    int emp = IntOf(Rec(), "EmpCode");
    if (emp == 0)
        emp = FindEmpByTabNum(EEmpCode()->text(), 0);
    // The place is read from ZpEmp separately, and a zero there leaves the record's place as it
    // is. The controls are refreshed afterwards because the changes were made in the record.
    if (emp != 0 && TakeEmpAttributes(Rec(), emp)) {
        TLwQuery query(Rec().DatabaseName());
        query.SetSql({QStringLiteral("SELECT Place FROM ZpEmp WHERE KeyEmp=") + SqlInt(emp)});
        if (TryRunQuery(&query, true) && !query.IsEmpty() && query.Field(0).AsInteger() != 0)
            Rec().FieldByName(QStringLiteral("Place"))->SetAsInteger(query.Field(0).AsInteger());
        query.Close();
        ShowCharacteristics();
    }
    // The calendar depends on the code, so the next recount must load it anew; the days are not
    // recounted here.
    calendarLoaded_ = false;
}

bool TFormAbsence::ReadControls()
{
    // A new document takes only the absence codes of the settings.
    if (Mode() == kOpAdd || Mode() == kOpCopy) {
        // An enabled code field is read directly because the base has not yet run its
        // ReadControls. Existing documents skip this test and so keep a code since taken out of
        // the settings.
        const int code = ENuCode()->isEnabled() ? ENuCode()->text().toInt() : IntOf(Rec(), "NuCode");
        if (code != 0 && !InList(codes_, code))
            return Refuse(ENuCode(), QStringLiteral("Код %1 не найден или не допускает ввода заданий").arg(code));
    }
    if (EditDate(eBegDate_).IsZero())
        return Refuse(eBegDate_, QStringLiteral("Обязательная дата!"));
    if (!TFormZdnBase::ReadControls())
        return false;
    TTableRec& rec = Rec();
    // A document not yet calculated must not carry a sum over, for example from the one it was
    // copied from.
    if (rec.FieldByName(QStringLiteral("Calced"))->GetAsInteger() == 0)
        rec.FieldByName(QStringLiteral("cSum"))->SetAsFloat(0);
    if (auto* database = dynamic_cast<TLwDatabase*>(rec.GetDatabase()))
        rec.FieldByName(QStringLiteral("UsrCode"))->SetAsInteger(database->UserCode());
    // The blank item has no valid data, so a stored method that the list does not know survives
    // saving.
    if (eCMet_ && eCMet_->currentData().isValid())
        rec.FieldByName(QStringLiteral("PrcPost"))->SetAsFloat(eCMet_->currentData().toInt());
    if (eTypeDays_) {
        // The day type and the virtual mark are the card's; the task's other
        // flags stay as they are.
        int flags = IntOf(rec, "ZdPrz") & ~ZdnFlag::WorkDays;
        if (eTypeDays_->currentIndex() == 1)
            flags |= ZdnFlag::WorkDays;
        rec.FieldByName(QStringLiteral("ZdPrz"))->SetAsInteger(flags);
    }
    rec.FieldByName(QStringLiteral("FixSum"))->SetAsFloat(eFixSum_->isChecked() ? 1 : 0);
    return true;
}

bool TFormAbsence::CheckAll()
{
    return TFormZdnBase::CheckAll();
}

bool TFormAbsence::Calculate()
{
    if (!GetRec() || !InEditMode())
        return false;
    if (!CheckAll())
        return false;
    // A new document is written first, so that the calculation finds it.
    if (!ApplyRec(EditState(), GetRec()))
        return false;
    // From here on the document counts as written, and calculated_ stays set for the life of the
    // card, even if no calculation follows.
    SetPosted(true);
    calculated_ = true;
    const int emp = IntOf(Rec(), "EmpCode");
    QString tabNum, fio;
    // FindEmp serves as a check that the employee exists; the number and name it fills are not
    // used. True is returned even when the calculation was skipped, since it means that the card
    // was written.
    if (emp != 0 && FindEmp(emp, tabNum, fio))
        RunCalcForEmp(emp, IntOf(Rec(), "ClcID"));
    Pages()->setCurrentIndex(kValuesPage);
    // The page may already show earlier values, so it is reloaded after the calculation.
    RefreshPage(kValuesPage);
    return true;
}

// Works on the values stored under the document's key, not on unsaved edits in the controls. An
// exception is shown to the user and gives false.
bool TFormAbsence::RunValuesReport(int kind)
{
    TRepRClcVal report;
    report.DatabaseName = Rec().DatabaseName();
    report.TaskKey = GetRec() ? IntOf(Rec(), "KeyZdn") : 0;
    report.SickLeave = sickLeave_;
    try {
        return RunXLSimpleReport(report, kind);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

void TFormAbsence::CancelRec(int state, TTableRec* rec)
{
    // A document calculated from the card has results of its own: leaving
    // the card keeps it.
    if (calculated_) {
        // The base cancel is passed over here, so the record's lock has to be released by hand.
        UnlockRec(rec);
        return;
    }
    TFormZdnBase::CancelRec(state, rec);
}

// The page is opened and refreshed before printing, so the printout shows the stored values;
// without a grid nothing is printed.
void TFormAbsence::PrintValues()
{
    Pages()->setCurrentIndex(kValuesPage);
    if (TGridClcVal* values = ValuesPage()) {
        RefreshPage(kValuesPage);
        values->PrintGrid(1);
    }
}
