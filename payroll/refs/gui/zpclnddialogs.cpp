/*
 * Runs the modal dialogs that edit a payroll calendar: its day template, a year's holidays, the
 * monthly minimum wages and the days of one month. The dialogs with a save button do their checks
 * in done(), which both accept() and reject() reach; returning from it without calling
 * QDialog::done keeps the window open. The holiday dialog works on a copy that EditHolidays hands
 * back, while the template, wage and month dialogs work on the caller's calendar or year itself.
 * Holidays travel as one number, month * 65536 + day, so sorting the numbers sorts the dates.
 */
#include "payroll/refs/gui/zpclnddialogs.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/containers/intarray.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "payroll/refs/gui/zpdaygrid.h"
#include "payroll/refs/zpclndr.h"
#include "platform/currency.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

QPushButton* AddButton(QBoxLayout* row, QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field would
    // then press one of them, such as "Копия вниз" in the wage dialog.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

// "Сохранить" and "Отказ" at the bottom right of a dialog.
QHBoxLayout* OkCancelRow(QDialog* dialog, const char* okName, const char* cancelName, QPushButton** ok)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    *ok = AddButton(row, dialog, okName, QStringLiteral("Сохранить"));
    QPushButton* cancel = AddButton(row, dialog, cancelName, QStringLiteral("Отказ"));
    QObject::connect(*ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

// The year matters only for February: 28 days in 2023, 29 in 2024.
int DaysOf(int year, int month)
{
    return QDate(year, month, 1).daysInMonth();
}

// Undoes the packing of a holiday: 327689 is 5 * 65536 + 9, so the remainder gives "09" and the
// quotient month 5, named in the genitive.
QString HolidayText(int code)
{
    return QStringLiteral("%1 %2").arg(code % 65536, 2, 10, QLatin1Char('0')).arg(MonthNameGen(code / 65536));
}

} // namespace

QString FormatMinZp(double amount)
{
    // One decimal is shown even when it is zero, the second only when it is not.
    return FormatDisplayNumber(QStringLiteral("#,##0.0#"), amount);
}

// --- the template dialog ---

TFormAskFDay::TFormAskFDay(int mode, TZpClndr& calendar, QWidget* parent) : QDialog(parent), calendar_(calendar)
{
    setObjectName(QStringLiteral("FormAskFDay"));
    setWindowTitle(QStringLiteral("Изменение шаблона календаря"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Какому дню в шаблоне соответствует 1 января ?"), this);
    cbNum_ = new QComboBox(this);
    cbNum_->setObjectName(QStringLiteral("CbNum"));
    for (int i = 1; i <= calendar.TemplateLength(); ++i)
        cbNum_->addItem(QString::number(i));
    cbNum_->setCurrentIndex(0);
    eMask_ = new QLineEdit(calendar.TemplateText(), this);
    eMask_->setObjectName(QStringLiteral("eMask"));
    layout->addWidget(label);
    layout->addWidget(cbNum_);
    layout->addWidget(eMask_);
    QPushButton* ok = nullptr;
    layout->addLayout(OkCancelRow(this, "BtnOk", "ButCancel", &ok));
    if (mode == kOpView) {
        ok->hide();
        cbNum_->setEnabled(false);
        eMask_->setReadOnly(true);
    }
}

// The combo box counts from 0, the template days from 1. With an empty template there is nothing
// to select, the index is -1 and the result is 0.
int TFormAskFDay::Position() const
{
    return cbNum_->currentIndex() + 1;
}

// Only saving is checked; cancelling passes straight through. SetTemplate both checks and installs
// the text, and it is skipped when the text equals the calendar's own. After a refusal the field
// shows the calendar's template again and the dialog stays open.
void TFormAskFDay::done(int result)
{
    if (result == QDialog::Accepted) {
        const QString text = eMask_->text().trimmed();
        QString refusal;
        if (text.isEmpty())
            refusal = QStringLiteral("Шаблон не может быть пустым.");
        else if (text != calendar_.TemplateText() && !calendar_.SetTemplate(text))
            refusal = QStringLiteral("Ошибка в формате шаблона.\r\nПравильный формат: <чч:мм;чч:мм;...чч:мм>.");
        if (!refusal.isEmpty()) {
            ShowError(refusal);
            eMask_->setText(calendar_.TemplateText());
            eMask_->setFocus();
            return;
        }
    }
    QDialog::done(result);
}

// The position is written only after "Сохранить"; on false the caller's value is untouched.
bool AskTemplateStart(int mode, TZpClndr& calendar, int& position, QWidget* parent)
{
    TFormAskFDay dialog(mode, calendar, parent);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    position = dialog.Position();
    return true;
}

// --- the holiday list ---

TGridHolidays::TGridHolidays(int year, const TIntArray& list, int mode, QWidget* parent) : QDialog(parent), year_(year)
{
    setObjectName(QStringLiteral("GridHolidays"));
    setWindowTitle(QStringLiteral("Праздничные дни"));
    // Days are copied, so nothing reaches the caller's list until EditHolidays takes them back.
    // They are sorted here because the list may come in another order.
    for (int i = 0; i < list.Count(); ++i)
        days_.append(list[i]);
    std::sort(days_.begin(), days_.end());
    auto* layout = new QVBoxLayout(this);
    lbDays_ = new QListWidget(this);
    lbDays_->setObjectName(QStringLiteral("LBDays"));
    layout->addWidget(lbDays_, 1);
    auto* row = new QHBoxLayout;
    QPushButton* add = AddButton(row, this, "BtnAdd", QStringLiteral("Добавить"));
    QPushButton* del = AddButton(row, this, "BtnDel", QStringLiteral("Удалить"));
    layout->addLayout(row);
    QPushButton* ok = nullptr;
    layout->addLayout(OkCancelRow(this, "BtnOk", "BtnCancel", &ok));
    connect(add, &QPushButton::clicked, this, &TGridHolidays::AddDay);
    connect(del, &QPushButton::clicked, this, &TGridHolidays::DeleteDay);
    if (mode == kOpView) {
        add->setEnabled(false);
        del->setEnabled(false);
        ok->setEnabled(false);
    } else {
        // The context menu repeats the two buttons and is made only when editing is allowed, so
        // view mode has no second way to change the list.
        auto* nAdd = new QAction(QStringLiteral("Добавить"), lbDays_);
        nAdd->setObjectName(QStringLiteral("nAdd"));
        auto* nDel = new QAction(QStringLiteral("Удалить"), lbDays_);
        nDel->setObjectName(QStringLiteral("nDel"));
        connect(nAdd, &QAction::triggered, this, &TGridHolidays::AddDay);
        connect(nDel, &QAction::triggered, this, &TGridHolidays::DeleteDay);
        lbDays_->addAction(nAdd);
        lbDays_->addAction(nDel);
        lbDays_->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    ShowDays(0);
}

// Rows are filled in the order of days_, so a row number is also an index into days_; DeleteDay
// relies on this. The wanted row is clamped: after deleting row 4 of five, four days remain and
// row 3 is selected. An empty list skips the clamp, whose upper bound would be -1, below its lower
// one.
void TGridHolidays::ShowDays(int select)
{
    lbDays_->clear();
    for (int code : days_)
        lbDays_->addItem(HolidayText(code));
    if (!days_.isEmpty())
        lbDays_->setCurrentRow(std::clamp(select, 0, int(days_.size()) - 1));
}

void TGridHolidays::AddDay()
{
    const int code = AskHoliday(year_, this);
    // 0 means the question was cancelled; it cannot be a day, as the smallest code, 1 January, is
    // 65537. A day already listed is not added twice.
    if (code == 0 || days_.contains(code))
        return;
    days_.append(code);
    std::sort(days_.begin(), days_.end());
    // Sorting may have moved the new day, so its place is looked up to select it.
    ShowDays(int(days_.indexOf(code)));
}

void TGridHolidays::DeleteDay()
{
    const int row = lbDays_->currentRow();
    // With no day selected the current row is -1.
    if (row < 0 || row >= days_.size())
        return;
    days_.removeAt(row);
    ShowDays(row);
}

bool EditHolidays(int year, TIntArray& list, int mode, QWidget* parent)
{
    TGridHolidays dialog(year, list, mode, parent);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    // The old content is replaced as a whole, so removed days disappear too; the new days arrive
    // sorted.
    list.Clear();
    list.AddValues(dialog.Days());
    return true;
}

// --- adding a holiday ---

TFormHoliday::TFormHoliday(int year, QWidget* parent) : QDialog(parent), year_(year)
{
    setObjectName(QStringLiteral("FormHoliday"));
    setWindowTitle(QStringLiteral("Добавление праздничного дня"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* labNumY = new QLabel(QString::number(year), this);
    labNumY->setObjectName(QStringLiteral("LabNumY"));
    cbMon_ = new QComboBox(this);
    cbMon_->setObjectName(QStringLiteral("CBMon"));
    for (int m = 1; m <= 12; ++m)
        cbMon_->addItem(MonthName(m).toLower());
    eDay_ = new QSpinBox(this);
    eDay_->setObjectName(QStringLiteral("eDay"));
    // The range is the same for all months; done() refuses a day the chosen month lacks.
    eDay_->setRange(1, 31);
    eDay_->setValue(1);
    form->addRow(QStringLiteral("Год....:"), labNumY);
    form->addRow(QStringLiteral("Месяц:"), cbMon_);
    form->addRow(QStringLiteral("День:"), eDay_);
    layout->addLayout(form);
    QPushButton* ok = nullptr;
    layout->addLayout(OkCancelRow(this, "ButOk", "ButCancel", &ok));
}

int TFormHoliday::Code() const
{
    return HolidayCode(cbMon_->currentIndex() + 1, eDay_->value());
}

// The length is taken for the dialog's own year, so day 29 of February passes in 2024 and is
// refused in 2023. Cancelling is not checked.
void TFormHoliday::done(int result)
{
    if (result == QDialog::Accepted && eDay_->value() > DaysOf(year_, cbMon_->currentIndex() + 1)) {
        MessageBeep();
        eDay_->setFocus();
        return;
    }
    QDialog::done(result);
}

int AskHoliday(int year, QWidget* parent)
{
    TFormHoliday dialog(year, parent);
    return RunModal(dialog) == QDialog::Accepted ? dialog.Code() : 0;
}

// --- minimum wages ---

TFormMinZp::TFormMinZp(TZpYear& year, int mode, QWidget* parent) : QDialog(parent), year_(year)
{
    setObjectName(QStringLiteral("FormMinZp"));
    setWindowTitle(QStringLiteral("Минимальная оплата (%1г.)").arg(year.Year()));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int m = 1; m <= 12; ++m) {
        // The year keeps wages as whole ten-thousandths: 46115000 shows as 4611.5. done() turns
        // them back with Currency::Raw.
        auto* edit = new QLineEdit(FormatMinZp(double(year.GetMinZp(m)) / 10000.0), this);
        edit->setObjectName(QStringLiteral("F%1").arg(m));
        // The filter lets the dialog notice which field gets the focus, which the copy buttons
        // need.
        edit->installEventFilter(this);
        edits_.append(edit);
        // Two blocks of six months stand side by side, each with a label and a field column. For
        // August, m = 8, this gives row 1 and column 2, with its field in column 3.
        grid->addWidget(new QLabel(MonthName(m), this), (m - 1) % 6, (m - 1) / 6 * 2);
        grid->addWidget(edit, (m - 1) % 6, (m - 1) / 6 * 2 + 1);
    }
    layout->addLayout(grid);
    auto* copies = new QHBoxLayout;
    QPushButton* down = AddButton(copies, this, "BtnDn", QStringLiteral("Копия вниз"));
    QPushButton* up = AddButton(copies, this, "BtnUp", QStringLiteral("Копия вверх"));
    copies->addStretch(1);
    layout->addLayout(copies);
    QPushButton* ok = nullptr;
    layout->addLayout(OkCancelRow(this, "ButOk", "ButCancel", &ok));
    connect(down, &QPushButton::clicked, this, [this] { CopyFocused(true); });
    connect(up, &QPushButton::clicked, this, [this] { CopyFocused(false); });
    if (mode == kOpView) {
        down->hide();
        up->hide();
        ok->hide();
        for (QLineEdit* edit : edits_)
            edit->setReadOnly(true);
    }
}

// Remembers the field that last got the focus, since pressing a copy button may take the focus
// away before CopyFocused runs. The pointer is only compared with the stored ones; an object not
// among them gives -1 and is passed on.
bool TFormMinZp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (const int index = int(edits_.indexOf(static_cast<QLineEdit*>(watched))); index >= 0)
            focused_ = index;
    return QDialog::eventFilter(watched, event);
}

void TFormMinZp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The focus is set once the window is shown, so typing and copying start from January.
    edits_.first()->setFocus();
}

// Copies the text as typed, without parsing it; a bad amount is noticed only on saving. From
// March, index 2, down fills April to December and up fills January and February. The source field
// itself is not touched.
void TFormMinZp::CopyFocused(bool down)
{
    const QString text = edits_[focused_]->text();
    if (down)
        for (int i = focused_ + 1; i < edits_.size(); ++i)
            edits_[i]->setText(text);
    else
        for (int i = 0; i < focused_; ++i)
            edits_[i]->setText(text);
}

void TFormMinZp::done(int result)
{
    if (result == QDialog::Accepted) {
        // Amounts are parsed month by month and put into the year. A text that cannot be read
        // raises an Exception, whose message is shown; the focus then goes to that month's field
        // and the dialog stays open.
        for (int m = 1; m <= 12; ++m) {
            try {
                const Currency amount = Currency::FromDoubleRounded(ParseAmount(edits_[m - 1]->text()));
                year_.SetMinZp(m, amount.Raw());
            } catch (const Exception& e) {
                ShowError(e.Message());
                edits_[m - 1]->setFocus();
                return;
            }
        }
    }
    QDialog::done(result);
}

bool EditMinZp(TZpYear& year, int mode, QWidget* parent)
{
    TFormMinZp dialog(year, mode, parent);
    return RunModal(dialog) == QDialog::Accepted;
}

// --- the month window ---

TFormMonth::TFormMonth(TZpYear& year, int month, int mode, QWidget* parent)
    : QDialog(parent), year_(year), month_(month)
{
    setObjectName(QStringLiteral("FormMonth"));
    setWindowTitle(QStringLiteral("%1 %2г.").arg(MonthName(month)).arg(year.Year()));
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto addValue = [&](const char* name, const QString& caption) {
        header->addWidget(new QLabel(caption, this));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        header->addWidget(edit);
        return edit;
    };
    eNrd_ = addValue("eNrd", QStringLiteral("Норма дней:"));
    eNrh_ = addValue("eNrh", QStringLiteral("Норма часов:"));
    eMinZp_ = addValue("eMinZp", QStringLiteral("Мин.з/п:"));
    layout->addLayout(header);

    grid_ = new TZpDayGrid(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->SetYear(&year);
    const int first = year.Month(month).FirstWeekDay();
    const int length = year.Month(month).DaysInMonth();
    // Adding 6 before dividing rounds up to whole weeks. A 30-day month starting on weekday 3
    // needs (3 + 30 - 1 + 6) / 7 = 5 rows; a 31-day month starting on weekday 7 needs 6.
    const int rows = (first + length - 1 + 6) / 7;
    grid_->ClearDays(rows, 7);
    QStringList days;
    for (int d = 1; d <= 7; ++d)
        days << WeekDayShortName(d);
    grid_->setHorizontalHeaderLabels(days);
    // Here i counts cells from the top left, row by row. With first = 3 and 30 days it runs from 2
    // to 31: day 1 lands in row 0, column 2, and day 30 in row 4, column 3. The cells before and
    // after get no day.
    for (int i = first - 1; i <= first + length - 2; ++i)
        grid_->SetDayCell(i / 7, i % 7, month, i - first + 2, TZpDayGrid::TPrefix::DayNumber);
    grid_->setCurrentCell((first - 1) / 7, (first - 1) % 7);
    if (mode == kOpView)
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The norms depend on the days, so each change reported by the grid computes them again.
    grid_->OnDayChanged = [this] { ShowNorms(); };
    layout->addWidget(grid_, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* close = AddButton(row, this, "BtnClose", QStringLiteral("Закрыть"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(row);
    ShowNorms();
}

// The day norm is the return value and the hours come back through the last argument, so the call
// must precede both texts. The wage is converted from ten-thousandths as in the wage dialog.
void TFormMonth::ShowNorms()
{
    double hours = 0;
    const int days = year_.Calendar().GetMonthNorm(year_.Year(), month_, hours);
    eNrd_->setText(QString::number(days));
    eNrh_->setText(FormatDisplayNumber(QStringLiteral("##0.0#"), hours));
    eMinZp_->setText(FormatDisplayNumber(QStringLiteral("##0.00#"), double(year_.GetMinZp(month_)) / 10000.0));
}

// The result is ignored because the window offers no save or cancel choice, only closing.
void ShowCalendarMonth(TZpYear& year, int month, int mode, QWidget* parent)
{
    TFormMonth dialog(year, month, mode, parent);
    RunModal(dialog);
}
