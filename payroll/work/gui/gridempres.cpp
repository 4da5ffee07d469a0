/*
 * Lists the calculation results of one employee for one month, with a combo box that narrows them
 * to one calculation. GetWhere builds the condition from the master value, the period, the check
 * box and chosen_, PrepareQuery puts it into the select, and DoAfterOpen refills the combo box for
 * the employee and month just read. A new choice rebuilds the columns and reopens the list, so
 * control comes back to the refill. Ctrl+click on the period panel goes through the event filter
 * to ToggleClosed.
 */
#include "payroll/work/gui/gridempres.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/defs/gui/formnu.h"
#include "payroll/refs/zpnurec.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/formres.h"
#include "payroll/work/gui/sheetgenhook.h"
#include "payroll/work/resstore.h"
#include "platform/dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>

TGridEmpRes::TGridEmpRes(QWidget* parent) : TGridEmpBase(parent)
{
    setObjectName(QStringLiteral("GridEmpRes"));
    SetKeyFieldName(QStringLiteral("KeyRez"));
    TableName = QStringLiteral("ZpRez");
    DefaultOrderBy = QStringLiteral("CalcName,NuCode,RepMY");
    CheckBox()->setText(QStringLiteral("Только в р.л."));
    TActionSet ops;
    for (int op : {kOpView, kOpSort})
        ops.set(op);
    SetOperations(ops);
    SetRights(ops);
    eClc_ = new QComboBox(PeriodFrame());
    eClc_->setObjectName(QStringLiteral("eClc"));
    // The combo box goes in before the row's last item and takes the spare width. If the frame has
    // no box layout, it is left out of the row.
    if (auto* row = qobject_cast<QBoxLayout*>(PeriodFrame()->layout()))
        row->insertWidget(row->count() - 1, eClc_, 1);
    connect(eClc_, &QComboBox::currentIndexChanged, this, &TGridEmpRes::CalcChoiceChanged);
    nForml_ = PopupMenu()->addAction(QStringLiteral("Посмотреть формулу"));
    nForml_->setObjectName(QStringLiteral("nForml"));
    connect(nForml_, &QAction::triggered, this, [this] {
        if (HasRows())
            ShowNuCardView(GetDataSet()->FieldValue(QStringLiteral("NuCode")).toInt(), this);
    });
    nCreateVed_ = AddCreateSheetAction(*this, [this] { CreateSheet(); });
    // The hidden switch listens on the period panel and its parts.
    PeriodFrame()->installEventFilter(this);
    // findChildren also reaches nested widgets, but just those that exist now, so parts added to
    // the panel later would not react. The combo box is left out and keeps its own Ctrl+click.
    for (QWidget* child : PeriodFrame()->findChildren<QWidget*>())
        if (child != eClc_)
            child->installEventFilter(this);
}

void TGridEmpRes::UpdateMenus()
{
    TGridEmpBase::UpdateMenus();
    nCreateVed_->setVisible(SheetGenerationOffered());
}

void TGridEmpRes::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridEmpBase::ActionStateChanging(action, enabled);
    // Follows "Просмотр": the results must be there to be paid.
    if (action == nCreateVed_)
        enabled = enabled && SheetGenerationOffered() && Rights().test(kOpView);
}

void TGridEmpRes::CreateSheet()
{
    if (!SheetGenerationOffered() || !HasRows())
        return;
    int key = GetMasterValue().toInt();
    // With no single calculation chosen, chosen_ is -1 and the hook gets 0, the same number as for
    // a calculation whose ID is 0. If no sheet comes of it, the list is not read again.
    if (key == 0 || !SheetGenerationHook().Run(nullptr, key, chosen_ > 0 ? chosen_ : 0))
        return;
    sheetMade_ = true;
    Reopen();
}

void TGridEmpRes::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Результаты"));
}

QString TGridEmpRes::GetWhere()
{
    QStringList parts;
    const QString own = TGridEmpBase::GetWhere();
    if (!own.isEmpty())
        parts << own;
    parts << QStringLiteral("Res.EmpCode=") + SqlInt(GetMasterValue().toInt());
    parts << QStringLiteral("Res.CalcMY=") + SqlDate(GetPeriodDate());
    // NULL counts as 0, so such codes drop out while the box is checked. Prz 257 & 256 gives 256
    // and the row stays; Prz 255 & 256 gives 0 and it goes.
    if (GetCheckFlag())
        parts << QStringLiteral("(COALESCE(NU.Prz,0) & 256)<>0");
    // 0 is a valid ID, so the test is for a negative value and not for zero.
    if (chosen_ >= 0)
        parts << QStringLiteral("Res.ClcID=") + SqlInt(chosen_);
    return parts.join(QStringLiteral(" AND "));
}

void TGridEmpRes::PrepareQuery()
{
    // The base class prepares first, so that the statement set here is the one that stays.
    TGridEmpBase::PrepareQuery();
    qSelect()->SetSql(EmpResRowsSql(GetWhere(), GetOrderBy()));
}

void TGridEmpRes::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    if (chosen_ < 0)
        lines << QStringLiteral("Расчет;CalcName;10");
    lines << QStringLiteral("Код Н/У;nucode;8") << QStringLiteral("Наименование;zdname;14")
          << QStringLiteral("-;pprc;12") << QStringLiteral("-;pdays;12") << QStringLiteral("-;psum;12")
          << QStringLiteral("Действ.с;BegDate;10") << QStringLiteral("Действ.до;EndDate;10")
          << QStringLiteral("Выч.вруч.;ClcName;8") << QStringLiteral("Сумма ручн.;csum;12")
          << QStringLiteral("За месяц;RepMY;10") << QStringLiteral("Результат;Rez;10")
          << QStringLiteral("Статья расходов;ShzName;15");
}

void TGridEmpRes::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridEmpBase::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query)
        return;
    // Just the displayed text becomes month and year; a zero date and the text used for editing
    // keep what the field gave.
    query->SetOnGetText(QStringLiteral("RepMY"), [](const TLwField& field, QString& text, bool displayText) {
        if (displayText && !field.AsDateTime().IsZero())
            text = MonthYearStr(field.AsDateTime());
    });
    // The task's parameters and the sums; an unused zero stays blank.
    SetFieldsDisplayFormat(*query,
                           {QStringLiteral("pPrc"), QStringLiteral("pDays"), QStringLiteral("pSum"),
                            QStringLiteral("cSum"), QStringLiteral("Rez")},
                           QStringLiteral("###0.##;; "));
}

void TGridEmpRes::DoAfterOpen()
{
    TGridEmpBase::DoAfterOpen();
    FillCalcChoice();
}

void TGridEmpRes::FillCalcChoice()
{
    // Clearing and filling the box emits currentIndexChanged, and without the flag
    // CalcChoiceChanged would reopen the list from within its own opening.
    filling_ = true;
    eClc_->clear();
    eClc_->addItem(QStringLiteral("[Все расчеты]"), -1);
    TLwQuery query(qSelect()->DatabaseName());
    query.SetSql(EmpResCalcsSql(GetMasterValue().toInt(), GetPeriodDate()));
    if (TryRunQuery(&query, true))
        for (query.First(); !query.Eof(); query.Next())
            eClc_->addItem(
                (query.FieldByName(QStringLiteral("VedCode")).AsInteger() != 0 ? QStringLiteral("*  ") : QString())
                    + query.FieldByName(QStringLiteral("Name")).AsString(),
                query.FieldByName(QStringLiteral("ID")).AsInteger());
    // findData looks for the stored ID, not the text. If the query failed or the ID is no longer
    // listed, it gives -1 and the box falls to item 0, all calculations.
    const int index = eClc_->findData(chosen_);
    eClc_->setCurrentIndex(index < 0 ? 0 : index);
    filling_ = false;
    // A calculation whose results are gone falls back to all of them.
    if (index < 0 && chosen_ >= 0) {
        // The next fill looks for -1, which item 0 holds, so this branch cannot lead into itself
        // again.
        chosen_ = -1;
        SetRebuildColumns(true);
        Reopen();
    }
}

void TGridEmpRes::CalcChoiceChanged(int index)
{
    if (filling_ || index < 0)
        return;
    const int chosen = eClc_->itemData(index).toInt();
    // Picking the calculation already shown costs no new read.
    if (chosen == chosen_)
        return;
    chosen_ = chosen;
    // The calculation column shows only while every calculation does.
    SetRebuildColumns(true);
    Reopen();
}

std::unique_ptr<TTableRec> TGridEmpRes::CreateDataRecord()
{
    return std::make_unique<TZpRezRec>(qSelect()->DatabaseName());
}

QDialog* TGridEmpRes::CreateCardForm(int code)
{
    Q_UNUSED(code);
    return new TFormRes();
}

bool TGridEmpRes::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return card && RunModal(*card) == QDialog::Accepted;
}

bool TGridEmpRes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress
        && (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier)) {
        // The result is not needed here: the click is swallowed even when the user says no, so
        // that the period control does not react to it as well.
        ToggleClosed();
        return true;
    }
    return TGridEmpBase::eventFilter(watched, event);
}

bool TGridEmpRes::ToggleClosed()
{
    if (Dialogs().MessageDlg(QStringLiteral("Перезакрыть расчет \"") + eClc_->currentText() + u'"',
                             TMsgDlgType::Confirmation, TMsgDlgButtons(mbYes) | mbNo,
                             QStringLiteral("Скрытые возможности"))
        != mrYes)
        return false;
    // A single calculation is needed here, as -1 names none.
    if (chosen_ < 0) {
        ShowMessage(QStringLiteral("Ну нет такого расчета!"));
        return false;
    }
    bool closed = false;
    QString refusal;
    try {
        // A refusal returns false with its reason in refusal, and a database error arrives as an
        // exception. Either way closed is not used and the list is not reopened.
        if (!ToggleCalcClosed(GetMasterValue().toInt(), GetPeriodDate(), chosen_, closed, refusal)) {
            ShowMessage(refusal);
            return false;
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    ShowMessage(closed ? QStringLiteral("Расчет закрыт") : QStringLiteral("Расчет открыт"));
    // Besides the rows, this refills the combo box, whose marks show which calculations are
    // closed.
    Reopen();
    return true;
}

bool ShowNuCardView(int code, QWidget* parent)
{
    // The card keeps a pointer to rec. Declared before the card, rec is destroyed after it, so the
    // order of the two must stay.
    TZpNuRec rec;
    rec.FieldByName(QStringLiteral("Code"))->SetAsInteger(code);
    if (code == 0 || !rec.Read())
        return false;
    TFormNU card(parent);
    card.SetMode(kOpView);
    card.SetRec(&rec);
    card.PrepareRec();
    RunModal(card);
    return true;
}

TPageFormClass EmpResPageClass()
{
    // The page gets owner as its Qt parent, which deletes it.
    return [](QWidget* owner) -> QWidget* { return new TGridEmpRes(owner); };
}
