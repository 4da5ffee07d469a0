/*
 * Shows the pay slip settings as tabs and edits them. Each list tab is a TRLPage that knows only
 * its grid and buttons; TRLSetForm gives it a ReadRows function for the query and an Operate
 * function that opens a card or an input box. The cards write through TrySave, which runs the
 * settings store and keeps the card open on a refusal. List edits are therefore written at once
 * and leaving the window does not undo them, while the two check boxes wait for the window's own
 * OK. The value list in a row links the two functions, so its order must match the indexes Operate
 * reads.
 */
#include "payroll/reports/gui/rlsetform.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/rowversion.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/core/zprights.h"
#include "payroll/defs/gui/selectnucodes.h"
#include "payroll/reports/payslipsettings.h"
#include "payroll/work/wgbkarm.h"
#include "platform/dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace {

// The rows of a statement as cell texts and values.
QList<TRLPage::Row> ReadSql(const QString& sql, const std::function<TRLPage::Row(const TLwQuery&)>& row)
{
    QList<TRLPage::Row> rows;
    TLwQuery query;
    query.SetSqlText(sql);
    // A query that fails gives no rows, so the page shows an empty grid.
    if (!TryRunQuery(&query, true))
        return rows;
    for (query.First(); !query.Eof(); query.Next())
        rows << row(query);
    return rows;
}

QString CodeText(const TLwQuery& q, const char* field)
{
    // Null becomes empty text. The outer joins below produce such nulls when a row's code has no
    // record in ZpNu.
    const TLwField f = q.FieldByName(QString::fromLatin1(field));
    return f.IsNull() ? QString() : f.AsString();
}

// The name of a payroll code; empty when there is none.
QString CodeName(int code)
{
    TLwQuery query;
    query.SetSqlText(QStringLiteral("SELECT Name FROM ZpNu WHERE Code=") + SqlInt(code));
    // Empty text has three causes here: no such code, a failed query, or a code whose name is
    // blank. Callers that must tell a missing code from a nameless one run a second query.
    if (!TryRunQuery(&query, true) || query.RowCount() == 0)
        return QString();
    return query.Field(0).AsString();
}

// The number RefByNumber takes to find the codes book.
constexpr int kCodesBook = 210;

// A code editor with the button that chooses the code from the codes book
// and the code's name beside it.
QLineEdit* AddCodeEdit(QFormLayout* form, const char* name, const QString& caption, int code)
{
    auto* row = new QWidget;
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(row);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setValidator(new QIntValidator(0, 32767, edit));
    edit->setMaximumWidth(80);
    auto* choose = new QToolButton(row);
    choose->setObjectName(QString::fromLatin1(name) + QStringLiteral("Book"));
    choose->setText(QStringLiteral("..."));
    choose->setFocusPolicy(Qt::NoFocus);
    QObject::connect(choose, &QToolButton::clicked, edit, [edit] {
        TCustomRef* book = RefByNumber(kCodesBook);
        // The button stays enabled beside a read-only editor, so the click itself has to be
        // refused here.
        if (!book || edit->isReadOnly())
            return;
        // The typed code is the starting choice, 0 when the editor is empty. The text is replaced
        // only when the book confirms a code above 0.
        QVariant chosen = edit->text().toInt();
        QString text;
        if (book->SelectRecord(chosen, text, false, true) && chosen.toInt() > 0)
            edit->setText(QString::number(chosen.toInt()));
    });
    auto* label = new QLabel(row);
    label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Name"));
    box->addWidget(edit);
    box->addWidget(choose);
    box->addWidget(label, 1);
    // Connected before the first setText below, so that an initial code already brings up its
    // name. In the other order the label would stay empty until the clerk typed something.
    QObject::connect(edit, &QLineEdit::textChanged, label,
                     [label](const QString& text) { label->setText(CodeName(text.toInt())); });
    if (code > 0)
        edit->setText(QString::number(code));
    form->addRow(caption, row);
    return edit;
}

// A typed code that names a payroll code; otherwise the user is told and
// the editor gets the focus.
bool CheckCode(QLineEdit* edit)
{
    // An empty editor reads as 0. Zero fails without a message and just moves the focus; the error
    // text is kept for a positive code that was not found.
    const int code = edit->text().toInt();
    if (code > 0 && !CodeName(code).isNull() && !CodeName(code).isEmpty())
        return true;
    // CodeName came back empty, which may only mean a blank name. Asking for the record itself
    // lets a nameless but existing code pass.
    if (code > 0) {
        TLwQuery query;
        query.SetSqlText(QStringLiteral("SELECT 1 FROM ZpNu WHERE Code=") + SqlInt(code));
        if (TryRunQuery(&query, true) && query.RowCount() > 0)
            return true;
        ShowError(QStringLiteral("Нет кода Н/У ") + QString::number(code));
    }
    edit->setFocus();
    return false;
}

QDialogButtonBox* AddButtons(QDialog* dialog, QBoxLayout* layout, bool viewOnly)
{
    auto* buttons = new QDialogButtonBox(dialog);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setVisible(!viewOnly);
    auto* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    // QDialog::accept is virtual, so this connection reaches the card's own accept, where the
    // checks and the write are done.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

QString ModeCaption(const QString& caption, int mode)
{
    switch (mode) {
    case kOpAdd:
        return QStringLiteral("Добавление: ") + caption;
    case kOpChange:
        return QStringLiteral("Изменение: ") + caption;
    case kOpDelete:
        return QStringLiteral("Удаление: ") + caption;
    default:
        return caption;
    }
}

// A refused save is said; the card stays open.
bool Saved(const TRlSaveResult& result, QDialog* card)
{
    if (result.ok)
        return true;
    if (!result.message.isEmpty())
        ShowError(result.message);
    // The focus is given as an object name, so the names set in the card constructors, such as
    // "ESrc" or "ECodes", are part of the agreement with the store. A name that no child has
    // leaves the focus where it was.
    if (!result.focus.isEmpty())
        if (auto* w = card->findChild<QWidget*>(result.focus))
            w->setFocus();
    return false;
}

// Runs a card's write; a database error is shown and refuses the save.
template <class F>
bool TrySave(QDialog* card, F write)
{
    // The query and the store live for this one call. The write gets the store and returns its
    // result, which Saved turns into a message, a focus change and the answer whether the card may
    // close.
    try {
        TLwQuery query;
        TPaySlipSettingsStore store(query);
        return Saved(write(store), card);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}

} // namespace

TRLPage::TRLPage(const QString& name, const QStringList& captions, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("Добавить"), this);
    add_->setObjectName(QStringLiteral("BtnAdd"));
    change_ = new QPushButton(QStringLiteral("Изменить"), this);
    change_->setObjectName(QStringLiteral("BtnChange"));
    delete_ = new QPushButton(QStringLiteral("Удалить"), this);
    delete_->setObjectName(QStringLiteral("BtnDelete"));
    for (QPushButton* b : {add_, change_, delete_})
        bar->addWidget(b);
    bar->addStretch(1);
    layout->addLayout(bar);
    grid_ = new QTableWidget(0, int(captions.size()), this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setHorizontalHeaderLabels(captions);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->hide();
    layout->addWidget(grid_, 1);
    connect(add_, &QPushButton::clicked, this, [this] { Run(kOpAdd); });
    connect(change_, &QPushButton::clicked, this, [this] { Run(kOpChange); });
    connect(delete_, &QPushButton::clicked, this, [this] { Run(kOpDelete); });
    // A double click works as Change, but it does not pass through the button, so the button's
    // enabled state is asked here. Otherwise a viewer could open a card.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] {
        if (change_->isEnabled())
            Run(kOpChange);
    });
}

void TRLPage::Reload()
{
    // Taken before the row count changes, since shrinking the grid can move the current row.
    const int current = grid_->currentRow();
    // Run finds the values of a row by its grid position, so rows_[r] must stay grid row r.
    // Sorting the grid by itself would make an operation hit another row.
    rows_ = ReadRows ? ReadRows() : QList<Row>();
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r)
        for (int c = 0; c < rows_[r].cells.size(); ++c)
            grid_->setItem(r, c, new QTableWidgetItem(rows_[r].cells[c]));
    // Keeps the clerk's place within the new bounds. If the last of five rows (index 4) was
    // deleted, four remain and the clamp to 0..3 selects index 3. On the first load the current
    // row is -1 and becomes 0.
    if (!rows_.isEmpty())
        grid_->setCurrentCell(std::clamp(current, 0, int(rows_.size()) - 1), 0);
    grid_->resizeColumnsToContents();
}

// Editing rights disable the buttons, while Add disappears altogether on a page whose set of rows
// is fixed.
void TRLPage::SetEditable(bool on, bool canAdd)
{
    add_->setVisible(canAdd);
    add_->setEnabled(on);
    change_->setEnabled(on);
    delete_->setEnabled(on);
}

void TRLPage::Run(int op)
{
    const int row = grid_->currentRow();
    // Change and delete need a current row. In an empty grid it is -1 and the click does nothing.
    if (op != kOpAdd && (row < 0 || row >= rows_.size()))
        return;
    const QList<QVariant> values = op == kOpAdd ? QList<QVariant>() : rows_[row].values;
    if (!Operate)
        return;
    // Read again also after a refusal: the clerk then sees what another
    // clerk saved in between.
    Operate(op, values);
    Reload();
}

// The old pair of codes and the version are kept as the list read them, because the save needs to
// know which row was opened as well as what is now in the editors. For an add they are 0, 0 and an
// empty version.
TRLHourForm::TRLHourForm(int mode, int src, int dst, const QString& version, QWidget* parent)
    : QDialog(parent), mode_(mode), oldSrc_(src), oldDst_(dst), version_(version)
{
    setObjectName(QStringLiteral("RLHourForm"));
    setWindowTitle(ModeCaption(QStringLiteral("Выбор кода для вывода часов"), mode));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ESrc = AddCodeEdit(form, "ESrc", QStringLiteral("Печатать с часами"), src);
    EDst = AddCodeEdit(form, "EDst", QStringLiteral("Брать часы от кода"), dst);
    layout->addLayout(form);
    AddButtons(this, layout, false);
    // Read-only also stops the "..." buttons, which check this flag before opening the book.
    ESrc->setReadOnly(mode == kOpDelete);
    EDst->setReadOnly(mode == kOpDelete);
}

void TRLHourForm::accept()
{
    // A delete skips the checks, so a row that names a code absent from ZpNu does not get stuck in
    // this card.
    if (mode_ != kOpDelete) {
        // Both codes are needed; the hours code is asked first.
        if (EDst->text().toInt() == 0) {
            EDst->setFocus();
            return;
        }
        if (ESrc->text().toInt() == 0) {
            ESrc->setFocus();
            return;
        }
        // The check stops at the first bad code, so the clerk gets one message and the focus stays
        // on that editor.
        if (!CheckCode(ESrc) || !CheckCode(EDst))
            return;
    }
    const int src = ESrc->text().toInt(), dst = EDst->text().toInt();
    if (TrySave(this,
                [&](TPaySlipSettingsStore& s) { return s.SaveHourRow(mode_, oldSrc_, oldDst_, src, dst, version_); }))
        QDialog::accept();
}

TRLInfoForm::TRLInfoForm(int mode, int code, int column, bool takeMax, const QString& version, QWidget* parent)
    : QDialog(parent), mode_(mode), oldCode_(code), version_(version)
{
    setObjectName(QStringLiteral("RLInfoForm"));
    setWindowTitle(ModeCaption(QStringLiteral("Справочный код"), mode));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ENU = AddCodeEdit(form, "ENU", QStringLiteral("Код Н/У"), code);
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    // The combo index is itself the column number that is saved, so the items have to be added in
    // the order 0, 1, 2.
    for (int c = 0; c < 3; ++c)
        cbType->addItem(PaySlipColumnCaption(c));
    // A stored column outside 0..2 is shown as the nearest one: 7 would select the item with index
    // 2.
    cbType->setCurrentIndex(std::clamp(column, 0, 2));
    form->addRow(QStringLiteral("Колонка"), cbType);
    EIsMax = new QCheckBox(QStringLiteral("Брать максимальное значение"), this);
    EIsMax->setObjectName(QStringLiteral("EIsMax"));
    EIsMax->setChecked(takeMax);
    form->addRow(EIsMax);
    layout->addLayout(form);
    AddButtons(this, layout, false);
    // The casts give the braced list a single element type. With three different pointer types the
    // loop would not compile.
    for (QWidget* w : {static_cast<QWidget*>(ENU), static_cast<QWidget*>(cbType), static_cast<QWidget*>(EIsMax)})
        w->setEnabled(mode != kOpDelete);
}

void TRLInfoForm::accept()
{
    if (mode_ != kOpDelete && !CheckCode(ENU))
        return;
    const int code = ENU->text().toInt();
    if (TrySave(this, [&](TPaySlipSettingsStore& s) {
            return s.SaveInfoRow(mode_, oldCode_, code, cbType->currentIndex(), EIsMax->isChecked(), version_);
        }))
        QDialog::accept();
}

TFormRLList::TFormRLList(int mode, int role, const QString& codes, const QString& version, QWidget* parent)
    : QDialog(parent), mode_(mode), oldRole_(role), version_(version)
{
    setObjectName(QStringLiteral("FormRLList"));
    setWindowTitle(ModeCaption(QStringLiteral("Дополнительные коды"), mode));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    eNuCode = new QComboBox(this);
    eNuCode->setObjectName(QStringLiteral("eNuCode"));
    // The role is stored as item data and read back from there on saving, so the save does not
    // depend on the position in the list.
    for (int r = 0; r <= 5; ++r)
        eNuCode->addItem(PaySlipCodeListCaption(r), r);
    // findData returns -1 for a role that is not among the items; the first item is then selected.
    // An add passes role 0.
    eNuCode->setCurrentIndex(std::max(0, eNuCode->findData(role)));
    form->addRow(QStringLiteral("Название"), eNuCode);
    auto* codesRow = new QHBoxLayout;
    ECodes = new QLineEdit(codes, this);
    ECodes->setObjectName(QStringLiteral("ECodes"));
    ECodes->setMaxLength(1024);
    BtnCodes = new QPushButton(QStringLiteral("..."), this);
    BtnCodes->setObjectName(QStringLiteral("BtnCodes"));
    BtnCodes->setToolTip(QStringLiteral("Выбрать коды Н/У"));
    BtnCodes->setAutoDefault(false);
    BtnCodes->setFocusPolicy(Qt::NoFocus);
    codesRow->addWidget(ECodes, 1);
    codesRow->addWidget(BtnCodes);
    form->addRow(QStringLiteral("Список кодов НУ"), codesRow);
    layout->addLayout(form);
    AddButtons(this, layout, false);
    eNuCode->setEnabled(mode != kOpDelete);
    ECodes->setReadOnly(mode == kOpDelete);
    BtnCodes->setEnabled(mode != kOpDelete);
    connect(BtnCodes, &QPushButton::clicked, this, [this] { ChooseCodes(true); });
}

bool TFormRLList::ChooseCodes(bool alwaysShow)
{
    // The text goes in as typed and comes back as the accepted list. If the selection is refused,
    // the editor keeps its text and gets the focus.
    QString codes = ECodes->text().trimmed();
    if (!SelectNuCodes(QStringLiteral("Настройка кодов Н/У для ") + eNuCode->currentText(), alwaysShow, codes,
                       QString(), AllNuTypes)) {
        ECodes->setFocus();
        return false;
    }
    ECodes->setText(codes);
    return true;
}

void TFormRLList::accept()
{
    // OK uses the same selection as the "..." button but without forcing the chooser open. A
    // delete needs no check of the list.
    if (mode_ != kOpDelete && !ChooseCodes(false))
        return;
    const int role = eNuCode->currentData().toInt();
    const QString codes = ECodes->text().trimmed();
    if (TrySave(this, [&](TPaySlipSettingsStore& s) { return s.SaveCodeList(mode_, oldRole_, role, codes, version_); }))
        QDialog::accept();
}

TRLSetForm::TRLSetForm(bool canChange, QWidget* parent) : QDialog(parent), canChange_(canChange)
{
    setObjectName(QStringLiteral("RLSetForm"));
    setWindowTitle(QStringLiteral("Настройка печати Расчетного листка"));
    resize(780, 440);
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages_, 1);

    auto* common =
        new TRLPage(QStringLiteral("pgMain"),
                    {QStringLiteral("Колонка"), QStringLiteral("Код Н/У"), QStringLiteral("Название")}, pages_);
    common->BtnDelete()->setText(QStringLiteral("Очистить"));
    common->BtnDelete()->setToolTip(QStringLiteral("Очистить Н/У"));
    common->ReadRows = [] {
        QList<TRLPage::Row> rows;
        TLwQuery query;
        TPaySlipSettingsStore store(query);
        // There is one row per role, also for a role without a code, so the grid is never a list
        // of stored records. Code 0 means unset and is shown as empty cells.
        for (int role : PaySlipTotalRoles()) {
            const int code = store.TotalCode(role);
            rows << TRLPage::Row{{PaySlipTotalCaption(role), code ? QString::number(code) : QString(),
                                  code ? CodeName(code) : QString()},
                                 {role, code, store.TotalVersion(role)}};
        }
        return rows;
    };
    common->Operate = [this](int op, const QList<QVariant>& values) {
        const int role = values.value(0).toInt();
        // The button "Очистить" arrives as a delete and leaves the code at 0, which is then
        // written for the role. Only a change asks for a new code.
        int code = 0;
        if (op == kOpChange) {
            // An unset code is offered as an empty input instead of "0".
            QString text = values.value(1).toInt() ? values.value(1).toString() : QString();
            if (!Dialogs().InputQuery(QStringLiteral("Код Н/У"), PaySlipTotalCaption(role), text))
                return false;
            code = text.trimmed().toInt();
            // As in CheckCode, an empty name alone is no proof that the code is missing, so the
            // record is looked up before the input is refused.
            if (CodeName(code).isEmpty()) {
                TLwQuery q;
                q.SetSqlText(QStringLiteral("SELECT 1 FROM ZpNu WHERE Code=") + SqlInt(code));
                if (code <= 0 || !TryRunQuery(&q, true) || q.RowCount() == 0) {
                    ShowError(QStringLiteral("Нет кода Н/У ") + text.trimmed());
                    return false;
                }
            }
        }
        try {
            TLwQuery query;
            // The version comes from the row as the page last read it, and goes to the store
            // together with the new code.
            const TRlSaveResult saved =
                TPaySlipSettingsStore(query).SetTotalCode(role, code, values.value(2).toString());
            if (!saved.ok) {
                ShowError(saved.message);
                return false;
            }
        } catch (const std::exception& e) {
            ShowQueryError(e);
            return false;
        }
        return true;
    };
    pages_->addTab(common, QStringLiteral("Общая настройка"));

    auto* hours = new TRLPage(QStringLiteral("pgHour"),
                              {QStringLiteral("Код Н/У"), QStringLiteral("Название"), QStringLiteral("Доп. код"),
                               QStringLiteral("Доп. название")},
                              pages_);
    // For Kind 2, NuCode is the code printed with hours and hCode the code the hours come from.
    // The outer joins keep a row in the list even if one of its codes is missing from ZpNu, so it
    // can still be changed or deleted.
    hours->ReadRows = [] {
        return ReadSql(
            QStringLiteral("SELECT s.NuCode, nu.Name zdname, s.hCode, h.Name hName, ")
                + RowVersionSql(QStringLiteral("s"))
                + QStringLiteral(" FROM zpRlSets s"
                                 " LEFT OUTER JOIN ZpNu nu ON nu.Code=s.NuCode LEFT OUTER JOIN ZpNu h ON h.Code=s.hCode"
                                 " WHERE s.Kind=2 ORDER BY s.NuCode, s.hCode"),
            [](const TLwQuery& q) {
                return TRLPage::Row{
                    {CodeText(q, "NuCode"), CodeText(q, "zdname"), CodeText(q, "hCode"), CodeText(q, "hName")},
                    {q.FieldByName(QStringLiteral("NuCode")).AsInteger(),
                     q.FieldByName(QStringLiteral("hCode")).AsInteger(), CodeText(q, "RowVer")}};
            });
    };
    hours->Operate = [this](int op, const QList<QVariant>& v) {
        // For an add the list is empty. QList::value then returns an invalid QVariant, which
        // converts to 0 and to empty text, so the same line opens a blank card.
        TRLHourForm card(op, v.value(0).toInt(), v.value(1).toInt(), v.value(2).toString(), this);
        return RunModal(card) == QDialog::Accepted;
    };
    pages_->addTab(hours, QStringLiteral("Выводить с часами"));

    auto* info = new TRLPage(QStringLiteral("pgInfo"),
                             {QStringLiteral("Код Н/У"), QStringLiteral("Название"), QStringLiteral("Колонка"),
                              QStringLiteral("Брать максимальный")},
                             pages_);
    // For Kind 3 the columns change their meaning: hCode holds the payroll code and NuCode the
    // number of the pay slip column. The join therefore goes over hCode, and a query copied from
    // the hours page would show wrong names.
    info->ReadRows = [] {
        return ReadSql(
            QStringLiteral("SELECT s.hCode, s.NuCode, nu.Name zdname, s.IsMax, ") + RowVersionSql(QStringLiteral("s"))
                + QStringLiteral(" FROM zpRlSets s"
                                 " LEFT OUTER JOIN ZpNu nu ON nu.Code=s.hCode WHERE s.Kind=3 ORDER BY s.hCode"),
            [](const TLwQuery& q) {
                const int column = q.FieldByName(QStringLiteral("NuCode")).AsInteger();
                const bool max = q.FieldByName(QStringLiteral("IsMax")).AsInteger() != 0;
                return TRLPage::Row{
                    {CodeText(q, "hCode"), CodeText(q, "zdname"), PaySlipColumnCaption(column),
                     max ? QStringLiteral("Да") : QStringLiteral("Нет")},
                    {q.FieldByName(QStringLiteral("hCode")).AsInteger(), column, max, CodeText(q, "RowVer")}};
            });
    };
    info->Operate = [this](int op, const QList<QVariant>& v) {
        TRLInfoForm card(op, v.value(0).toInt(), v.value(1).toInt(), v.value(2).toBool(), v.value(3).toString(), this);
        return RunModal(card) == QDialog::Accepted;
    };
    pages_->addTab(info, QStringLiteral("Справочная информация"));

    TLwQuery probe;
    // The page's query names the Codes column and would fail on a table without it, so the tab is
    // created only after this check.
    if (TPaySlipSettingsStore(probe).HasCodesColumn()) {
        auto* lists =
            new TRLPage(QStringLiteral("pgDop"), {QStringLiteral("Название"), QStringLiteral("Список кодов")}, pages_);
        lists->ReadRows = [] {
            return ReadSql(QStringLiteral("SELECT s.NuCode, s.Codes, ") + RowVersionSql(QStringLiteral("s"))
                               + QStringLiteral(" FROM zpRlSets s WHERE s.Kind=4 ORDER BY s.NuCode"),
                           [](const TLwQuery& q) {
                               // For Kind 4, NuCode holds the role of the list and not a payroll
                               // code.
                               const int role = q.FieldByName(QStringLiteral("NuCode")).AsInteger();
                               return TRLPage::Row{
                                   {PaySlipCodeListCaption(role), CodeText(q, "Codes")},
                                   {role, q.FieldByName(QStringLiteral("Codes")).AsString(), CodeText(q, "RowVer")}};
                           });
        };
        lists->Operate = [this](int op, const QList<QVariant>& v) {
            TFormRLList card(op, v.value(0).toInt(), v.value(1).toString(), v.value(2).toString(), this);
            return RunModal(card) == QDialog::Accepted;
        };
        pages_->addTab(lists, QStringLiteral("Дополнительные коды"));
    }

    auto* extra = new QWidget(pages_);
    extra->setObjectName(QStringLiteral("TabSheet1"));
    auto* extraLayout = new QVBoxLayout(extra);
    prNumVed_ = new QCheckBox(QStringLiteral("Печатать номера платежных ведомостей"), extra);
    prNumVed_->setObjectName(QStringLiteral("EPrNumVed"));
    prNumPP_ = new QCheckBox(QStringLiteral("Печатать номера платежных поручений"), extra);
    prNumPP_->setObjectName(QStringLiteral("EPrNumPP"));
    extraLayout->addWidget(prNumVed_);
    extraLayout->addWidget(prNumPP_);
    extraLayout->addStretch(1);
    pages_->addTab(extra, QStringLiteral("Дополнительная настройка"));
    // What was read is kept apart from the check boxes. accept compares against it to tell the
    // clerk's own change from one made elsewhere.
    readVed_ = TWgbkArm::GetPrintSheetNumbers();
    readPP_ = TWgbkArm::GetPrintPayOrderNumbers();
    prNumVed_->setChecked(readVed_);
    prNumPP_->setChecked(readPP_);
    prNumVed_->setEnabled(canChange);
    prNumPP_->setEnabled(canChange);

    // The tab with the check boxes is no TRLPage, so the cast gives null and skips it. The first
    // page gets no Add button, because its rows are the fixed roles.
    for (int i = 0; i < pages_->count(); ++i)
        if (auto* page = qobject_cast<TRLPage*>(pages_->widget(i))) {
            page->SetEditable(canChange, page != common);
            page->Reload();
        }

    auto* buttons = new QDialogButtonBox(this);
    // Viewing has nothing to save.
    if (canChange)
        buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtnOk"));
    auto* exit = buttons->addButton(QStringLiteral("Выход"), QDialogButtonBox::RejectRole);
    exit->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    pages_->setCurrentIndex(0);
    // Has to come after the tabs are added, since the width is computed from their titles.
    ShowEveryTitle();
}

void TRLSetForm::ShowEveryTitle()
{
    // Every page's title in sight at once, none behind the bar's arrows:
    // the window widens to its titles as far as the screen allows, and on
    // a screen narrower than that the titles close up.
    QTabBar* bar = pages_->tabBar();
    const QMargins margins = layout()->contentsMargins();
    const int around =
        margins.left() + margins.right() + 2 * pages_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // Without a screen there is no upper limit to the width.
    const int screenWidth = screen() ? screen()->availableGeometry().width() : std::numeric_limits<int>::max();
    if (bar->sizeHint().width() + around > screenWidth)
        bar->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 6px; }"));
    // The size hint is asked again because the style above may have narrowed the tabs. With titles
    // of 850, 24 around them, a width of 780 and a screen of 1920 the window becomes 874 wide;
    // titles of 700 leave it at 780. On a screen of 640 the inner max makes both bounds 780, as
    // std::clamp must not get an upper bound below the lower one.
    resize(std::clamp(bar->sizeHint().width() + around, width(), std::max(width(), screenWidth)), height());
}

TRLPage* TRLSetForm::Page(const QString& name) const
{
    // Null for a name no list page has, for example "pgDop" when that tab was not created, or
    // "TabSheet1", which is a plain widget.
    return findChild<TRLPage*>(name);
}

void TRLSetForm::accept()
{
    if (canChange_) {
        // Only a switch the clerk changed is written, and only while it
        // still holds what the window read: another clerk's save of it in
        // between is shown, not undone.
        const bool nowVed = TWgbkArm::GetPrintSheetNumbers();
        const bool nowPP = TWgbkArm::GetPrintPayOrderNumbers();
        const bool changedVed = prNumVed_->isChecked() != readVed_;
        const bool changedPP = prNumPP_->isChecked() != readPP_;
        // A switch changed elsewhere counts as a conflict only if the clerk changed it too. If it
        // was read as off, ticked here and meanwhile switched on by someone else, the message
        // appears; if the clerk left it alone, the other value simply stays.
        if ((changedVed && nowVed != readVed_) || (changedPP && nowPP != readPP_)) {
            ShowError(RowChangedMessage(QString()));
            // The present values become the new basis, so a second OK is judged against them. Both
            // boxes are reset, which means that a pending change of the other switch has to be
            // made again.
            readVed_ = nowVed;
            readPP_ = nowPP;
            prNumVed_->setChecked(nowVed);
            prNumPP_->setChecked(nowPP);
            // The clerk may be on another tab, so the one with the reset boxes is brought to the
            // front.
            pages_->setCurrentWidget(prNumVed_->parentWidget());
            return;
        }
        if (changedVed)
            TWgbkArm::SetPrintSheetNumbers(prNumVed_->isChecked());
        if (changedPP)
            TWgbkArm::SetPrintPayOrderNumbers(prNumPP_->isChecked());
    }
    QDialog::accept();
}

void ShowPaySlipSettings(QWidget* parent)
{
    // The right is read once on opening and stays in force for the life of the window.
    TRLSetForm form(ZpRights().Value(TZpRights::GeneralSettings), parent);
    RunModal(form);
}
