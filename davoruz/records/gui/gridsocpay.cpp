/*
 * Shows the social payments of the table IncPay as a filtered, sorted list and edits one of them
 * on a card. The list builds its SELECT from the filters at each opening, turns type numbers and
 * period dates into words for display, and creates the record the card works on. The card is tied
 * to the list through CardClass, and its controls to the record by field name, so a field renamed
 * in the table has to be renamed in the columns, filters and controls too.
 */
#include "davoruz/records/gui/gridsocpay.h"

#include "davoruz/core/increcords.h"
#include "davoruz/records/indsvedops.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/periods.h"

#include <QGridLayout>
#include <QLabel>

namespace davoruz {

namespace {

// Makes lines of the form name;number for the types 1 to 4, the second one being PayTypeName(2)
// followed by ;2. The filter and the card's combo box share them, so both offer the same choices.
QStringList PayTypeLines()
{
    QStringList lines;
    for (int type = 1; type <= 4; ++type)
        lines << PayTypeName(type) + u';' + QString::number(type);
    return lines;
}

} // namespace

QString RepMonthText(const QDate& date)
{
    // An invalid date gives an empty text; otherwise the month's name and the year are joined with
    // no separator added here.
    return date.isValid() ? MonthName(date.month()) + QString::number(date.year()) : QString();
}

TGridSocPay::TGridSocPay(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridSocPay"));
    SetBaseCaption(QStringLiteral("Социальные платежи"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = QStringLiteral("IncPay");
    // ID settles the order of payments made on the same date, which would otherwise be free to
    // change between openings.
    DefaultOrderBy = QStringLiteral("RegDate,ID");
    CardClass = CardClassOf<TFormSocPay>();
    DocLocking = true;
    const TActionSet ops = ActionSetOf({kOpAdd, kOpCopy, kOpChange, kOpDelete, kOpView, kOpPrint, kOpFilter, kOpSort});
    SetOperations(ops);
    SetRights(ops);
    TDBFlt* filter = GetFilter();
    // Count() is read anew for each filter, so each goes in after those already placed and the
    // order of these calls is the order of the filters.
    PlaceFltField(new TFltPeriod(this), filter, nullptr, QStringLiteral("RepMY"), QString(),
                  QStringLiteral("Отчетный период"), QStringLiteral("FltRepMY"), filter->Count());
    auto* kinds = new TFltBits(this);
    PlaceFltField(kinds, filter, nullptr, QStringLiteral("PayType"), QString(), QStringLiteral("Виды платежа"),
                  QStringLiteral("FltPayType"), filter->Count());
    kinds->SetChoiceList(PayTypeLines());
    PlaceFltField(new TFltDate(this), filter, nullptr, QStringLiteral("RegDate"), QString(),
                  QStringLiteral("Дата платежа"), QStringLiteral("FltRegDate"), filter->Count());
    PlaceFltField(new TFltString(this), filter, nullptr, QStringLiteral("Comm"), QString(),
                  QStringLiteral("Примечание"), QStringLiteral("FltCom"), filter->Count());
}

void TGridSocPay::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{QStringLiteral("SELECT *"), QStringLiteral("FROM IncPay")};
    // Adds the conditions and the order behind FROM, so it has to follow the two lines above and
    // come before the text is handed to the query.
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

void TGridSocPay::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("ДатаПлатежа;RegDate;15"), QStringLiteral("ОтчПериод;RepMY;15"),
                        QStringLiteral("ВидПлатежа;PayType;20"), QStringLiteral("Сумма;PaySum;12"),
                        QStringLiteral("Примечание;Comm;50")};
}

void TGridSocPay::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    // The texts below hang on a query; any other data set keeps just the base formats.
    if (!query)
        return;
    SetCurrencyDisplayFormat(*query, QStringLiteral("#,##0.00;-#,##0.00;0,00"));
    // The name is for display alone: a payment of type 3 shows PayTypeName(3), while a request for
    // the plain text gets "3".
    query->SetOnGetText(QStringLiteral("PayType"), [](const TLwField& field, QString& text, bool displayText) {
        text = displayText ? PayTypeName(field.AsInteger()) : field.AsString();
    });
    query->SetOnGetText(QStringLiteral("RepMY"), [](const TLwField& field, QString& text, bool displayText) {
        // Null is tested before the date is converted, so a payment without a period falls back to
        // the field's own text.
        text = displayText && !field.IsNull() ? RepMonthText(field.AsDateTime().ToQDate()) : field.AsString();
    });
}

std::unique_ptr<TTableRec> TGridSocPay::CreateDataRecord()
{
    // The record uses the same database as the list's query, so what the card saves is what the
    // list reads back.
    return std::make_unique<TSocPayRec>(qSelect()->DatabaseName());
}

TFormSocPay::TFormSocPay(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormSocPay"));
    SetBaseCaption(QStringLiteral("Социальный платеж"));
    LockEnabled = true;
    auto* grid = new QGridLayout(Body());
    int row = 0;
    // Puts a caption in the current row without moving on; the editor added after it takes column
    // 1 and raises row. The date's caption and editor thus share row 0 and the period's share row
    // 1, so a label must come before its editor.
    const auto label = [&](const QString& caption) { grid->addWidget(new QLabel(caption, Body()), row, 0); };
    label(QStringLiteral("Дата платежа"));
    eRegDate_ = new TDateEdit(Body());
    eRegDate_->setObjectName(QStringLiteral("ERegDate"));
    eRegDate_->SetFieldName(QStringLiteral("RegDate"));
    grid->addWidget(eRegDate_, row++, 1);
    label(QStringLiteral("Отчетный период"));
    eRepMY_ = new TMonthYearEdit(Body());
    eRepMY_->setObjectName(QStringLiteral("ERepMY"));
    eRepMY_->SetFldRecName(QStringLiteral("RepMY"));
    // The editor chooses a month and a year, while the field holds a date, so the day is filled in
    // as 1: March 2015 stands for 1 March 2015.
    eRepMY_->SetDefaultDay(1);
    eRepMY_->setMinimumWidth(170);
    grid->addWidget(eRepMY_, row++, 1);
    label(QStringLiteral("Сумма"));
    ePaySum_ = new TLwEditCustom(Body());
    ePaySum_->setObjectName(QStringLiteral("EPaySum"));
    ePaySum_->SetFieldName(QStringLiteral("PaySum"));
    grid->addWidget(ePaySum_, row++, 1);
    label(QStringLiteral("Вид платежа"));
    ePayType_ = new TFldComboBox(Body());
    ePayType_->setObjectName(QStringLiteral("EPayType"));
    // The choice is kept as the number behind the semicolon, matching the numeric PayType that the
    // list reads with AsInteger.
    ePayType_->SetIsNumeric(true);
    ePayType_->SetChoiceList(PayTypeLines());
    // Equals the number of types PayTypeLines makes, so the whole choice shows without scrolling.
    ePayType_->setMaxVisibleItems(4);
    ePayType_->SetFieldName(QStringLiteral("PayType"));
    grid->addWidget(ePayType_, row++, 1);
    label(QStringLiteral("Примечание"));
    eComm_ = new TLwEditCustom(Body());
    eComm_->setObjectName(QStringLiteral("EComm"));
    eComm_->SetFieldName(QStringLiteral("Comm"));
    eComm_->setMaxLength(255);
    grid->addWidget(eComm_, row++, 1);
    grid->setColumnStretch(1, 1);
    // After five fields row is 5, an empty row; giving it the stretch keeps the fields together at
    // the top when the form grows.
    grid->setRowStretch(row, 1);
    resize(460, 230);
}

void TFormSocPay::BindControls()
{
    // The format is set before the base class binds the controls, so it is in place when the sum's
    // editor is bound. Without a record, or if PaySum is not a float field, this step is skipped
    // and the binding still runs.
    if (TTableRec* rec = GetRec())
        if (auto* sum = dynamic_cast<TFldFloat*>(rec->FindField(QStringLiteral("PaySum"))))
            sum->DisplayFormat = QStringLiteral("#,##0.00");
    TChildFormAvto::BindControls();
}

} // namespace davoruz
