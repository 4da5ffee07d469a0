/*
 * Edits an input document together with the table of its tasks. BeginEdit lets the base set up the
 * record, loads the rows and then builds the list of calculations around the one the rows report.
 * From there CalcChanged passes each choice to the table, and the table's changed signal marks the
 * document as posted and locks the calculation. CheckAll saves the rows before the base checks
 * run.
 */
#include "payroll/work/gui/formdocsinput.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/work/gui/griddocinp.h"
#include "payroll/work/inputdocs.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

TFormDocsInput::TFormDocsInput(QWidget* parent) : TFormCustomDocs(parent)
{
    setObjectName(QStringLiteral("FormDocsInput"));
    LRegNum()->setText(QStringLiteral("№ Док-та"));
    // The cast relies on the base constructor having given the header a QFormLayout.
    auto* form = static_cast<QFormLayout*>(Header()->layout());
    eCalcMY_ = new QDateEdit(Header());
    eCalcMY_->setObjectName(QStringLiteral("eCalcMY"));
    eCalcMY_->setDisplayFormat(QStringLiteral("MM.yyyy"));
    eCalcMY_->setMinimumDate(QDate(1990, 1, 1));
    eCalcMY_->setEnabled(false);
    eClc_ = new QComboBox(Header());
    eClc_->setObjectName(QStringLiteral("eClc"));
    // Row 0 is the number, so the period and the calculation land between it and the document
    // date, which moves from row 1 to row 3.
    form->insertRow(1, QStringLiteral("Расч.период"), eCalcMY_);
    form->insertRow(2, QStringLiteral("Расчет"), eClc_);
    rows_ = new TGridDocInp(Body());
    static_cast<QVBoxLayout*>(Body()->layout())->addWidget(rows_, 1);
    connect(eClc_, &QComboBox::activated, this, [this] { CalcChanged(); });
    // Once posted, the document is kept by CancelRec even if the card is cancelled. The controls
    // are refreshed because a written task fixes the calculation.
    connect(rows_, &TGridDocInp::changed, this, [this] {
        SetPosted(true);
        ApplyModeToControls();
    });
    resize(800, 500);
}

int TFormDocsInput::BeginEdit(int mode, TTableRec* rec)
{
    const int result = TFormCustomDocs::BeginEdit(mode, rec);
    if (!rec)
        return result;
    const TDateTime calcMY = rec->FieldByName(QStringLiteral("CalcMY"))->GetAsDateTime();
    // A missing month is shown as the editor's minimum, January 1990, but the rows below still
    // receive the original zero date.
    eCalcMY_->setDate(calcMY.IsZero() ? QDate(1990, 1, 1) : calcMY.ToQDate());
    rows_->Load(DocId(), rec->FieldByName(QStringLiteral("ItemCode"))->GetAsInteger(),
                rec->FieldByName(QStringLiteral("Place"))->GetAsInteger(), calcMY, InModeSet(Mode(), TModeSet::Edit));
    eClc_->clear();
    eClc_->addItem(QString(), 0);
    TLwQuery query(rec->DatabaseName());
    // Deleted calculations are left out, except the one these rows already use, so an old document
    // still shows its own. The rows must therefore be loaded before this query.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT ID, Name FROM ZpCalcs WHERE COALESCE(Del,0)=0 OR ID=")
                   + QString::number(rows_->CalcId()) + QStringLiteral(" ORDER BY Name")});
    {
        TQueryCloser closer(query);
        for (query.First(); !query.Eof(); query.Next())
            eClc_->addItem(query.Field(1).AsString().trimmed(), query.Field(0).AsInteger());
    }
    // A calculation that is not found gives -1, which becomes the blank item at index 0.
    eClc_->setCurrentIndex(qMax(0, eClc_->findData(rows_->CalcId())));
    // Setting the index from code does not emit activated, so the table has to be told directly.
    CalcChanged();
    return result;
}

void TFormDocsInput::CalcChanged()
{
    // HostWhere is read at each call, so a host must set it before BeginEdit for it to count in
    // the first one.
    rows_->SetCalc(eClc_->currentData().toInt(), eClc_->currentText(), HostWhere);
}

void TFormDocsInput::ApplyModeToControls()
{
    TFormCustomDocs::ApplyModeToControls();
    // The calculation is that of every task of the document.
    eClc_->setEnabled(InModeSet(Mode(), TModeSet::Add) && !rows_->HasTasks());
}

void TFormDocsInput::FormShow()
{
    TFormCustomDocs::FormShow();
    if (eClc_->isEnabled() && eClc_->currentData().toInt() == 0)
        eClc_->setFocus();
    else
        rows_->Grid()->setFocus();
}

bool TFormDocsInput::CheckAll()
{
    if (!InModeSet(Mode(), TModeSet::Edit))
        return TFormCustomDocs::CheckAll();
    if (eClc_->currentData().toInt() == 0) {
        ShowWarning(QStringLiteral("Не заполнено поле \"Расчет\""));
        eClc_->setFocus();
        return false;
    }
    // A row that cannot be saved stops the OK before the base checks are reached.
    return rows_->SaveAll() && TFormCustomDocs::CheckAll();
}

bool TFormDocsInput::DeleteRec(TTableRec* rec)
{
    // Without a key there can be no tasks to look up, so the plain deletion is enough.
    if (DocId() == 0)
        return TFormCustomDocs::DeleteRec(rec);
    // Its tasks of closed calculations stay: the list refuses such a
    // document before its card opens.
    return DeleteWithTasks(rec, [this](TLwQuery& query) { DeleteInputDocTasks(query, DocId()); });
}
