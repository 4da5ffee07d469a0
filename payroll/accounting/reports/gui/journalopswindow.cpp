/*
 * Shows the journal of operations with its balances and prints it as form 0504071 or as a
 * workbook. AskFilter runs the dialog and stores the accepted choices in Cond and in the static
 * Remembered options, which all windows of this class share; BuildReport and SelectLines then
 * produce the rows. Both printouts work from the rows already in the window and do not build the
 * report again. The row kind fields NN and nn1 steer the cell texts as well as the sorting of rows
 * into workbook ranges.
 */
#include "payroll/accounting/reports/gui/journalopswindow.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/print/xlreports/gui/xlobjectsimple.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtableids.h"
#include "payroll/accounting/reports/journalopsform.h"
#include "payroll/accounting/reports/statutoryform.h"
#include "payroll/core/payrollcommands.h"
#include "platform/dialogs.h"
#include "platform/variant.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

namespace {

const QString kJoWorkbookName = QStringLiteral("Журнал операций");

// The edit is created without a parent, so the caller has to place it in the dialog with AddRow.
TLwEditCustom* NewJoAccountEdit(const char* name)
{
    auto* edit = new TLwEditCustom;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(255);
    return edit;
}

// Null and empty amounts count as zero, and one nonzero field of the five is enough to keep the
// row: SumPrv 0 with SumDebBeg 500 is not a zero row. The test is exact, so 0.01 or a negative
// amount also keeps it.
bool IsZeroRow(const TLwDataSet& rows, int row)
{
    for (const char* name : {"SumPrv", "SumDebBeg", "SumDebEnd", "SumCreBeg", "SumCreEnd"}) {
        const QVariant v = rows.RowValue(row, rows.FieldIndex(QString::fromLatin1(name)));
        if (!VarIsEmptyOrNull(v) && VarToNumber(v) != 0)
            return false;
    }
    return true;
}

// The workbook's values and sources from the window's rows: the account
// and КБК subtotals with a sum, the lines under their КБК, the pair sums
// and the total. False when no subtotal has a sum (nothing to print).
bool FillZhoOperEngine(TXLSimpleEngine& engine, TLwDataSet* rows, const TAccReportCond& cond,
                       const TJournalOpsOptions& options, const QString& journalName)
{
    if (!rows || !rows->Active())
        return false;
    const auto at = [rows](int row, const char* name) {
        return rows->RowValue(row, rows->FieldIndex(QString::fromLatin1(name)));
    };
    // Gives the text of the cell, while at() above gives the stored value. The two differ for
    // fields with a text handler from SetFieldFormats, such as Acc and HTable_Id.
    const auto text = [rows](int row, const char* name) {
        return rows->RowText(row, rows->FieldIndex(QString::fromLatin1(name))).trimmed();
    };
    // A missing amount stays an empty value instead of becoming 0, which keeps "no balance" apart
    // from a balance of zero.
    const auto money = [&](int row, const char* name) {
        const QVariant v = at(row, name);
        return VarIsEmptyOrNull(v) ? QVariant() : QVariant(VarToNumber(v));
    };
    // This order is also the column order: withSums appends the values in it, and the same list
    // names the columns passed to the engine. Change it in this one place only, but note that the
    // row added for lines without КБК below puts SumPrv first by hand.
    const QStringList sumFields{"SumPrv", "SumDebBeg", "SumCreBeg", "SumDebEnd", "SumCreEnd"};
    const auto withSums = [&](int row, QVariantList values) {
        for (const QString& s : sumFields)
            values << money(row, s.toLatin1().constData());
        return values;
    };
    QList<QVariantList> hdr, obor, accs, cbcs, lst;
    QSet<QString> accountsWithoutCbc;
    for (int row = 0; row < rows->RowCount(); ++row) {
        // NN 3 is the total and NN 2 a debit/credit pair sum. Under NN 1, nn1 0 marks a subtotal,
        // of an account when Cbc is empty and of a КБК otherwise, and nn1 1 marks a posting line.
        // Subtotals with all sums zero are left out.
        const int nn = at(row, "NN").toInt();
        const int nn1 = at(row, "nn1").toInt();
        const QString acc = at(row, "Acc").toString().trimmed();
        const QString cbc = at(row, "Cbc").toString().trimmed();
        if (nn == 3)
            hdr << withSums(row, {});
        else if (nn == 2)
            obor << QVariantList{text(row, "Deb"), text(row, "Cre"), money(row, "SumPrv")};
        else if (nn == 1 && nn1 == 0 && !IsZeroRow(*rows, row))
            (cbc.isEmpty() ? accs : cbcs) << withSums(row, {acc, cbc});
        else if (nn == 1 && nn1 == 1 && !acc.isEmpty()) {
            // The order must match the column names given for Lst below. Account and КБК come
            // first as stored values because they are the keys that tie the line to its group; the
            // third value is the text of Acc, which for a posting is its entry date, and goes to
            // the DateReg column. SumPrv sits at index 10, where the summing loop below looks for
            // it.
            lst << QVariantList{acc,
                                cbc,
                                text(row, "Acc"),
                                text(row, "DateDoc"),
                                text(row, "NumDoc"),
                                text(row, "HTable_Id"),
                                text(row, "Ind"),
                                text(row, "Comm"),
                                text(row, "Deb"),
                                text(row, "Cre"),
                                money(row, "SumPrv")};
            if (cbc.isEmpty())
                accountsWithoutCbc.insert(acc);
        }
    }
    // Leaves before engine.Clear(), so a report with nothing to print does not touch what the
    // engine holds.
    if (accs.isEmpty())
        return false;
    // The lines of a group without КБК stand under an empty КБК of their
    // own, so that the workbook leaves none of them out.
    for (const QVariantList& account : accs)
        if (accountsWithoutCbc.contains(account.at(0).toString())) {
            // Two lines of 100 and 250.50 without КБК under one account give a row with that
            // account, an empty КБК and SumPrv 350.50. The four balances stay empty, since only
            // SumPrv can be added up from lines. No such row exists yet, because the loop above
            // sends subtotals with an empty КБК to accs, never to cbcs.
            QVariantList row{account.at(0), QString()};
            double sum = 0;
            for (const QVariantList& line : lst)
                if (line.at(0) == account.at(0) && line.at(1).toString().isEmpty())
                    sum += line.at(10).toDouble();
            row << sum << QVariant() << QVariant() << QVariant() << QVariant();
            cbcs.prepend(row);
        }
    engine.Clear();
    const TStatutoryFirm firm = CurrentStatutoryFirm();
    engine.AddParam(QStringLiteral("Period"), PeriodToStr(false, cond.DateBeg, cond.DateEnd));
    // With several journals marked only the first one's id is passed, and with none marked
    // value(0) yields 0. The name that goes into the Acc parameter belongs to that same first
    // journal.
    engine.AddParam(QStringLiteral("ZHO"), options.Journals.value(0));
    engine.AddParam(QStringLiteral("Acc"), journalName);
    engine.AddParam(QStringLiteral("Firm"), firm.Name);
    engine.AddParam(QStringLiteral("OKPO"), firm.Okpo);
    engine.AddRows(QStringLiteral("Hdr"), QStringLiteral("Hdr_Range"), sumFields, hdr);
    engine.AddRows(QStringLiteral("Obor"), QStringLiteral("Obor_Range"),
                   {QStringLiteral("Deb"), QStringLiteral("Cre"), QStringLiteral("SumPrv")}, obor);
    engine.AddRows(QStringLiteral("Acc"), QStringLiteral("Acc_Range"),
                   QStringList{QStringLiteral("Acc"), QStringLiteral("Cbc")} + sumFields, accs);
    // The ranges nest by key: КБК rows hang on the account through Acc, and the lines below hang
    // on a КБК row through Acc and Cbc together. Cbc alone would not do, as the same КБК can occur
    // under several accounts.
    engine.AddDetailRows(QStringLiteral("Cbc"), QStringLiteral("Cbc_Range"),
                         QStringList{QStringLiteral("Acc"), QStringLiteral("Cbc")} + sumFields, cbcs,
                         QStringLiteral("Acc"), {QStringLiteral("Acc")});
    engine.AddDetailRows(QStringLiteral("Lst"), QStringLiteral("Lst_range"),
                         {QStringLiteral("Acc"), QStringLiteral("Cbc"), QStringLiteral("DateReg"),
                          QStringLiteral("DateDoc"), QStringLiteral("NumDoc"), QStringLiteral("HTable_Id"),
                          QStringLiteral("Ind"), QStringLiteral("Comm"), QStringLiteral("Deb"), QStringLiteral("Cre"),
                          QStringLiteral("SumPrv")},
                         lst, QStringLiteral("Cbc"), {QStringLiteral("Acc"), QStringLiteral("Cbc")});
    return true;
}

// The workbook of the template "Журнал операций", filled from the
// window's rows.
class TRepZhoOper : public TXLObjectSimple {
public:
    explicit TRepZhoOper(TGridJO0511802* window) : window_(window)
    {
        Arm = QStringLiteral("Wgbk");
        SetReportName(kJoWorkbookName);
        Comm = kJoWorkbookName;
    }
    // Written there instead of being shown or printed.
    QString FileName;

    // The engine is filled anew on each call, and false means there was nothing to print. A set
    // FileName wins over the arguments: toPrinter and showDialog are then ignored.
    bool Print(bool toPrinter, bool showDialog) override
    {
        if (!FillZhoOperEngine(
                Engine, window_->GetDataSet(), window_->Cond, TGridJO0511802::Remembered(),
                TGridJO0511802::Remembered().Journals.isEmpty() ? QString() : TGridJO0511802::RememberedJournalName()))
            return false;
        if (!FileName.isEmpty())
            return PrintEx(false, FileName, false, false);
        return TXLObjectSimple::Print(toPrinter, showDialog);
    }

private:
    TGridJO0511802* window_;
};

} // namespace

// --- the dialog ---

TFormFltJO0511802::TFormFltJO0511802(QWidget* parent) : TFormFltAcc(true, parent)
{
    setObjectName(QStringLiteral("FormFltJO0511802"));
    // The accounts are a list of their own; the base account and the
    // groups of the family do not apply.
    EAcc()->parentWidget()->hide();
    GroupRow()->hide();
    eLstAcc_ = NewJoAccountEdit("ELstAcc");
    AddRow(QStringLiteral("Счет"), eLstAcc_);
    eAccNot_ = new QCheckBox(QStringLiteral("Кроме"));
    eAccNot_->setObjectName(QStringLiteral("EAccNot"));
    AddRow(QString(), eAccNot_);
    eAccZoom_ = NewJoAccountEdit("EAccZoom");
    AddRow(QStringLiteral("Сворачивать счет до уровня"), eAccZoom_);
    eZhoByAcc_ = new QCheckBox(QStringLiteral("По списку счетов из журнала"));
    eZhoByAcc_->setObjectName(QStringLiteral("EZhoByAcc"));
    AddRow(QString(), eZhoByAcc_);
    // Done after AddRow, because showing a widget that still has no parent would open it as a
    // window of its own. Where the schema has no account list for journals the box stays hidden,
    // and SetOptions and GetOptions then treat the choice as off.
    eZhoByAcc_->setVisible(BuhZhoSchema().ZhoHasAcc);
    eZho_ = new QListWidget;
    eZho_->setObjectName(QStringLiteral("EZho"));
    eZho_->setMaximumHeight(90);
    {
        auto query = NewBuhQuery();
        RunQueryLines(query.get(), true,
                      {QStringLiteral("SELECT Id,Shifr,Name FROM BUHZHO WHERE Plan_Id=") + SqlStr(BuhCurrentPlan()),
                       QStringLiteral("ORDER BY Shifr,Id")});
        for (query->First(); !query->Eof(); query->Next()) {
            // The text "Shifr - Name" is also read back: AskFilter cuts the journal's name out of
            // it after the first " - ". Keep the separator the same in both places. The id travels
            // separately in UserRole and is what the options store.
            auto* item = new QListWidgetItem(query->Field(1).AsString().trimmed() + QStringLiteral(" - ")
                                                 + query->Field(2).AsString().trimmed(),
                                             eZho_);
            item->setData(Qt::UserRole, query->Field(0).AsInteger());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        query->Close();
    }
    AddRow(QStringLiteral("№ Ж/О"), eZho_);
    eByAcc_ = new QCheckBox(QStringLiteral("Итого по счетам"));
    eByAcc_->setObjectName(QStringLiteral("EByAcc"));
    AddRow(QString(), eByAcc_);
}

void TFormFltJO0511802::SetOptions(const TJournalOpsOptions& options)
{
    eLstAcc_->setText(options.Accounts.join(u','));
    eAccNot_->setChecked(options.AccountsNot);
    eAccZoom_->setText(options.Collapse.join(u','));
    // isVisibleTo asks whether the box would show once the dialog does. Plain isVisible would be
    // false here, before the dialog is on screen, and would lose the remembered choice.
    eZhoByAcc_->setChecked(options.ByJournalAccounts && eZhoByAcc_->isVisibleTo(this));
    for (int i = 0; i < eZho_->count(); ++i)
        eZho_->item(i)->setCheckState(
            options.Journals.contains(eZho_->item(i)->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    eByAcc_->setChecked(options.PairTotals);
}

void TFormFltJO0511802::GetOptions(TJournalOpsOptions& options) const
{
    options.Accounts = SplitAccountList(eLstAcc_->text());
    // "Кроме" without a list of accounts would have nothing to exclude, so it is dropped when the
    // account field yields none.
    options.AccountsNot = eAccNot_->isChecked() && !options.Accounts.isEmpty();
    options.Collapse = SplitAccountList(eAccZoom_->text());
    // Journals are collected in list order, by Shifr, so the first id belongs to the same item
    // that MarkedJournalName returns. Remembered ids that are not in the current plan's list drop
    // out here.
    options.Journals.clear();
    for (int i = 0; i < eZho_->count(); ++i)
        if (eZho_->item(i)->checkState() == Qt::Checked)
            options.Journals << eZho_->item(i)->data(Qt::UserRole).toInt();
    // The journal's list counts only when a journal is marked.
    options.ByJournalAccounts = eZhoByAcc_->isVisibleTo(this) && eZhoByAcc_->isChecked() && !options.Journals.isEmpty();
    options.PairTotals = eByAcc_->isChecked();
    // Source elements 1 to 3 are read only where the dialog has a box for them. No box checked
    // means no restriction: SrcFinOn turns false along with the empty set.
    QSet<int> sources;
    for (int element = 1; element <= 3; ++element)
        if (SrcFinCheck(element) && SrcFinCheck(element)->isChecked())
            sources.insert(element);
    options.SrcFinOn = !sources.isEmpty();
    options.SrcFin = sources;
}

QString TFormFltJO0511802::MarkedJournalName() const
{
    for (int i = 0; i < eZho_->count(); ++i)
        if (eZho_->item(i)->checkState() == Qt::Checked)
            return eZho_->item(i)->text();
    return QString();
}

// --- the window ---

TGridJO0511802::TGridJO0511802(QWidget* parent) : TAccReportWindow(parent)
{
    setObjectName(QStringLiteral("GridJO0511802"));
    Cond.GroupsAvailable = false;
    // Posting lines are taller than one line of text.
    debText_ = NewAccGetText(qSelect(), QStringLiteral("Deb"), QStringLiteral("DebCBC"), QStringLiteral("DebCOSGU"));
    creText_ = NewAccGetText(qSelect(), QStringLiteral("Cre"), QStringLiteral("CreCBC"), QStringLiteral("CreCOSGU"));
    // Everything is inserted before the action that was first, so the menu reads form, workbook
    // submenu, separator, then the earlier items. In an empty menu first is null, and Qt appends
    // instead.
    if (QMenu* prints = MenuBar()->findChild<QMenu*>(QStringLiteral("nPrintsMenu"))) {
        QAction* first = prints->actions().value(0);
        auto* form = new QAction(QStringLiteral("Печать формы 0504071"), prints);
        form->setObjectName(QStringLiteral("NPrintForm"));
        prints->insertAction(first, form);
        connect(form, &QAction::triggered, this, [this] { PrintForm(true); });
        auto* book = new QMenu(kJoWorkbookName, prints);
        book->setObjectName(QStringLiteral("NZhoOper"));
        const struct {
            const char* name;
            const char* caption;
            int kind;
        } items[] = {{"NZhoOperPrint", "Печать", 1},
                     {"NZhoOperShow", "Просмотр", 2},
                     {"NZhoOperSetup", "Настройка", 6},
                     {"NZhoOperTemplate", "Редакция шаблона", 7}};
        for (const auto& item : items) {
            QAction* action = book->addAction(QString::fromUtf8(item.caption));
            action->setObjectName(QString::fromLatin1(item.name));
            // Copied because the lambda outlives the constructor, while item refers to an array
            // that is gone when the constructor returns.
            const int kind = item.kind;
            connect(action, &QAction::triggered, this, [this, kind] { RunWorkbook(kind); });
        }
        prints->insertMenu(first, book);
        prints->insertSeparator(first);
    }
}

TGridJO0511802::~TGridJO0511802() = default;

// Created on first use and kept until the program ends. Callers get a reference, so an assignment
// made in AskFilter is what BuildReport, the caption and the printouts see next.
TJournalOpsOptions& TGridJO0511802::Remembered()
{
    static TJournalOpsOptions options;
    return options;
}

QString& TGridJO0511802::RememberedJournalName()
{
    static QString name;
    return name;
}

QString TGridJO0511802::ReportTitle() const
{
    return QStringLiteral("Журнал операций ");
}

void TGridJO0511802::UpdateCaption()
{
    // The base goes first, as the name is inserted into the title it leaves. That title has to
    // begin with ReportTitle(), whose trailing space counts: the 16 characters of "Журнал операций
    // " put the name at position 16, and the space added after it parts it from the period.
    TAccReportWindow::UpdateCaption();
    if (Remembered().Journals.isEmpty() || RememberedJournalName().isEmpty())
        return;
    QString caption = windowTitle();
    caption.insert(ReportTitle().size(), RememberedJournalName() + u' ');
    setWindowTitle(caption);
}

bool TGridJO0511802::AskFilter()
{
    TFormFltJO0511802 dialog(this);
    // SetOptions does not touch the source boxes, so the remembered sources reach the dialog
    // through Cond.
    Cond.SrcFin = Remembered().SrcFin;
    dialog.SetCond(Cond);
    dialog.SetOptions(Remembered());
    if (!RunFilterDialog(dialog))
        return false;
    TJournalOpsOptions options;
    dialog.GetOptions(options);
    // The journal accounts are loaded before anything is remembered. A non-empty answer is the
    // reason for refusal: it is shown, and the remembered options, the journal name and the stored
    // context stay as they were.
    if (options.ByJournalAccounts) {
        auto query = NewBuhQuery();
        const QString refused = LoadJournalAccounts(*query, options.Journals, options.JournalAccounts);
        if (!refused.isEmpty()) {
            ShowMessage(refused);
            return false;
        }
    }
    dialog.GetCond(Cond);
    Cond.SrcFin = options.SrcFin;
    Remembered() = options;
    // Takes everything after the first separator, so "2 - Касса - рубли" gives "Касса - рубли".
    // With no journal marked the name becomes empty, and the caption goes without it.
    RememberedJournalName() = dialog.MarkedJournalName().section(QStringLiteral(" - "), 1).trimmed();
    StoreAccReportContext(Cond);
    return true;
}

void TGridJO0511802::BuildReport(TLwQuery& query)
{
    BuildJournalOps(query, Cond, Remembered());
}

QStringList TGridJO0511802::SelectLines() const
{
    return JournalOpsSelect();
}

void TGridJO0511802::GetColumnDefs(QStringList& lines)
{
    // Each entry is caption, field and width. The first column is headed as a date but bound to
    // Acc, since one column shows the account, the КБК or the entry date depending on the row.
    lines = QStringList{QStringLiteral("Дата операции;Acc;26"),
                        QStringLiteral("Дата док.;DateDoc;10"),
                        QStringLiteral("Номер;NumDoc;7"),
                        QStringLiteral("Документ;HTable_Id;16"),
                        QStringLiteral("Наименование показателя;Ind;22"),
                        QStringLiteral("Содержание операции;Comm;26"),
                        QStringLiteral("Сальдо нач. Дт;SumDebBeg;13"),
                        QStringLiteral("Сальдо нач. Кт;SumCreBeg;13"),
                        QStringLiteral("Дебет;Deb;34"),
                        QStringLiteral("Кредит;Cre;34"),
                        QStringLiteral("Сумма;SumPrv;13"),
                        QStringLiteral("Сальдо кон. Дт;SumDebEnd;13"),
                        QStringLiteral("Сальдо кон. Кт;SumCreEnd;13")};
}

void TGridJO0511802::SetFieldFormats(TLwDataSet* dataSet)
{
    TAccReportWindow::SetFieldFormats(dataSet);
    // The handlers need a TLwQuery with an Acc field; any other dataset keeps just the base
    // formats.
    auto* query = dynamic_cast<TLwQuery*>(dataSet);
    if (!query || query->FindField(QStringLiteral("Acc")) < 0)
        return;
    const auto lineOf = [](const TLwField& f) {
        return f.DataSet().FieldByName(QStringLiteral("NN")).AsInteger() == 1;
    };
    // For rows with NN 1, a nonzero KeyProv means a posting and shows its DateReg; otherwise a
    // filled Cbc is shown indented by two spaces, and an account subtotal keeps the account
    // itself. Rows of other kinds show their stored text.
    query->SetOnGetText(QStringLiteral("Acc"), [lineOf](const TLwField& f, QString& text, bool) {
        const TLwQuery& data = f.DataSet();
        text = f.AsString().trimmed();
        if (!lineOf(f))
            return;
        if (data.FieldByName(QStringLiteral("KeyProv")).AsInteger() != 0)
            text = DateToStrDMY(data.FieldByName(QStringLiteral("DateReg")).AsDateTime());
        else if (const QString cbc = data.FieldByName(QStringLiteral("Cbc")).AsString().trimmed(); !cbc.isEmpty())
            text = QStringLiteral("  ") + cbc;
    });
    // The first source that applies wins: a nonzero PlpCode, then the document's own name in
    // NameDoc, and last the kind derived from the table id. Totals and pair sums leave early with
    // their stored text.
    query->SetOnGetText(QStringLiteral("HTable_Id"), [lineOf](const TLwField& f, QString& text, bool) {
        const TLwQuery& data = f.DataSet();
        text = f.AsString().trimmed();
        if (!lineOf(f))
            return;
        if (data.FieldByName(QStringLiteral("PlpCode")).AsInteger() != 0)
            text = QStringLiteral("Заявка на кассовый расход");
        else if (const QString name = data.FieldByName(QStringLiteral("NameDoc")).AsString().trimmed(); !name.isEmpty())
            text = name;
        else {
            TTableIdGetText kinds;
            kinds.ShowHead = true;
            text = kinds.TextOf(text);
        }
    });
    for (const char* name : {"DateDoc"})
        query->SetOnGetText(QString::fromLatin1(name), [](const TLwField& f, QString& text, bool) {
            text = f.IsNull() ? QString() : DateToStrDMY(f.AsDateTime());
        });
}

bool TGridJO0511802::PrintForm(bool preview)
{
    if (!HasRows())
        return false;
    TJournalOpsForm form;
    form.Rows = GetDataSet();
    form.JournalName = Remembered().Journals.isEmpty() ? QString() : RememberedJournalName();
    // Names the accounts the report was built on: the journal's own list when that choice is on,
    // otherwise the typed one, joined as in "201,302".
    form.AccountText =
        (Remembered().ByJournalAccounts ? Remembered().JournalAccounts : Remembered().Accounts).join(u',');
    form.PeriodText = PeriodToStr(false, Cond.DateBeg, Cond.DateEnd);
    form.BudgetName = Cond.BudCode != 0 ? CurBudName() : QString();
    // The form works on the window's live dataset, so the current row is saved and restored,
    // whether or not printing succeeded.
    const TBookmark mark = GetDataSet()->GetBookmark();
    const bool printed = RunFormReport(form, preview);
    GetDataSet()->GotoBookmark(mark);
    return printed;
}

// A non-empty fileName makes Print write the workbook there. The report lives only for this call
// and holds a bare pointer to the window.
bool TGridJO0511802::RunWorkbook(int kind, const QString& fileName)
{
    TRepZhoOper report(this);
    report.FileName = fileName;
    return RunXLSimpleReport(report, kind);
}

void RegisterJournalOpsCommands()
{
    RegisterPayrollCommand(QStringLiteral("nBuhJo0511802"),
                           [](QWidget* main) { OpenAccReport(new TGridJO0511802(main)); });
}
