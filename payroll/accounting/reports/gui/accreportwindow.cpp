/*
 * Supplies the common part of the accounting reports: the filter dialog and the window that runs a
 * report. The window starts with Cond from the report context, and CheckCanOpen lets the derived
 * class ask its dialog, which loads Cond through SetCond and returns the choices through GetCond.
 * PrepareOpen then builds the work table and opens the select on it within one transaction. In the
 * dialog an account and a group exclude each other, so choosing one clears the other. A title of
 * several lines is kept for the print and flattened for the window.
 */
#include "payroll/accounting/reports/gui/accreportwindow.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/validate.h"
#include "libmain/db/lwquery.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/refs/coubranches.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

// The row's layout is always a QHBoxLayout, which the constructor's cast for the period row relies
// on. An empty caption still takes the label's minimum width, so check boxes added without a
// caption line up with the editors.
QWidget* NewRow(QWidget* parent, const QString& caption, QLabel** label = nullptr)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(caption, row);
    text->setMinimumWidth(110);
    layout->addWidget(text);
    if (label)
        *label = text;
    return row;
}

TLwEditCustom* NewAccEditor(QWidget* parent, const char* name, const QString& hint)
{
    auto* edit = new TLwEditCustom(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Typed text is limited to the same length for accounts and groups.
    edit->setMaxLength(PathWidth());
    edit->SetButtonEditStyle(TLwButtonEditStyle::LwBESCustom);
    edit->SetButtonHint(hint);
    return edit;
}

} // namespace

// --- the filter dialog family ---

TFormFltAcc::TFormFltAcc(bool withSources, QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormFltAcc"));
    DbBound = false;
    FixedCaptions = true;
    SetBaseCaption(QStringLiteral("Фильтр"));
    setWindowTitle(QStringLiteral("Фильтр"));
    auto* body = new QVBoxLayout(Body());

    QWidget* period = NewRow(Body(), QStringLiteral("За период"));
    eDateBeg_ = new TDateEdit(period);
    eDateBeg_->setObjectName(QStringLiteral("EDateBeg"));
    eDateBeg_->Required = true;
    eDateEnd_ = new TDateEdit(period);
    eDateEnd_->setObjectName(QStringLiteral("EDateEnd"));
    eDateEnd_->Required = true;
    auto* periodLayout = static_cast<QHBoxLayout*>(period->layout());
    periodLayout->addWidget(eDateBeg_);
    periodLayout->addWidget(new QLabel(QStringLiteral("по"), period));
    periodLayout->addWidget(eDateEnd_);
    periodLayout->addStretch();
    body->addWidget(period);

    QWidget* accRow = NewRow(Body(), QStringLiteral("Баз.счет"));
    eAcc_ = NewAccEditor(accRow, "EAcc", QStringLiteral("Выбрать счет из плана счетов"));
    accRow->layout()->addWidget(eAcc_);
    body->addWidget(accRow);
    // setText does not emit editingFinished, so a value picked from the book has to call AccChosen
    // itself; the connection below covers typed text.
    eAcc_->OnButtonClick = [this](QObject*) {
        if (PickFromBook(kPlanRefNumber, eAcc_))
            AccChosen();
    };
    connect(eAcc_, &QLineEdit::editingFinished, this, [this] { AccChosen(); });

    groupRow_ = NewRow(Body(), QStringLiteral("Группа"));
    groupRow_->setObjectName(QStringLiteral("GroupRow"));
    eGrp_ = NewAccEditor(groupRow_, "ECurGrp", QStringLiteral("Выбрать группу счетов"));
    groupRow_->layout()->addWidget(eGrp_);
    body->addWidget(groupRow_);
    // As with the account, a cancelled pick changes nothing and so must not clear the other field.
    eGrp_->OnButtonClick = [this](QObject*) {
        if (PickFromBook(kAccGroupRefNumber, eGrp_))
            GroupChosen();
    };
    connect(eGrp_, &QLineEdit::editingFinished, this, [this] { GroupChosen(); });

    // Without sources srcBox_ stays null and srcChecks_ empty, and the other methods test for
    // that.
    if (withSources) {
        srcBox_ = new QGroupBox(QStringLiteral("Источник финансирования"), Body());
        srcBox_->setObjectName(QStringLiteral("SrcFinBox"));
        auto* box = new QVBoxLayout(srcBox_);
        const char* names[] = {"ESrcFinBudget", "ESrcFinPD", "ESrcFinCS"};
        const QStringList captions = SrcFinNames();
        // The position gives the source number: check box i stands for source i + 1 in SetCond,
        // GetCond and SrcFinCheck, so names and captions must keep the same order.
        for (int i = 0; i < 3; ++i) {
            auto* check = new QCheckBox(captions[i], srcBox_);
            check->setObjectName(QString::fromLatin1(names[i]));
            box->addWidget(check);
            srcChecks_ << check;
        }
        body->addWidget(srcBox_);
    }

    QWidget* regRow = NewRow(Body(), QStringLiteral("RUZ"));
    regRow->setObjectName(QStringLiteral("RegRow"));
    eReg_ = new QComboBox(regRow);
    eReg_->setObjectName(QStringLiteral("EReg"));
    eReg_->setEditable(false);
    regRow->layout()->addWidget(eReg_);
    body->addWidget(regRow);

    SetMode(kOpChange);
    // Inside a constructor a call resolves to this class's GetOkCaption, so a derived dialog's
    // version would not be used here.
    BtnOk()->setText(GetOkCaption());
}

QString TFormFltAcc::GetOkCaption() const
{
    return QStringLiteral("Применить");
}

// Elements count from 1, as the source numbers do: 1 gives srcChecks_[0]. A number out of range,
// or a dialog without sources, gives nullptr.
QCheckBox* TFormFltAcc::SrcFinCheck(int element) const
{
    return element >= 1 && element <= srcChecks_.size() ? srcChecks_[element - 1] : nullptr;
}

// Puts the control below the rows already there and makes the row its parent, so a caller may
// create it without one and need not delete it.
void TFormFltAcc::AddRow(const QString& caption, QWidget* control)
{
    QWidget* row = NewRow(Body(), caption);
    control->setParent(row);
    row->layout()->addWidget(control);
    static_cast<QVBoxLayout*>(Body()->layout())->addWidget(row);
}

// Inserts at position 0, above the source check boxes. In a dialog without the box the control
// gets no parent and stays with the caller.
void TFormFltAcc::AddToSources(QWidget* control)
{
    if (!srcBox_)
        return;
    control->setParent(srcBox_);
    static_cast<QVBoxLayout*>(srcBox_->layout())->insertWidget(0, control);
}

void TFormFltAcc::SetCond(const TAccReportCond& cond)
{
    // Remembered before the texts are filled, because both SetCond and GetCond drop the group when
    // the report offers none.
    groupsAvailable_ = cond.GroupsAvailable;
    groupRow_->setVisible(groupsAvailable_);
    eDateBeg_->SetDate(cond.DateBeg);
    eDateEnd_->SetDate(cond.DateEnd);
    eAcc_->setText(cond.BaseAcc.trimmed());
    eGrp_->setText(groupsAvailable_ ? cond.Group.trimmed() : QString());
    for (int i = 0; i < srcChecks_.size(); ++i)
        srcChecks_[i]->setChecked(cond.SrcFin.contains(i + 1));
    // The RUZ the user may see, the condition's first; only a user of the
    // head RUZ chooses.
    eReg_->clear();
    for (const QString& line : CouLookupItems(cond.Reg, 1, false, false, CurCou() == GetHeadCouCode())) {
        // Split at the last semicolon, so a name may contain others: "A;B;5" gives the name "A;B"
        // and the code 5.
        const int semicolon = line.lastIndexOf(u';');
        eReg_->addItem(line.left(semicolon), line.mid(semicolon + 1).toInt());
    }
    // The condition's RUZ may be absent from the list. Adding it keeps a valid current index,
    // without which GetCond could not return the same RUZ.
    if (eReg_->findData(cond.Reg) < 0)
        eReg_->insertItem(0, FormatCouName(cond.Reg), cond.Reg);
    eReg_->setCurrentIndex(eReg_->findData(cond.Reg));
    // A disabled combo box keeps its current item, so GetCond still reads the RUZ for a user who
    // may not choose.
    eReg_->setEnabled(CurCou() == GetHeadCouCode());
}

// Writes only what the dialog shows. Without the sources box cond.SrcFin is left as it was; with
// the box and nothing checked it becomes empty.
void TFormFltAcc::GetCond(TAccReportCond& cond) const
{
    cond.DateBeg = eDateBeg_->Date();
    cond.DateEnd = eDateEnd_->Date();
    cond.BaseAcc = eAcc_->text().trimmed();
    cond.Group = groupsAvailable_ ? eGrp_->text().trimmed() : QString();
    if (srcBox_) {
        cond.SrcFin.clear();
        for (int i = 0; i < srcChecks_.size(); ++i)
            if (srcChecks_[i]->isChecked())
                cond.SrcFin.insert(i + 1);
    }
    if (eReg_->currentIndex() >= 0)
        cond.Reg = eReg_->currentData().toInt();
}

void TFormFltAcc::showEvent(QShowEvent* event)
{
    // The mark is the dialog's own business from now on: set again in the
    // check, and only while no group stands in for the account.
    eAcc_->Required = false;
    TChildFormAvto::showEvent(event);
}

void TFormFltAcc::AccChosen()
{
    // An empty editor also reports editingFinished when the user just leaves it, and that must not
    // wipe a chosen group. clear() emits no editingFinished, so the two handlers do not set each
    // other off.
    if (!eAcc_->text().trimmed().isEmpty() && groupRow_->isVisible())
        eGrp_->clear();
}

void TFormFltAcc::GroupChosen()
{
    if (!eGrp_->text().trimmed().isEmpty())
        eAcc_->clear();
}

bool TFormFltAcc::PickFromBook(int number, TLwEditCustom* editor)
{
    TCustomRef* book = RefByNumber(number);
    if (!book)
        return false;
    // The search starts from the editor's current text. The editor is changed only when the lookup
    // succeeds with a shifr that is not blank, and the result tells the caller whether to clear
    // the other field.
    QVariant code = book->EmptyCode();
    QString shifr = editor->text().trimmed();
    QString name;
    if (!book->Lookup(false, false, false, true, code, shifr, name) || shifr.trimmed().isEmpty())
        return false;
    editor->setText(shifr.trimmed());
    return true;
}

bool TFormFltAcc::CheckAll()
{
    // The account is demanded only for the length of this check. With AccRequired set, an entered
    // group lifts the demand, while a hidden group row keeps it whatever its text. The date range
    // is tested only once the base check has passed.
    eAcc_->Required = AccRequired && (!groupRow_->isVisible() || eGrp_->text().trimmed().isEmpty());
    const bool ok = TChildFormAvto::CheckAll() && ValidateDateRange(eDateBeg_, eDateEnd_);
    eAcc_->Required = false;
    return ok;
}

// Returns true only when the user accepts; the caller then reads the controls, which still hold
// their values after the dialog has closed.
bool RunFilterDialog(TFormFltAcc& dialog)
{
    dialog.OpenWith(kOpChange, nullptr);
    return RunModal(dialog) == QDialog::Accepted;
}

// --- the report window ---

TAccReportWindow::TAccReportWindow(QWidget* parent) : TGridTools(parent)
{
    qSelect()->SetDatabaseName(BuhDatabaseName());
    // The dialog is the report's own: the list's filter pages stay out.
    Filtered = false;
    StoreFiltered = false;
    // One set serves twice: the operations receive it with the filter alone, then view, print and
    // export are added for the rights. No editing right is included.
    TActionSet ops;
    ops.set(kOpFilter);
    SetOperations(ops);
    ops.set(kOpView);
    ops.set(kOpPrint);
    ops.set(kOpExport);
    SetRights(ops);
    // Read at construction, so whoever opens the window can still replace values in Cond before
    // Execute.
    Cond = CondFromContext();
    resize(900, 520);
}

bool TAccReportWindow::CheckCanOpen()
{
    // The order matters: the dialog appears only if the base class allows opening, and cancelling
    // it stops the window from opening.
    return TGridTools::CheckCanOpen() && AskFilter();
}

void TAccReportWindow::PrepareOpen()
{
    // The previous result is closed first, since the build is about to replace the data it was
    // read from.
    SetDataSetActive(false);
    TLwQuery work(qSelect()->DatabaseName());
    // The build, the base preparation and the opening share one transaction, so the select reads
    // the work table that this very build filled. Moving the opening out of the block would break
    // that tie.
    RunReportTransaction(work, [&] {
        BuildReport(work);
        TGridTools::PrepareOpen();
        SetDataSetActive(true);
    });
}

void TAccReportWindow::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Set after the base call so that the report's select replaces whatever SQL the base prepared.
    qSelect()->SetSql(SelectLines());
}

void TAccReportWindow::UpdateCaption()
{
    // The budget's name is passed only when the condition is limited to a budget; a zero BudCode
    // passes an empty string.
    setWindowTitle(ReportCaption(ReportTitle(), Cond.DateBeg, Cond.DateEnd, Cond.BudCode ? CurBudName() : QString(),
                                 CaptionAfterPeriod()));
}

void TAccReportWindow::changeEvent(QEvent* event)
{
    TGridTools::changeEvent(event);
    // The setWindowTitle below raises this same event again. Without the flag that inner call
    // would see a title with no line breaks and empty the PrintCaption just stored.
    if (event->type() != QEvent::WindowTitleChange || oneLining_)
        return;
    const QString title = windowTitle();
    const bool lines = title.contains(u'\r') || title.contains(u'\n');
    // The print takes the caption as it was made, lines and all, unless
    // the window made a heading of its own for it.
    if (PrintCaption.isEmpty() || PrintCaption == printedCaption_) {
        // The stored copy shows later whether PrintCaption is still the one set here. A heading
        // assigned by the window differs from it and is left alone.
        printedCaption_ = lines ? title : QString();
        PrintCaption = printedCaption_;
    }
    if (!lines)
        return;
    // For "A \r B" the print keeps the text as it is and the window shows "A B", as the spaces
    // around the break go with it. The guard resets the flag on leaving.
    QScopedValueRollback<bool> guard(oneLining_, true);
    setWindowTitle(
        QString(title).replace(QRegularExpression(QStringLiteral("\\s*[\\r\\n]+\\s*")), QStringLiteral(" ")));
}

void TAccReportWindow::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
}

QString TAccReportWindow::GetMoneyFormat() const
{
    return QStringLiteral("#,##0.00;; ");
}

// Gives an empty name when there is no grid, no selected column or no data set. DrillDown must
// accept that: the turnover report ignores it, and the operations report does not use the field.
QString TAccReportWindow::CurrentFieldName() const
{
    ILwDBGrid* grid = GetGrid();
    if (!grid || grid->GetSelectedField() < 0 || !GetDataSet())
        return QString();
    return GetDataSet()->FieldName(grid->GetSelectedField());
}

void TAccReportWindow::GridDblClick()
{
    // DrillDown reads the current row's values, so an empty report stops here.
    if (!HasRows())
        return;
    DrillDown(CurrentFieldName());
}

// Takes over the window, which must be created with new; the caller should not use the pointer
// afterwards.
void OpenAccReport(TAccReportWindow* window)
{
    window->IsChild = true;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Execute();
    // A window that never appeared, as after a cancelled filter, gets no close to trigger
    // WA_DeleteOnClose, so it is deleted here. A visible one deletes itself when closed.
    if (!window->isVisible())
        delete window;
}
