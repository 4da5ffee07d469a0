/*
 * Builds the windows of the monthly contribution calculation: the month list, its card with the
 * section grid, the distribution by lines, the persons shown before a recalculation, and the
 * filter of the XML export. The base classes hold the data as TRptLst, so the overrides here
 * create TRsvRptLst objects and cast back to that type. A recalculation runs CalcRsvMonth on a
 * separate list to get the persons, and on the real list once the clerk has applied them. The
 * export takes year, quarter and branch from the filter, whose period is kept between uses.
 */
#include "davoruz/reports/gui/rsvrptgui.h"

#include "davoruz/core/gui/incmainform.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/reports/gui/pfrcommands.h"
#include "davoruz/reports/gui/reprsvform.h"
#include "davoruz/reports/rsvxml.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/forms/formdate.h"
#include "libmain/util/dates.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The position is the quarter minus one: the filter fills its combo box in this order and
// Quarter() turns the index back into a number, so the order must not change.
const char* const kRsvPeriodNames[] = {"квартальный", "за полугодие", "за 9 месяцев", "за год"};

// Turns each person into a row keyed by field name. The keys are the names in the middle of the
// "title;field;width" entries of TGridRecalcRsv, so a renamed field has to change in both places.
QList<QVariantMap> RsvRecalcRows(const QList<TRsvPerson>& persons)
{
    QList<QVariantMap> rows;
    for (const TRsvPerson& p : persons) {
        // PersonRow supplies the fields common to all reports; the insert adds this report's
        // amounts, and would replace an entry that has the same key.
        QVariantMap row = TGridRecalcRows::PersonRow(p);
        row.insert({{QStringLiteral("SumStrah"), QVariant::fromValue(p.SumStrah)},
                    {QStringLiteral("SumStrahGDop"), QVariant::fromValue(p.SumStrahGDop)},
                    {QStringLiteral("SumFFOMS"), QVariant::fromValue(p.SumFFOMS)},
                    {QStringLiteral("SumNoTax_1"), QVariant::fromValue(p.SumNoTax1)},
                    {QStringLiteral("SumPrev"), QVariant::fromValue(p.SumPrev)},
                    {QStringLiteral("SumStrahPrev"), QVariant::fromValue(p.SumStrahPrev)},
                    {QStringLiteral("SumPrevG"), QVariant::fromValue(p.SumPrevG)},
                    {QStringLiteral("SumStrahPrevG"), QVariant::fromValue(p.SumStrahPrevG)}});
        rows << row;
    }
    return rows;
}

} // namespace

// Passed to the distribution window as its source of captions. Codes 200 to 208 and 210 to 215
// have a text; another code gives an empty string, not an error.
QString RsvCodeCaption(int code)
{
    switch (code) {
    case 200:
    case 210:
        return QStringLiteral("Сумма выплат всего");
    case 201:
        return QStringLiteral("Суммы, не облагаемые по ст.9 ");
    case 211:
        return QStringLiteral("Суммы, не облагаемые по ст.9");
    case 202:
    case 212:
        return QStringLiteral("Суммы, принимаемые к вычету");
    case 203:
    case 213:
        return QStringLiteral("Суммы, превышающие предельную величину");
    case 204:
        return QStringLiteral("База для начисления страховых взносов");
    case 205:
        return QStringLiteral("Начислено с сумм, не превышающих предельную величину");
    case 206:
        return QStringLiteral("Начислено с сумм, превышающих предельную величину");
    case 207:
        return QStringLiteral("Численность, кому начислены взносы");
    case 208:
        return QStringLiteral("Численность, у кого есть суммы превышающие предельную");
    case 214:
        return QStringLiteral("База для начисления взносов на медстрахование");
    case 215:
        return QStringLiteral("Начислено страховых взносов на мед страхование");
    default:
        return QString();
    }
}

// ---------------------------------------------------------------------------
// Section 1 and its distribution

TGridRsvRpt::TGridRsvRpt(QWidget* parent)
    : TGridRptSection(std::make_unique<TRsvRptLst>(),
                      {{3, QStringLiteral("Начислено страховых взносов")},
                       {4, QStringLiteral("Страховая часть")},
                       {5, QStringLiteral("Накопительная часть")},
                       {8, QStringLiteral("Медицинское страхование")}},
                      parent)
{
    setObjectName(QStringLiteral("GridRsvRpt"));
}

std::unique_ptr<TRptLst> TGridRsvRpt::NewList() const
{
    return std::make_unique<TRsvRptLst>();
}

// The cast is unchecked, so the list handed in must be a TRsvRptLst, the type NewList makes. The
// new window works on that list itself, not on a copy.
std::unique_ptr<TGridRptFigures> TGridRsvRpt::MakeFigures(TRptLst& list)
{
    return std::make_unique<TGridRsvRptClc>(static_cast<TRsvRptLst&>(list), this);
}

// The lambda holds a reference to the list and asks it for a figure at each call, so the list must
// outlive the window. In return, figures read after a recalculation are the new ones.
TGridRsvRptClc::TGridRsvRptClc(TRsvRptLst& list, QWidget* parent)
    : TGridRptFigures(
        list, TRsvRptLst::GridCodes(), [&list](int code) { return list.Figure(code); }, &RsvCodeCaption,
        QStringLiteral("Сраховые взносы в ПФР и МС"), parent)
{
    setObjectName(QStringLiteral("GridRsvRptClc"));
}

// Returns true only if the final computation succeeds. Up to that call nothing here writes to the
// real list, so a refusal, a failed trial or a closed persons window leaves its lines as they
// were.
bool TGridRsvRptClc::Recalculate()
{
    if (!Confirm(QStringLiteral("Пересчитать отчет ?")))
        return false;
    auto& list = static_cast<TRsvRptLst&>(list_);
    // The persons are shown from a computation of their own; the lines go
    // into the list only when the clerk applies them.
    TRsvRptLst probe;
    probe.AutoReload = false;
    // The probe takes over branch and period from the real list, so the persons shown belong to
    // the same month that is computed afterwards.
    probe.Reg = list.Reg;
    probe.SetPeriod(list.Period());
    QList<TRsvPerson> persons;
    if (!CalcRsvMonth(probe, &persons))
        return false;
    TGridRecalcRsv window(persons, RecalcCaption(), this);
    if (window.Execute() == 0)
        return false;
    // The persons shown are not handed over: the real list is computed anew, and this result
    // decides what the caller gets.
    return CalcRsvMonth(list);
}

TGridRecalcRsv::TGridRecalcRsv(const QList<TRsvPerson>& persons, const QString& caption, QWidget* parent)
    : TGridRecalcRows(
        caption,
        PersonColumns(
            {QStringLiteral("Начислено страховых;SumStrah;15"), QStringLiteral("ДоНачислено страховых;SumStrahGDop;15"),
             QStringLiteral("Начислено платежей в МС;SumFFOMS;10"), QStringLiteral("Необлагаемые суммы;SumNoTax_1;10"),
             QStringLiteral("Суммы, превышающие предельную;SumPrev;10"),
             QStringLiteral("Начислено с сумм превышающих предельную;SumStrahPrev;10"),
             QStringLiteral("Суммы, превышающие предельную с нач года;SumPrevG;10"),
             QStringLiteral("Начислено с сумм превышающих предельную с нач года;SumStrahPrevG;10")}),
        RsvRecalcRows(persons), parent)
{
    setObjectName(QStringLiteral("GridRecalcRsv"));
}

// ---------------------------------------------------------------------------
// The month list and card

TGridRsvRptMonth::TGridRsvRptMonth(QWidget* parent)
    : TGridRptMonth(QStringLiteral("Расчеты платежей по ПФР для 2014 г (по месяцам)"), QStringLiteral("IncRsvRptLst"),
                    ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpSort}), parent)
{
    setObjectName(QStringLiteral("GridRsvRptMonth"));
    btnXml_ = new QPushButton(QStringLiteral("Сохранить XML"), this);
    btnXml_->setObjectName(QStringLiteral("BtnSaveXml"));
    btnXml_->setToolTip(QStringLiteral("Сохранить в файл XML"));
    // The button goes just before the last item of the top panel's row: with five items it is
    // inserted at index 4 and the old last item stays last. If there is no such panel, or its
    // layout is not a QHBoxLayout, the button remains a plain child of the window.
    if (QWidget* top = findChild<QWidget*>(QStringLiteral("PanelTop")))
        if (auto* row = qobject_cast<QHBoxLayout*>(top->layout()))
            row->insertWidget(row->count() - 1, btnXml_);
    connect(btnXml_, &QPushButton::clicked, this, &TGridRsvRptMonth::SaveXml);
}

void TGridRsvRptMonth::SaveXml()
{
    // Cancelling the filter ends the export without a message.
    TFormFltIncQu filter(CurCou(), this);
    if (RunModal(filter) != QDialog::Accepted)
        return;
    // The files carry the day they are filled in, which the clerk names.
    TDateTime fillDate = Today();
    const TIncSqlTStrings* pars = IncEnterprisePars();
    // The chain stops at the first step that fails: without the enterprise's parameters the date
    // is not asked, and without a date nothing is exported. InputDateDialog changes fillDate, so
    // it has to run before ExportRsvXml reads it.
    const bool written = pars && InputDateDialog(QStringLiteral("Дата заполнения"), fillDate, true)
                         && ExportRsvXml(filter.Year(), filter.Quarter(), filter.Reg(), fillDate.ToQDate(), *pars,
                                         QStringLiteral("Davoruz"));
    ShowMessage(written ? QStringLiteral("Экспорт произведен") : QStringLiteral("Ошибка экспорта"));
}

std::unique_ptr<TRptLst> TGridRsvRptMonth::MakeList() const
{
    return std::make_unique<TRsvRptLst>();
}

bool TGridRsvRptMonth::CalcList(TRptLst& list)
{
    return CalcRsvMonth(static_cast<TRsvRptLst&>(list));
}

// The returned pointer owns the card although this window is also its Qt parent; deleting the card
// through the pointer first takes it off the parent's list of children.
std::unique_ptr<TChildFormAvto> TGridRsvRptMonth::MakeCard(int mode, const QDate& period)
{
    return std::make_unique<TFormRsvRptMonth>(mode, Reg(), period, this);
}

TFormRsvRptMonth::TFormRsvRptMonth(int mode, int reg, const QDate& period, QWidget* parent)
    : TFormRptMonth(new TGridRsvRpt(), mode, reg, period, parent)
{
    setObjectName(QStringLiteral("FormRsvRptMonth"));
}

// The cast holds because the constructor hands the base class a TGridRsvRpt as its section.
TGridRsvRpt* TFormRsvRptMonth::Grid() const
{
    return static_cast<TGridRsvRpt*>(Section());
}

// ---------------------------------------------------------------------------
// The quarter filter

QPair<int, int>& TFormFltIncQu::Kept()
{
    // The pair is quarter and year, set up on the first call and then shared by every filter
    // through the returned reference. May gives (5 + 2) / 3 = 2, December (12 + 2) / 3 = 4.
    static QPair<int, int> kept = [] {
        const QDate today = Today().ToQDate();
        return QPair<int, int>((today.month() + 2) / 3, today.year());
    }();
    return kept;
}

TFormFltIncQu::TFormFltIncQu(int reg, QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormFltIncQu"));
    SetBaseCaption(QStringLiteral("Фильтр"));
    setWindowTitle(QStringLiteral("Фильтр"));
    DbBound = false;
    FixedCaptions = true;
    SetMode(kOpChange);
    auto* form = new QFormLayout(Body());
    year_ = new QSpinBox(Body());
    year_->setObjectName(QStringLiteral("EYear"));
    // The range must come before the value: a QSpinBox starts with 0 to 99 and would cut a year
    // such as 2014 down to 99.
    year_->setRange(1900, 2900);
    year_->setValue(Kept().second);
    form->addRow(QStringLiteral("Год"), year_);
    period_ = new QComboBox(Body());
    period_->setObjectName(QStringLiteral("EPeriod"));
    for (const char* name : kRsvPeriodNames)
        period_->addItem(QString::fromUtf8(name));
    // Kept() can be written by other code, so the quarter is held within 1 to 4 before it becomes
    // an index: quarter 3 selects index 2, "за 9 месяцев".
    period_->setCurrentIndex(qBound(1, Kept().first, 4) - 1);
    form->addRow(QStringLiteral("Период"), period_);
    reg_ = new QComboBox(Body());
    reg_->setObjectName(QStringLiteral("EReg"));
    const bool head = reg == GetHeadCouCode();
    for (const QString& line : CouLookupItems(reg, 1, false, true, head)) {
        // The code stands after the last semicolon, so the name may contain semicolons itself:
        // "A;B;7" shows "A;B" and stores 7.
        const qsizetype semicolon = line.lastIndexOf(u';');
        reg_->addItem(line.left(semicolon), line.mid(semicolon + 1).toInt());
    }
    // A branch that is not in the list gives -1 from findData, and the first item is chosen
    // instead. With an empty list nothing is selected and Reg() answers 0.
    reg_->setCurrentIndex(qMax(0, reg_->findData(reg)));
    reg_->setEnabled(head);
    form->addRow(QStringLiteral("RUZ"), reg_);
    UpdateButtons();
    BtnOk()->setText(GetOkCaption());
}

int TFormFltIncQu::Quarter() const
{
    return period_->currentIndex() + 1;
}

int TFormFltIncQu::Year() const
{
    return year_->value();
}

int TFormFltIncQu::Reg() const
{
    return reg_->currentIndex() < 0 ? 0 : reg_->currentData().toInt();
}

// The choice is stored before the base class runs, so it is kept even if the base class then
// answers false.
bool TFormFltIncQu::ApplyRec(int state, TTableRec* rec)
{
    Kept() = {Quarter(), Year()};
    return TChildFormAvto::ApplyRec(state, rec);
}

void RegisterRsvReportCommands()
{
    // Registering opens nothing; the lambda runs when the command is given and shows the month
    // list in the main form it receives.
    davoruz::RegisterIncCommand(QStringLiteral("nRsvRptByMonth"),
                                [](davoruz::TMainForm& form) { ShowRptMonthList<TGridRsvRptMonth>(form); });
    RegisterRsvFormMenuEntries();
}
