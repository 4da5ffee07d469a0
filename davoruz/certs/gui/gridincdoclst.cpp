/*
 * Shows one section of a certificate's lines in a table and edits them through a modal card. The
 * lines live in a TCertLines the caller supplies; the grid holds only order_, which maps each
 * table row to an index in that list, so it has to be rebuilt after every change to the lines. A
 * change runs the same way throughout: translate the row to an index, alter the list, call Fill,
 * then emit posted. The card works on its own copy of a line, and the grid copies it back only
 * when the card was accepted.
 */
#include "davoruz/certs/gui/gridincdoclst.h"

#include "davoruz/certs/docset.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/runquery.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>

namespace davoruz {

namespace {

// The titles also fix the number of columns, so their order and count have to match the cells that
// Fill writes for the same section.
QStringList SectionTitles(TCertSection section)
{
    switch (section) {
    case TCertSection::Incomes:
        return {QStringLiteral("Месяц"), QStringLiteral("Код дохода"), QStringLiteral("Сумма дохода"),
                QStringLiteral("Код вычета"), QStringLiteral("Сумма вычета")};
    case TCertSection::Deductions:
        return {QStringLiteral("Код вычета"), QStringLiteral("Сумма вычета")};
    case TCertSection::TaxPaid:
        return {QStringLiteral("Код ОКТМО"), QStringLiteral("КБК"), QStringLiteral("Перечисленный налог")};
    }
    return {};
}

QString SectionCaption(TCertSection section)
{
    switch (section) {
    case TCertSection::Incomes:
        return QStringLiteral("Доходы, облагаемые по ставке 13%");
    case TCertSection::Deductions:
        return QStringLiteral("4. Стандартные и имуществе налоговые вычеты");
    case TCertSection::TaxPaid:
        return QStringLiteral("6. Сведения о перечислении налога в бюджет");
    }
    return QString();
}

// The item has no owner until the caller passes it to setItem, which gives it to the table. Sums
// are aligned right, everything else left.
QTableWidgetItem* LineCell(const QString& text, bool money)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment((money ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return item;
}

QLineEdit* CardSum(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

} // namespace

// Zero gives an empty string, so an unused sum leaves its cell blank. The conversion to double
// serves the display text only; the stored amount stays a Currency.
QString CertMoneyText(Currency sum)
{
    return sum == Currency() ? QString() : FormatDisplayNumber(QStringLiteral("#,##0.00"), sum.ToDouble());
}

// --- the grid ---

TGridIncDocLst::TGridIncDocLst(TCertSection section, TCertLines* lines, QWidget* parent)
    : QWidget(parent), section_(section), lines_(lines)
{
    // The number is the section's own enum value, so the incomes grid is named GridIncDocLst3 and
    // the tax grid GridIncDocLst6.
    setObjectName(QStringLiteral("GridIncDocLst%1").arg(int(section)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    bar_ = new QToolBar(this);
    bar_->setObjectName(QStringLiteral("ButtonBar"));
    bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each button is an action on bar_ found again by its object name, which is how Button looks
    // it up. SetReadOnly goes through the same bar, so a button added here is disabled with the
    // others.
    const auto button = [this](const char* name, const QString& caption, const char* icon, auto run) {
        QAction* action = bar_->addAction(QIcon::fromTheme(QString::fromLatin1(icon)), caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, run);
    };
    button("BtnAdd", QStringLiteral("Добавить"), "list-add", &TGridIncDocLst::AddLine);
    button("BtnChange", QStringLiteral("Изменить"), "document-edit", &TGridIncDocLst::ChangeLine);
    button("BtnDelete", QStringLiteral("Удалить"), "list-remove", &TGridIncDocLst::DeleteLine);
    top->addWidget(bar_);
    // Only the incomes section gets the merge item. In the other sections merge_ stays null, which
    // is why SetReadOnly tests it.
    if (section == TCertSection::Incomes) {
        auto* menus = new QMenuBar(this);
        menus->setObjectName(QStringLiteral("MenuBar"));
        QMenu* utils = menus->addMenu(QStringLiteral("Утилиты"));
        utils->setObjectName(QStringLiteral("nUtils"));
        merge_ = utils->addAction(QStringLiteral("Объединить с отрицательным"));
        merge_->setObjectName(QStringLiteral("nMerge"));
        connect(merge_, &QAction::triggered, this, &TGridIncDocLst::MergeMarked);
        top->addWidget(menus);
    }
    top->addStretch();
    layout->addLayout(top);
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    const QStringList titles = SectionTitles(section);
    grid_->setColumnCount(int(titles.size()));
    grid_->setHorizontalHeaderLabels(titles);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be marked for merging, while changing and deleting work on the single
    // current row.
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Column 1 of the tax section holds the budget code, for which the card accepts up to 20
    // characters, hence the greater width.
    for (int c = 0; c < titles.size(); ++c)
        grid_->setColumnWidth(c, section == TCertSection::TaxPaid && c == 1 ? 190 : 110);
    // A double click bypasses the toolbar, so the disabled button would not stop it; the read-only
    // test inside ChangeLine does.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { ChangeLine(); });
    layout->addWidget(grid_, 1);
    // Fill reads through lines_ at once, so the list has to exist before the grid is constructed
    // and must outlive it.
    Fill();
}

QAction* TGridIncDocLst::Button(const QString& name) const
{
    for (QAction* action : bar_->actions())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

void TGridIncDocLst::SetReadOnly(bool on)
{
    readOnly_ = on;
    for (QAction* action : bar_->actions())
        action->setEnabled(!on);
    if (merge_)
        merge_->setEnabled(!on);
}

// Rebuilds the row map and all cells from the lines. Incomes and deductions share lines_->Lines
// and are told apart by their kind, while tax lines have a list of their own.
void TGridIncDocLst::Fill()
{
    const int current = LineOfRow(grid_->currentRow());
    order_ = section_ == TCertSection::TaxPaid
                 ? lines_->TaxOrder()
                 : lines_->OrderOf(section_ == TCertSection::Incomes ? kCertLineIncome : kCertLineDeduction);
    grid_->clearSelection();
    grid_->setRowCount(int(order_.size()));
    for (int row = 0; row < order_.size(); ++row) {
        const int i = order_.at(row);
        if (section_ == TCertSection::TaxPaid) {
            const TCertTaxLine& line = lines_->TaxLines.at(i);
            grid_->setItem(row, 0, LineCell(line.Okato, false));
            grid_->setItem(row, 1, LineCell(line.Cbc, false));
            grid_->setItem(row, 2, LineCell(CertMoneyText(line.LstSum), true));
            continue;
        }
        const TCertLine& line = lines_->Lines.at(i);
        if (section_ == TCertSection::Incomes) {
            // A month outside 1 to 12 gives a blank cell and is not passed to MonthName.
            grid_->setItem(row, 0,
                           LineCell(line.Month >= 1 && line.Month <= 12 ? MonthName(line.Month) : QString(), false));
            grid_->setItem(row, 1, LineCell(line.IncShifr, false));
            grid_->setItem(row, 2, LineCell(CertMoneyText(line.LstSum), true));
            grid_->setItem(row, 3, LineCell(line.DedShifr, false));
            grid_->setItem(row, 4, LineCell(CertMoneyText(line.DedSum), true));
        } else {
            grid_->setItem(row, 0, LineCell(line.DedShifr, false));
            grid_->setItem(row, 1, LineCell(CertMoneyText(line.DedSum), true));
        }
    }
    ShowLine(current);
}

// An empty table reports current row -1, which comes back as -1 here; callers test for a negative
// index before touching the lines.
int TGridIncDocLst::LineOfRow(int row) const
{
    return row >= 0 && row < order_.size() ? order_.at(row) : -1;
}

// NoUpdate moves the current cell without selecting it, so showing a line never marks it for a
// merge. A line that this section does not show, -1 included, falls back to the first row.
void TGridIncDocLst::ShowLine(int line)
{
    const int row = order_.indexOf(line);
    if (row >= 0)
        grid_->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
    else if (!order_.isEmpty())
        grid_->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
}

// Opens the card for a new or an existing line and writes the result back. When adding, the line
// argument is not used as an index. Cancelling returns before the lines are touched.
bool TGridIncDocLst::RunCard(int line, bool adding)
{
    TFormIncDocLst card(section_, this);
    if (section_ == TCertSection::TaxPaid)
        card.SetTaxLine(adding ? TCertTaxLine{0, DefaultOkato, DefaultCbc, Currency()} : lines_->TaxLines.at(line));
    else if (adding) {
        TCertLine fresh;
        // The kind decides which of the two sections sharing the list will show the line. The
        // month matters only to incomes and starts from the one remembered from the last line
        // added; deductions get 0.
        fresh.Kind = section_ == TCertSection::Incomes ? kCertLineIncome : kCertLineDeduction;
        fresh.Month = section_ == TCertSection::Incomes ? CertLineMonth() : 0;
        card.SetLine(fresh);
    } else
        card.SetLine(lines_->Lines.at(line));
    if (RunModal(card) != QDialog::Accepted)
        return false;
    // A changed line keeps its index, though sorting may move its row. A new line is appended, so
    // with four lines already present it gets index 4.
    int shown = line;
    if (section_ == TCertSection::TaxPaid) {
        if (adding) {
            lines_->TaxLines << card.TaxLine();
            shown = int(lines_->TaxLines.size()) - 1;
        } else
            lines_->TaxLines[line] = card.TaxLine();
    } else {
        if (adding) {
            lines_->Lines << card.Line();
            shown = int(lines_->Lines.size()) - 1;
            // The next new line of section 3 starts from this one's month.
            if (section_ == TCertSection::Incomes)
                CertLineMonth() = card.Line().Month;
        } else
            lines_->Lines[line] = card.Line();
    }
    // Fill has to come first because ShowLine searches the new order_. The signal goes last, when
    // the list and the table both hold the new values.
    Fill();
    ShowLine(shown);
    emit posted();
    return true;
}

// The read-only flag is tested here as well as on the button, since this method is public and can
// be called directly.
void TGridIncDocLst::AddLine()
{
    if (!readOnly_)
        RunCard(-1, true);
}

void TGridIncDocLst::ChangeLine()
{
    const int line = LineOfRow(grid_->currentRow());
    if (!readOnly_ && line >= 0)
        RunCard(line, false);
}

// Removes the current line only, whatever other rows are marked, and asks first. Later indexes
// shift down by one, so Fill must follow before any row is translated again.
void TGridIncDocLst::DeleteLine()
{
    const int line = LineOfRow(grid_->currentRow());
    if (readOnly_ || line < 0)
        return;
    if (Dialogs().MessageDlg(QStringLiteral("Удалить строку?"), TMsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return;
    if (section_ == TCertSection::TaxPaid)
        lines_->TaxLines.removeAt(line);
    else
        lines_->Lines.removeAt(line);
    Fill();
    emit posted();
}

// Hands the marked lines to MergeNegative as list indexes, not table rows. A non-empty answer is
// the reason for refusal: it is shown, and the table is not refilled and posted is not emitted.
void TGridIncDocLst::MergeMarked()
{
    if (readOnly_)
        return;
    QList<int> marked;
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows())
        marked << LineOfRow(index.row());
    int kept = -1;
    const QString refusal = lines_->MergeNegative(marked, &kept);
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        return;
    }
    // The row map is rebuilt before kept is looked up, since kept is an index into the lines as
    // they stand after the merge.
    Fill();
    ShowLine(kept);
    emit posted();
}

// --- the card of a line ---

TFormIncDocLst::TFormIncDocLst(TCertSection section, QWidget* parent) : TEditForm(parent), section_(section)
{
    setObjectName(QStringLiteral("FormIncDocLst%1").arg(int(section)));
    setWindowTitle(SectionCaption(section));
    BtnOk()->setText(QStringLiteral("Выполнить"));
    // Only the controls of the given section are created and the rest stay null, so SetLine,
    // SetTaxLine and BtnOkClick may touch a control only under the matching section.
    auto* form = new QFormLayout(Body());
    const auto combo = [this](const char* name) {
        auto* box = new QComboBox(Body());
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    try {
        if (section == TCertSection::Incomes) {
            eMonth_ = combo("EMonth");
            for (int month = 1; month <= 12; ++month)
                eMonth_->addItem(MonthName(month), month);
            eIncCode_ = combo("EIncCode");
            FillChoices(eIncCode_, CertIncomeChoices(), false);
            eLstSum_ = CardSum(Body(), "ELstSum");
            eDedCode_ = combo("EDedCode");
            eDedSum_ = CardSum(Body(), "EDedSum");
            form->addRow(QStringLiteral("Месяц"), eMonth_);
            form->addRow(QStringLiteral("Код дохода"), eIncCode_);
            form->addRow(QStringLiteral("Сумма дохода"), eLstSum_);
            form->addRow(QStringLiteral("Код вычета"), eDedCode_);
            form->addRow(QStringLiteral("Сумма вычета"), eDedSum_);
            // Connected once the deduction box exists, because IncomeChanged refills it.
            connect(eIncCode_, &QComboBox::currentIndexChanged, this, &TFormIncDocLst::IncomeChanged);
        } else if (section == TCertSection::Deductions) {
            eDedCode_ = combo("EDedCode");
            // deductions_ is kept in the same order as the box, so that BtnOkClick can find the
            // sub-kind by position.
            deductions_ = CertStdDeductionChoices();
            FillChoices(eDedCode_, deductions_, false);
            eDedSum_ = CardSum(Body(), "EDedSum");
            form->addRow(QStringLiteral("Код вычета"), eDedCode_);
            form->addRow(QStringLiteral("Сумма вычета"), eDedSum_);
        } else {
            eLstSum_ = CardSum(Body(), "ELstSum");
            eOkato_ = new QLineEdit(Body());
            eOkato_->setObjectName(QStringLiteral("EOkato"));
            eOkato_->setMaxLength(11);
            eCbc_ = new QLineEdit(Body());
            eCbc_->setObjectName(QStringLiteral("ECbc"));
            eCbc_->setMaxLength(20);
            form->addRow(QStringLiteral("Перечисленный налог"), eLstSum_);
            form->addRow(QStringLiteral("Код ОКТМО"), eOkato_);
            form->addRow(QStringLiteral("КБК"), eCbc_);
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    resize(420, 220);
}

// Signals are blocked because clearing and filling move the current index, which would otherwise
// run IncomeChanged in the middle of a fill. Each entry carries its key as data and reads code, "
// - ", name; BtnOkClick cuts the code off at that separator. The optional blank entry comes first
// with key 0.
void TFormIncDocLst::FillChoices(QComboBox* box, const QList<TCertChoice>& choices, bool withNone)
{
    const QSignalBlocker quiet(box);
    box->clear();
    if (withNone)
        box->addItem(QString(), 0);
    for (const TCertChoice& choice : choices)
        box->addItem(choice.Shifr + QStringLiteral(" - ") + choice.Name, choice.IncKey);
}

void TFormIncDocLst::IncomeChanged()
{
    // Another income allows other deductions: the chosen one is cleared.
    try {
        // With no income chosen the data converts to 0. If the lookup fails, the list is emptied
        // so that deductions of the previous income cannot be picked, and only the blank entry
        // remains.
        deductions_ = CertIncomeDeductionChoices(eIncCode_->currentData().toInt());
    } catch (const std::exception& e) {
        ShowQueryError(e);
        deductions_.clear();
    }
    FillChoices(eDedCode_, deductions_, true);
    eDedCode_->setCurrentIndex(0);
}

// The income has to be set before the deduction: IncomeChanged rebuilds the deduction list and
// resets it to blank, so a deduction chosen earlier would be lost.
void TFormIncDocLst::SetLine(const TCertLine& line)
{
    line_ = line;
    const auto sumText = [](Currency sum) {
        return sum == Currency() ? QString() : sum.ToShortString().replace(u'.', u',');
    };
    if (section_ == TCertSection::Incomes) {
        // Entries start at January, so month 3 selects index 2. A month of 0 is raised to 1 and
        // shows January.
        eMonth_->setCurrentIndex(qBound(1, line.Month, 12) - 1);
        const int income = eIncCode_->findData(line.IncCode);
        // A new line, with code 0, takes the first income. A code that is set but no longer in the
        // list leaves nothing chosen, and BtnOkClick then asks for one.
        eIncCode_->setCurrentIndex(income >= 0 ? income : (line.IncCode == 0 ? 0 : -1));
        // Called directly because setCurrentIndex sends no signal when the index stays the same,
        // as for a new line on entry 0.
        IncomeChanged();
        eLstSum_->setText(sumText(line.LstSum));
    }
    const int ded = eDedCode_->findData(line.DedCode);
    // A code that is not in the list selects entry 0, which in the incomes section is the blank
    // one.
    eDedCode_->setCurrentIndex(ded >= 0 ? ded : 0);
    eDedSum_->setText(sumText(line.DedSum));
}

void TFormIncDocLst::SetTaxLine(const TCertTaxLine& line)
{
    taxLine_ = line;
    eLstSum_->setText(line.LstSum == Currency() ? QString() : line.LstSum.ToShortString().replace(u'.', u','));
    eOkato_->setText(line.Okato);
    eCbc_->setText(line.Cbc);
}

// Spaces, including no-break ones from pasted text, are dropped and the comma becomes a point, so
// "1 234,50" is parsed as "1234.50". An empty field counts as zero. On failure the message quotes
// the text as typed and the focus returns to the field.
bool TFormIncDocLst::TakeSum(QLineEdit* edit, Currency& sum)
{
    QString text = edit->text().trimmed();
    text.remove(u' ').remove(QChar(0xA0)).replace(u',', u'.');
    if (text.isEmpty()) {
        sum = Currency();
        return true;
    }
    if (Currency::TryParse(text, sum))
        return true;
    ShowMessage(QStringLiteral("Неверная сумма: ") + edit->text());
    edit->setFocus();
    return false;
}

// Any return before the base handler leaves the card open. Fields taken by then stay in the card's
// own copy, which the grid reads only after acceptance.
void TFormIncDocLst::BtnOkClick()
{
    if (section_ == TCertSection::TaxPaid) {
        if (!TakeSum(eLstSum_, taxLine_.LstSum))
            return;
        taxLine_.Okato = eOkato_->text().trimmed();
        taxLine_.Cbc = eCbc_->text().trimmed();
        TEditForm::BtnOkClick();
        return;
    }
    if (section_ == TCertSection::Incomes) {
        if (eIncCode_->currentIndex() < 0) {
            ShowMessage(QStringLiteral("Не заполнен \"Код дохода\""));
            eIncCode_->setFocus();
            return;
        }
        if (!TakeSum(eLstSum_, line_.LstSum))
            return;
        line_.Month = eMonth_->currentData().toInt();
        line_.IncCode = eIncCode_->currentData().toInt();
        line_.IncShifr = eIncCode_->currentText().section(QStringLiteral(" - "), 0, 0);
    }
    // A deduction is required only in its own section; an income line may go without one.
    if (section_ == TCertSection::Deductions && eDedCode_->currentIndex() < 0) {
        ShowMessage(QStringLiteral("Не заполнен \"Код вычета\""));
        eDedCode_->setFocus();
        return;
    }
    if (!TakeSum(eDedSum_, line_.DedSum))
        return;
    line_.DedCode = eDedCode_->currentData().toInt();
    line_.DedShifr = line_.DedCode == 0 ? QString() : eDedCode_->currentText().section(QStringLiteral(" - "), 0, 0);
    // In the incomes section the blank entry shifts positions by one: box index 2 means
    // deductions_ entry 1, and the blank gives -1 and so sub-kind 0. In the deductions section the
    // index is used as it is.
    const int chosen = eDedCode_->currentIndex() - (section_ == TCertSection::Incomes ? 1 : 0);
    line_.DedSubKind = chosen >= 0 && chosen < deductions_.size() ? deductions_.at(chosen).SubKind : 0;
    TEditForm::BtnOkClick();
}

} // namespace davoruz
