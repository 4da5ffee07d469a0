/*
 * Shows and edits one certificate of average daily earnings on two tabs: the header fields, and
 * the lines the averages are worked out from. Changing a year, or the earnings or days from a
 * former job, raises changed_, which blocks saving until Recalculate refills lines_, writes both
 * averages to the record, clears changed_ and raises pending_. A save with pending_ raised writes
 * the row, the lines and the averages in one transaction; without it the base class writes the row
 * alone. The totals, the lines page and the stored results are all taken from lines_.
 */
#include "payroll/absence/gui/formsumfobol.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldupdown.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/absence/gui/gridsumfobollst.h"
#include "payroll/absence/gui/repsumfobol.h"
#include "payroll/absence/gui/xlreportitem.h"
#include "payroll/core/zpcurrent.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Follows the order of the addTab calls in the constructor, where the header tab takes 0. A tab
// added ahead of the lines must move this number too.
constexpr int kLinesPage = 1;

template <class T>
T* Bound(QWidget* parent, const char* name, const char* field)
{
    auto* edit = new T(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetFieldName(QString::fromLatin1(field));
    return edit;
}

// A null record or a missing field reads as 0, so callers cannot tell absent from zero.
// BindControls and PrintCertificate rely on this and take ID 0 to mean there is no stored row.
int IntField(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

Currency MoneyOf(const TTableRec* rec, const char* name)
{
    const TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return field ? field->GetAsCurrency() : Currency();
}

// A missing field is passed over silently, so a misspelt name shows up as a value that does not
// change, not as an error.
void SetMoney(TTableRec* rec, const char* name, Currency value)
{
    if (TFldRec* field = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr)
        field->SetAsCurrency(value);
}

bool IsField(const TFldRec* field, const char* name)
{
    return field->FieldName().compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0;
}

int YearOf(TDateTime date)
{
    int year = 0, month = 0, day = 0;
    date.Decode(year, month, day);
    return year;
}

} // namespace

TFormSumFoBol::TFormSumFoBol(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormSumFoBol"));
    SetBaseCaption(QStringLiteral("Справка"));
    LockEnabled = true;
    resize(640, 520);
    auto* layout = new QVBoxLayout(Body());
    auto* pages = new QTabWidget(Body());
    pages->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages);
    auto* main = new QWidget(pages);
    main->setObjectName(QStringLiteral("tsMain"));
    pages->addTab(main, QStringLiteral("Справка"));
    auto* lines = new QWidget(pages);
    lines->setObjectName(QStringLiteral("tsSums"));
    pages->addTab(lines, QStringLiteral("Суммы"));

    // Captions go in columns 0 and 2, their editors in 1 and 3. The row++ stands on the last cell
    // of a row, so a cell added after it lands one row lower.
    auto* grid = new QGridLayout(main);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Дата составления"), main), row, 0);
    eRegDate_ = Bound<TDateEdit>(main, "EcRegDate", "RegDate");
    eRegDate_->Required = true;
    grid->addWidget(eRegDate_, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Работник"), main), row, 0);
    lEmployee_ = new QLabel(main);
    lEmployee_->setObjectName(QStringLiteral("LEmployee"));
    grid->addWidget(lEmployee_, row++, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Год 1"), main), row, 0);
    eYear1_ = Bound<TLwFldUpDown>(main, "EcYear1", "cYear1");
    grid->addWidget(eYear1_, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Год 2"), main), row, 2);
    eYear2_ = Bound<TLwFldUpDown>(main, "EcYear2", "cYear2");
    grid->addWidget(eYear2_, row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("Ограничение за год 1"), main), row, 0);
    grid->addWidget(Bound<TFldEdit>(main, "EcMSum1", "cMSum1"), row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ограничение за год 2"), main), row, 2);
    grid->addWidget(Bound<TFldEdit>(main, "EcMSum2", "cMSum2"), row++, 3);

    // Captures row by reference, so each call takes the next grid row and moves the shared counter
    // on. The box spans all four columns.
    const auto yearPair = [&](const QString& title, const char* name1, const char* field1, const char* name2,
                              const char* field2) {
        auto* box = new QGroupBox(title, main);
        auto* boxGrid = new QGridLayout(box);
        boxGrid->addWidget(new QLabel(QStringLiteral("за год 1"), box), 0, 0);
        boxGrid->addWidget(Bound<TFldEdit>(box, name1, field1), 0, 1);
        boxGrid->addWidget(new QLabel(QStringLiteral("за год 2"), box), 0, 2);
        boxGrid->addWidget(Bound<TFldEdit>(box, name2, field2), 0, 3);
        grid->addWidget(box, row++, 0, 1, 4);
    };
    yearPair(QStringLiteral("Суммы з/п с предыдущего места работы"), "EcOtherSum1", "cOtherSum1", "EcOtherSum2",
             "cOtherSum2");
    yearPair(QStringLiteral("Неотработано дней с предыдущего места работы"), "EcNerab1", "Nerab1", "EcNerab2",
             "Nerab2");

    static const char16_t* totalTitles[] = {u"Начислено за год 1", u"Начислено за год 2", u"Неотработано дней за 1 год",
                                            u"Неотработано дней за 2 год"};
    // Two totals to a row: i / 2 picks the row and i % 2 the pair of columns, so i = 3 puts its
    // caption in row + 1, column 2, and its value in column 3. ShowTotals fills the labels by the
    // same index, so both orders must stay alike.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf16(totalTitles[i]), main), row + i / 2, (i % 2) * 2);
        lTotals_[i] = new QLabel(main);
        lTotals_[i]->setObjectName(QStringLiteral("LTotal%1").arg(i + 1));
        lTotals_[i]->setFrameShape(QFrame::StyledPanel);
        lTotals_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(lTotals_[i], row + i / 2, (i % 2) * 2 + 1);
    }
    row += 2;
    grid->addWidget(new QLabel(QStringLiteral("Среднедневной"), main), row, 0);
    grid->addWidget(Bound<TFldEdit>(main, "EcMidSum", "MidSum"), row, 1);
    auto* deti = new QGroupBox(QStringLiteral("Для пособий по материнству"), main);
    auto* detiRow = new QHBoxLayout(deti);
    detiRow->addWidget(new QLabel(QStringLiteral("Среднедневной"), deti));
    detiRow->addWidget(Bound<TFldEdit>(deti, "EcMidSumDeti", "MidSumDeti"));
    grid->addWidget(deti, row++, 2, 1, 2);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    SetPageControl(pages);

    btnCalc_ = new QPushButton(QStringLiteral("Пересчитать"), PanelBtn());
    btnCalc_->setObjectName(QStringLiteral("BtnCalc"));
    btnPrint_ = new QToolButton(PanelBtn());
    btnPrint_->setObjectName(QStringLiteral("BtnPrint"));
    btnPrint_->setText(QStringLiteral("Печать справки о ср.дн."));
    btnPrint_->setPopupMode(QToolButton::InstantPopup);
    // The kinds of the certificate's template report; none without the
    // spreadsheet report tables.
    printItem_ =
        AddXLReportItem(this, QStringLiteral("Печать справки о ср.дн."), [this](int kind) { PrintCertificate(kind); });
    // With a submenu the button opens it; with a plain item a click triggers that item. When there
    // is no item at all, the button is hidden below.
    if (printItem_ && printItem_->SubMenu())
        btnPrint_->setMenu(printItem_->SubMenu());
    else if (printItem_)
        connect(btnPrint_, &QToolButton::clicked, printItem_, &QAction::trigger);
    btnPrint_->setVisible(printItem_ != nullptr);
    if (auto* buttons = qobject_cast<QHBoxLayout*>(PanelBtn()->layout())) {
        buttons->insertWidget(0, btnPrint_);
        buttons->insertWidget(1, btnCalc_);
    }
    connect(btnCalc_, &QPushButton::clicked, this, [this] { Recalculate(); });
    // A notification without a field is dropped here because RecordChanged reads the field's name
    // without testing for null.
    DataSrc().OnRecordChanged = [this](TRecSource*, TFldRec* field) {
        if (field)
            RecordChanged(field);
    };
}

TGridSumFoBolLst* TFormSumFoBol::LinesPage()
{
    return qobject_cast<TGridSumFoBolLst*>(GetPageForm(kLinesPage));
}

// NoBeginEdit has to be set before the base call. It is worked out anew each time, so its value
// from adding a certificate does not linger when the same card is later opened in another mode.
int TFormSumFoBol::BeginEdit(int mode, TTableRec* rec)
{
    // A new certificate is written only when the clerk saves it.
    NoBeginEdit = InModeSet(mode, TModeSet::Add);
    return TChildFormAvto::BeginEdit(mode, rec);
}

// The flags and lines are cleared before the base class takes the record, so that binding the new
// certificate cannot keep the previous one's unsaved lines. The roles read here serve the year
// check, the filling of lines and the save alike, which keeps them consistent while the card holds
// this record.
void TFormSumFoBol::SetRec(TTableRec* rec)
{
    roles_ = SumFoBolRolesFromSettings();
    changed_ = false;
    pending_ = false;
    lines_.clear();
    TChildFormAvto::SetRec(rec);
}

void TFormSumFoBol::BindControls()
{
    // Field changes caused by the binding itself must not count as the clerk's edits; otherwise
    // just opening a certificate could raise changed_ and demand a recalculation.
    binding_ = true;
    TChildFormAvto::BindControls();
    binding_ = false;
    TTableRec* rec = GetRec();
    const int id = IntField(rec, "ID");
    // While a recalculation waits to be saved, a rebind keeps its lines. Reading the stored ones
    // would put old lines beside the new averages, and the next save would write that mixture. An
    // ID of 0 has no stored lines to read.
    if (!pending_)
        lines_ = id != 0 ? SumFoBolReadLines(rec->DatabaseName(), id) : QList<TSumFoBolLine>();
    TLwQuery query(rec ? rec->DatabaseName() : QString());
    // A person may have several ZpEmp rows, and one is picked for the label: highest FlgMain
    // first, with NULL counted as 0, then the smallest KeyEmp. Of a row with NULL and key 5 and a
    // row with 1 and key 9, the second is shown.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT TabNum, Fio FROM ZpEmp"),
                   QStringLiteral("WHERE MainSpr=") + SqlInt(IntField(rec, "MainSpr"))
                       + QStringLiteral(" AND MainCode=") + SqlInt(IntField(rec, "MainCode")),
                   QStringLiteral("ORDER BY COALESCE(FlgMain,0) DESC, KeyEmp LIMIT 1")});
    lEmployee_->setText(query.IsEmpty() ? QString()
                                        : (query.FieldByName(QStringLiteral("TabNum")).AsString() + u' '
                                           + query.FieldByName(QStringLiteral("Fio")).AsString())
                                              .trimmed());
    query.Close();
    ShowTotals();
    ShowLines();
}

void TFormSumFoBol::UpdateButtons()
{
    TChildFormAvto::UpdateButtons();
    // isVisibleTo asks whether the OK button would show once the form does, so the answer is also
    // right before the card appears on screen, when isVisible would still be false.
    btnCalc_->setVisible(BtnOk()->isVisibleTo(this) && BtnOk()->isEnabled() && InModeSet(Mode(), TModeSet::Edit));
}

// A new year also brings its own earnings limit, looked up and written to the limit field of the
// same number: cYear1 sets cMSum1, cYear2 sets cMSum2. The limit fields match neither branch, so a
// notification from that write ends here without recursion.
void TFormSumFoBol::RecordChanged(TFldRec* field)
{
    if (binding_)
        return;
    const bool year1 = IsField(field, "cYear1");
    if (year1 || IsField(field, "cYear2")) {
        changed_ = true;
        const Currency cap = SumFoBolMaxBase(GetRec()->DatabaseName(), roles_.MaxSumFoBol, field->GetAsInteger());
        SetMoney(GetRec(), year1 ? "cMSum1" : "cMSum2", cap);
    } else if (IsField(field, "cOtherSum1") || IsField(field, "cOtherSum2") || IsField(field, "Nerab1")
               || IsField(field, "Nerab2")) {
        changed_ = true;
    }
}

// Takes the values from the record, not from the editors. Recalculate and SaveResults both build
// their header here, so a field that affects the averages needs adding in this one place. Absent
// fields come through as zero.
TSumFoBolHdr TFormSumFoBol::Hdr() const
{
    const TTableRec* rec = GetRec();
    TSumFoBolHdr hdr;
    hdr.MainSpr = IntField(rec, "MainSpr");
    hdr.MainCode = IntField(rec, "MainCode");
    hdr.Year1 = IntField(rec, "cYear1");
    hdr.Year2 = IntField(rec, "cYear2");
    hdr.MSum1 = MoneyOf(rec, "cMSum1");
    hdr.MSum2 = MoneyOf(rec, "cMSum2");
    hdr.OtherSum1 = MoneyOf(rec, "cOtherSum1");
    hdr.OtherSum2 = MoneyOf(rec, "cOtherSum2");
    hdr.Nerab1 = IntField(rec, "Nerab1");
    hdr.Nerab2 = IntField(rec, "Nerab2");
    return hdr;
}

// Returns true once both averages are in the record. Invalid editors or a refused header stop it
// before lines_ is touched; an error in the averages stops it after the new lines are shown. On
// each of these failures changed_ and pending_ stay as they were, so an edit still needing
// recalculation goes on blocking the save.
bool TFormSumFoBol::Recalculate()
{
    TTableRec* rec = GetRec();
    if (!rec || !ValidateFieldControls(Body()))
        return false;
    const TSumFoBolHdr hdr = Hdr();
    // The header is checked against the year of the current calculation month: a month in 2024
    // passes 2024, whatever today's date is.
    const QString refused = SumFoBolCheck(hdr, YearOf(ZpCurrent().CurCalcMY), roles_);
    if (!refused.isEmpty()) {
        ShowMessage(refused);
        return false;
    }
    const QList<TSumFoBolLine> lines = SumFoBolFillLines(rec->DatabaseName(), hdr, roles_);
    const TSumFoBolAverages averages = SumFoBolAverages(hdr, SumFoBolTotals(lines));
    // The lines are shown as found even when the days refuse the averages;
    // nothing is stored until the averages are computed and saved.
    lines_ = lines;
    ShowTotals();
    ShowLines();
    if (!averages.Error.isEmpty()) {
        ShowMessage(averages.Error);
        return false;
    }
    binding_ = true;
    SetMoney(rec, "MidSum", averages.MidSum);
    SetMoney(rec, "MidSumDeti", averages.MidSumDeti);
    binding_ = false;
    // The two flags change together: pending_ makes the save include the results and makes
    // BindControls keep lines_, while clearing changed_ lets CanSave through.
    pending_ = true;
    changed_ = false;
    UpdateButtons();
    return true;
}

// These four figures come from lines_ alone. Earnings and days entered for a former job are not
// among them; they go to SumFoBolAverages in the header instead.
void TFormSumFoBol::ShowTotals()
{
    const TSumFoBolTotals totals = SumFoBolTotals(lines_);
    lTotals_[0]->setText(FormatDisplayNumber(QStringLiteral("##0.00"), totals.Sum1.ToDouble()));
    lTotals_[1]->setText(FormatDisplayNumber(QStringLiteral("##0.00"), totals.Sum2.ToDouble()));
    lTotals_[2]->setText(QString::number(totals.NeRab1));
    lTotals_[3]->setText(QString::number(totals.NeRab2));
}

void TFormSumFoBol::ShowLines()
{
    // The lines page may not exist yet, and then there is nothing to fill. SetupPageForm calls
    // this method again when it prepares the page, so the current lines still reach it.
    auto* page = qobject_cast<TGridSumFoBolLst*>(ExistingPageForm(kLinesPage));
    if (!page)
        return;
    page->ShowLines(lines_, SumFoBolCodeNames(GetRec()->DatabaseName(), lines_));
}

bool TFormSumFoBol::CanSave()
{
    if (changed_) {
        ShowMessage(QStringLiteral("Запись изменилась, надо пересчитать среднедневной"));
        return false;
    }
    return TChildFormAvto::CanSave();
}

// Shared by insert and update. Every false return inside the transaction comes before Commit, so
// no partial write is kept. pending_ drops after a successful commit, or when the update is
// refused; after an exception it stays raised, so the next attempt writes the results again.
bool TFormSumFoBol::WriteWithResults(TTableRec* rec, bool insert)
{
    if (!rec || !pending_)
        return insert ? TChildFormAvto::InsertRec(rec) : TChildFormAvto::UpdateRec(rec);
    // The certificate, its lines and the averages are one write: a failure
    // anywhere leaves all of them as they were.
    try {
        // Opened on the connection of the record's own database. The row and the results must both
        // be written through it, since work done on another connection would not be undone by this
        // rollback.
        PgTransaction transaction(rec->GetDatabase()->Connection());
        if (insert) {
            // The lines need the key the insert gives.
            if (!TChildFormAvto::InsertRec(rec))
                return false;
            SaveResults(rec);
        } else {
            // The lines first: the row's write checks its version and may
            // refuse, which must leave nothing behind either.
            SaveResults(rec);
            if (!TChildFormAvto::UpdateRec(rec)) {
                // The row as another user left it comes back into the card:
                // its averages are to be computed again from it.
                pending_ = false;
                // With changed_ raised, CanSave refuses until Recalculate has run on the reloaded
                // row; with pending_ down, a rebind reads the stored lines again.
                changed_ = true;
                return false;
            }
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        // Rolled back: the card stays open with the recalculation, to be
        // saved again.
        ShowQueryError(e);
        return false;
    }
    pending_ = false;
    return true;
}

bool TFormSumFoBol::InsertRec(TTableRec* rec)
{
    return WriteWithResults(rec, true);
}

bool TFormSumFoBol::UpdateRec(TTableRec* rec)
{
    return WriteWithResults(rec, false);
}

// The key is read from the record at this moment, so for a new certificate the insert must already
// have run. The averages are taken from the record, where Recalculate put them, and the lines from
// lines_.
void TFormSumFoBol::SaveResults(TTableRec* rec)
{
    SaveSumFoBolResults(rec->DatabaseName(), IntField(rec, "ID"), Hdr(), lines_, roles_, MoneyOf(rec, "MidSum"),
                        MoneyOf(rec, "MidSumDeti"), ZpCurrent().CurCalcMY);
}

// Kinds 1 and 2 need a template and a stored certificate. Other kinds go straight to the report
// runner, with no save and no key set here.
bool TFormSumFoBol::PrintCertificate(int kind)
{
    TRepSrFoCalcBol report;
    if (kind == 1 || kind == 2) {
        try {
            // Looked for before saving, so a missing template does not cause the clerk's edits to
            // be written for a printout that cannot be made.
            if (!report.FindReport()) {
                ShowMessage(QStringLiteral("Нет шаблона"));
                return false;
            }
        } catch (const std::exception& e) {
            ShowQueryError(e);
            return false;
        }
        // What is printed is what is stored: a certificate being edited is
        // saved first, and a refused save prints nothing.
        if (InModeSet(Mode(), TModeSet::Edit) && !SaveNow())
            return false;
        // Read after the save, because a new certificate gets its key from the insert. If it is
        // still 0 there is no stored row to print.
        report.Key = IntField(GetRec(), "ID");
        if (report.Key == 0)
            return false;
    }
    try {
        return RunXLSimpleReport(report, kind);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}

int TFormSumFoBol::PageCount() const
{
    return 2;
}

// Tab 0 has no page form of its own, since its controls are built in the constructor; nullptr says
// so.
TPageFormClass TFormSumFoBol::PageFormClass(int index) const
{
    if (index != kLinesPage)
        return nullptr;
    return [](QWidget* owner) -> QWidget* { return new TGridSumFoBolLst(owner); };
}

// The answer is the same for each mode and record. SetupPageForm takes the operations from ops and
// ignores the returned value.
bool TFormSumFoBol::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    Q_UNUSED(form);
    Q_UNUSED(index);
    Q_UNUSED(rec);
    Q_UNUSED(mode);
    // On the card the lines are only sorted.
    ops = ActionSetOf({kOpSort});
    return false;
}

void TFormSumFoBol::SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode)
{
    auto* page = qobject_cast<TGridSumFoBolLst*>(form);
    if (!page || index != kLinesPage) {
        TChildFormAvto::SetupPageForm(form, index, rec, mode);
        return;
    }
    // Runs for a page that is not active or has not been opened yet. Read-only and the allowed
    // operations are set before Execute, so the page opens already restricted.
    if (!page->IsDataSetActive() || page->OpenCount() == 0) {
        TActionSet ops;
        GetPageActions(form, index, ops, rec, mode);
        page->ReadOnly = true;
        page->SetOperations(ops);
        page->Execute();
    }
    // Done on each setup, not just the first, because lines_ may have changed since the page was
    // opened and the page shows what it is handed here.
    ShowLines();
}
