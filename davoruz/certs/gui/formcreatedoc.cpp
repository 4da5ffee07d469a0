/*
 * Collects the parameters for generating income certificates in a modal dialog and hands them back
 * as one record. EditNewDocsParams fills the controls with ShowParams, runs the dialog and, once
 * it is accepted, takes the result from ReadParams. CheckAll stands between the two: it parses the
 * number fields into members that ReadParams later copies, so the reading depends on a successful
 * check. In batch mode a filter panel is added, and its choices become an SQL condition for the
 * employees and comma-separated key lists for the places and branches.
 */
#include "davoruz/certs/gui/formcreatedoc.h"

#include "davoruz/certs/certdocs.h"
#include "davoruz/core/gui/formgetrenum.h"
#include "davoruz/core/incarm.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/validate.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltstring.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/zpplace.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QCheckBox* AddCheck(QWidget* parent, QVBoxLayout* box, const QString& caption, const char* name,
                    const QString& hint = QString())
{
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(QString::fromLatin1(name));
    check->setToolTip(hint);
    box->addWidget(check);
    return check;
}

// The blank first item carries 0, meaning no month, so an item's index equals its month number:
// March is index 3 with data 3. ShowParams selects by index and ReadParams reads the data, so
// putting another item in front would shift the months.
QComboBox* MonthCombo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItem(QString(), 0);
    for (int month = 1; month <= 12; ++month)
        combo->addItem(MonthName(month), month);
    return combo;
}

// Reads the first column from the query's current row to its end and leaves the query at Eof. Rows
// 3, 7 and 12 give "3,7,12"; a query without rows gives an empty string.
QString JoinedKeys(TLwQuery& query)
{
    QStringList keys;
    for (; !query.Eof(); query.Next())
        keys << query.Field(0).AsString().trimmed();
    return keys.join(u',');
}

} // namespace

// The filter members are created only for a batch. In the single mode they stay null, which is why
// CheckAll and ReadParams return before using them when batch_ is false.
TCreateDocForm::TCreateDocForm(bool batch, QWidget* parent) : TChildFormAvto(parent), batch_(batch)
{
    setObjectName(QStringLiteral("CreateDocForm"));
    setWindowTitle(QStringLiteral("Справка о доходах (Составление)"));
    SetBaseCaption(windowTitle());
    // The controls are not tied to a database record; ShowParams and ReadParams move the values
    // instead.
    DbBound = false;
    FixedCaptions = true;
    SetMode(kOpChange);
    if (batch)
        SetIniSubType(QStringLiteral("WithFlt"));

    auto* layout = new QHBoxLayout(Body());
    auto* left = new QWidget(Body());
    auto* column = new QVBoxLayout(left);
    auto* form = new QFormLayout;
    eDateReg_ = new TDateEdit(left);
    eDateReg_->setObjectName(QStringLiteral("eDateReg"));
    eDateReg_->Required = true;
    form->addRow(new QLabel(QStringLiteral("Дата составления"), left), eDateReg_);
    eNumReg_ = AddLabeledEdit(left, form, QStringLiteral("Номер справки"), "eNumReg");
    ePacket_ = AddLabeledEdit(left, form, QStringLiteral("Номер реестра"), "ePacket");
    eYear_ = AddLabeledEdit(left, form, QStringLiteral("За год"), "eYear");
    column->addLayout(form);
    cbEmpty_ = AddCheck(left, column, QStringLiteral("Создавать пустые справки"), "cbEmpty",
                        QStringLiteral("Если в справке все суммы нулевые, то все равно ее создавать."));
    cbInn_ = AddCheck(left, column, QStringLiteral("Проставлять ИНН"), "cbInn");
    cbBad_ = AddCheck(left, column, QStringLiteral("Создавать ошибочные"), "cbBad",
                      QStringLiteral("Если справка заполнена неправильно - все равно создавать"));
    // Hidden where the table has no such column, yet the box still holds what ShowParams gave it,
    // so ReadParams returns CreateBad unchanged.
    cbBad_->setVisible(IncDocsHasColumn(QStringLiteral("Bad")));
    cbDelByReg_ = AddCheck(left, column, QStringLiteral("Делить по отделам"), "cbDelByReg");
    cbDelByReg_->setVisible(batch && IncDocsHasColumn(QStringLiteral("Reg")));
    auto* period = new QGroupBox(QStringLiteral("За период"), left);
    period->setObjectName(QStringLiteral("PanelPeriod"));
    auto* periodRow = new QHBoxLayout(period);
    eBegMonth_ = MonthCombo(period, "eBegMonth");
    eEndMonth_ = MonthCombo(period, "eEndMonth");
    periodRow->addWidget(new QLabel(QStringLiteral("с"), period));
    periodRow->addWidget(eBegMonth_);
    periodRow->addWidget(new QLabel(QStringLiteral("по"), period));
    periodRow->addWidget(eEndMonth_);
    column->addWidget(period);
    column->addStretch();
    layout->addWidget(left);

    if (batch) {
        // The employees' filter of the payroll, and the choice of places and
        // branches, which the generation applies itself (not in the SQL).
        filter_ = new TDBFlt(this);
        filter_->Title = QStringLiteral("Фильтр на работников");
        // Returns the field with its own type, so the place filter can be kept as a TFltIntSimple
        // while the text filters go through the same steps.
        const auto add = [this](auto* field, const char* name, const QString& title, const QString& column) {
            field->SetName(QString::fromLatin1(name));
            field->SetTitle(title);
            field->SetFieldName(column);
            field->SetFilter(filter_);
            return field;
        };
        add(new TFltString(this), "FltTabNum", QStringLiteral("Табельный номер"), QStringLiteral("Emp.TabNum"));
        add(new TFltString(this), "FltFio", QStringLiteral("ФИО"), QStringLiteral("Emp.Fio"));
        fltPlace_ =
            add(new TFltIntSimple(this), "FltPlace", QStringLiteral("Расчетное место"), QStringLiteral("Plc.KeyPlc"));
        // Keeps the place out of filter_->GetSql(). CheckAll takes a non-empty GetSql() as a
        // filter on employees, so a place chosen alone would otherwise count as one; the place
        // condition is asked for separately through GetCondition().
        fltPlace_->ToSQL = false;
        fltCou_ = AddCouBitsFilter(*filter_, QStringLiteral("Id"));
        // The branch filter can be absent, and ReadParams then passes the null on to MakeCouWhere.
        if (fltCou_)
            fltCou_->ToSQL = false;
        auto* panel = new QGroupBox(QStringLiteral("Фильтр на работников"), Body());
        panel->setObjectName(QStringLiteral("PanelFilter"));
        panel->setMinimumWidth(420);
        fltForm_ = new TFltForm(panel);
        fltForm_->SetFilter(filter_);
        fltForm_->Embed(panel);
        layout->addWidget(panel, 1);
    }
    BtnOk()->setText(GetOkCaption());
}

TCreateDocForm::~TCreateDocForm() = default;

void TCreateDocForm::ShowParams(const TNewDocsParams& params)
{
    eDateReg_->SetDate(params.DateReg);
    eNumReg_->setText(QString::number(params.NumReg));
    ePacket_->setText(QString::number(params.Packet));
    eYear_->setText(QString::number(params.Year));
    cbEmpty_->setChecked(params.CreateEmpty);
    cbBad_->setChecked(params.CreateBad);
    cbInn_->setChecked(params.SetInn);
    cbDelByReg_->setChecked(params.DelByReg);
    // A month outside the list is brought to its nearest end: 13 selects December, -1 the blank
    // item.
    eBegMonth_->setCurrentIndex(qBound(0, params.BegMonth, 12));
    eEndMonth_->setCurrentIndex(qBound(0, params.EndMonth, 12));
}

// The parsing comes first because it fills numReg_, packet_ and year_ for ReadParams; the first
// field refused ends the check. A single certificate needs nothing beyond this and the inherited
// check, while a batch also has its filter verified.
bool TCreateDocForm::CheckAll()
{
    if (!ValidateIntControl(numReg_, eNumReg_, false) || !ValidateIntControl(packet_, ePacket_, false)
        || !ValidateIntControl(year_, eYear_, true) || !TChildFormAvto::CheckAll())
        return false;
    if (!batch_)
        return true;
    if (fltForm_ && !fltForm_->CheckFields())
        return false;
    // Outside the head branch a batch must name its place; only the head branch may run with the
    // place filter off.
    if (CurCou() != GetHeadCouCode() && !fltPlace_->IsOn()) {
        ShowMessage(QStringLiteral("Обязательный ввод!\nРасчетное место"));
        return false;
    }
    TLwQuery query;
    // Counts the places of type Davoruz among the chosen ones or, with the place filter off, in
    // the whole table.
    query.SetSql({QStringLiteral("SELECT COUNT(*) FROM ZpPlace Plc WHERE Type=")
                  + SqlQuoteStr(QStringLiteral("Davoruz"))
                  + (fltPlace_->IsOn() ? QStringLiteral(" AND ") + fltPlace_->GetCondition() : QString())});
    RunQuery(&query, true);
    // One such place is enough to rule out a filter on employees. With no place chosen and a
    // single Davoruz place in the table, a filter by personnel number is refused, while an empty
    // filter passes.
    if (query.Field(0).AsInteger() > 0 && !filter_->GetSql().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Задействованы не зарплатные расч.места. Фильтр должен быть выключен."));
        return false;
    }
    return true;
}

// Starts from a copy of the given record, so the members that have no control here keep their
// values.
TNewDocsParams TCreateDocForm::ReadParams(const TNewDocsParams& from) const
{
    TNewDocsParams params = from;
    params.DateReg = eDateReg_->Date();
    params.NumReg = numReg_;
    params.Packet = packet_;
    params.Year = year_;
    params.CreateEmpty = cbEmpty_->isChecked();
    params.CreateBad = cbBad_->isChecked();
    params.SetInn = cbInn_->isChecked();
    params.BegMonth = eBegMonth_->currentData().toInt();
    params.EndMonth = eEndMonth_->currentData().toInt();
    // A single certificate belongs to the current place and branch, so a filter or a division left
    // in the record by an earlier batch is dropped.
    if (!batch_) {
        params.Filter.clear();
        params.DelByReg = false;
        params.Places = QString::number(IncMainParams().Place);
        params.CouList = QString::number(CurCou());
        return params;
    }
    params.Filter = filter_->GetSql();
    params.DelByReg = cbDelByReg_->isChecked();
    // The user's own places are the base and the chosen ones are joined with AND, so the choice
    // can narrow the list but not widen it.
    QString placeWhere = MakeUserPlacesCond(QStringLiteral("Plc.KeyPlc"));
    if (fltPlace_->IsOn())
        AppendAnd(placeWhere, fltPlace_->GetCondition());
    TLwQuery places;
    places.SetSql({QStringLiteral("SELECT DISTINCT Plc.KeyPlc FROM ZpPlace Plc"),
                   placeWhere.isEmpty() ? QString() : QStringLiteral("WHERE ") + placeWhere,
                   QStringLiteral("ORDER BY 1")});
    RunQuery(&places, true);
    params.Places = JoinedKeys(places);
    const QString couWhere = MakeCouWhere(QString(), CurCou(), fltCou_, QStringLiteral("Id"));
    params.CouList.clear();
    // Without a condition the list stays empty and no query is run, instead of every branch being
    // written out.
    if (!couWhere.isEmpty()) {
        TLwQuery cous;
        cous.SetSql({QStringLiteral("SELECT Id FROM LwReg WHERE ") + couWhere + QStringLiteral(" ORDER BY 1")});
        RunQuery(&cous, true);
        params.CouList = JoinedKeys(cous);
    }
    return params;
}

bool EditNewDocsParams(TNewDocsParams& params, bool batch)
{
    TCreateDocForm dialog(batch);
    dialog.ShowParams(params);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    params = dialog.ReadParams(params);
    return true;
}
