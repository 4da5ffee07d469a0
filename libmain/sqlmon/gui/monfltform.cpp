/*
 * Shows a query filter in a dialog and writes it back when confirmed. The constructor builds the
 * controls and ends with FillFromFilter, which loads the histories from the settings and the
 * values from the filter. accept() checks the numbers list before it touches anything, then
 * updates the filter, the stored histories and the saved filter in that order. The filter is held
 * by reference and the settings by pointer, so both must outlive the dialog.
 */
#include "libmain/sqlmon/gui/monfltform.h"

#include "libmain/settings/lwinifile.h"
#include "libmain/sqlmon/gui/dialogparts.h"
#include "libmain/sqlmon/sqlmonfilter.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The limit passed to ComboPushHistory for each of the five history combos.
constexpr int kHistoryLimit = 32;

QSpinBox* TimePart(const char* name, int maximum, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, maximum);
    return box;
}

// The combo's items from its history key, showing the current value.
void FillCombo(QComboBox* combo, const TLwIniFile* ini, const char* key, const QString& value)
{
    combo->clear();
    if (ini)
        combo->addItems(ReadHistory(*ini, QString::fromLatin1(kSqlMonitorSection), QString::fromLatin1(key)));
    // A value missing from the history gives -1, which deselects and empties the edit line, so
    // setEditText has to come last. With the history a, b the value "b" selects index 1, while "c"
    // selects nothing but is still shown.
    const int at = combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(at);
    combo->setEditText(value);
}

} // namespace

TMonFltForm::TMonFltForm(TFltRec& filter, TLwIniFile* ini, QWidget* parent)
    : QDialog(parent), filter_(filter), ini_(ini)
{
    setObjectName(QStringLiteral("MonFltForm"));
    setWindowTitle(QStringLiteral("Фильтр запросов"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* context = new QGroupBox(QStringLiteral(" Расширенный поиск "), this);
    auto* contextLayout = new QGridLayout(context);
    eKind_ = HistoryCombo("eKind", context);
    eName_ = HistoryCombo("eName", context);
    eAction_ = HistoryCombo("eAction", context);
    const std::pair<const char*, QComboBox*> rows[] = {{"Kind", eKind_}, {"Name", eName_}, {"Action", eAction_}};
    int row = 0;
    for (const auto& [label, combo] : rows) {
        contextLayout->addWidget(new QLabel(QString::fromLatin1(label), context), row, 0);
        contextLayout->addWidget(combo, row++, 1);
    }
    layout->addWidget(context);

    auto* find = new QGroupBox(QStringLiteral(" Текст для поиска "), this);
    auto* findLayout = new QVBoxLayout(find);
    eFind_ = HistoryCombo("eFind", find);
    eWhole_ = new QCheckBox(QStringLiteral("Целое слово"), find);
    eWhole_->setObjectName(QStringLiteral("eWhole"));
    eCase_ = new QCheckBox(QStringLiteral("Учитывать регистр"), find);
    eCase_->setObjectName(QStringLiteral("eCase"));
    findLayout->addWidget(eFind_);
    auto* findOptions = new QHBoxLayout;
    findOptions->addWidget(eWhole_);
    findOptions->addWidget(eCase_);
    findLayout->addLayout(findOptions);
    layout->addWidget(find);

    auto* time = new QGroupBox(QStringLiteral(" Время "), this);
    auto* timeLayout = new QHBoxLayout(time);
    eTimeComp_ = new QComboBox(time);
    eTimeComp_->setObjectName(QStringLiteral("eTimeComp"));
    // The index of a text is used directly as the TimeComp value, both in FillFromFilter and in
    // accept(), so the texts must stand in the order of the tc constants.
    eTimeComp_->addItems(TimeCompTexts());
    eHour_ = TimePart("eHour", 23, time);
    eMin_ = TimePart("eMin", 59, time);
    eSec_ = TimePart("eSec", 59, time);
    timeLayout->addWidget(eTimeComp_);
    const std::pair<const char*, QSpinBox*> parts[] = {{"Час", eHour_}, {"Мин", eMin_}, {"Сек", eSec_}};
    for (const auto& [label, box] : parts) {
        // These labels are Cyrillic, so they need fromUtf8; fromLatin1, which serves for the ASCII
        // names, would garble them.
        timeLayout->addWidget(new QLabel(QString::fromUtf8(label), time));
        timeLayout->addWidget(box);
    }
    layout->addWidget(time);

    auto* numbers = new QGroupBox(QStringLiteral(" № запросов "), this);
    auto* numbersLayout = new QVBoxLayout(numbers);
    eNum_ = HistoryCombo("eNum", numbers);
    numbersLayout->addWidget(new QLabel(QStringLiteral("№ запросов через зяпятую. Например 1,3,5-9"), numbers));
    numbersLayout->addWidget(eNum_);
    layout->addWidget(numbers);

    auto* comp = new QGroupBox(QStringLiteral(" Должно "), this);
    comp->setObjectName(QStringLiteral("gbComp"));
    auto* compLayout = new QHBoxLayout(comp);
    // Radio buttons with the same parent exclude each other, so ticking one clears the other and
    // accept() needs to read only equal_.
    equal_ = new QRadioButton(QStringLiteral("Совпадать"), comp);
    equal_->setObjectName(QStringLiteral("rbEquals"));
    notEqual_ = new QRadioButton(QStringLiteral("Не совпадать"), comp);
    notEqual_->setObjectName(QStringLiteral("rbNotEquals"));
    compLayout->addWidget(equal_);
    compLayout->addWidget(notEqual_);
    layout->addWidget(comp);

    // OkCancelRow connects the button to QDialog::accept, which is virtual, so pressing OK runs
    // the accept() of this class with its check.
    layout->addLayout(OkCancelRow(this, "BtnOk", QStringLiteral("OK"), "BtnCancel"));

    FillFromFilter();
}

void TMonFltForm::FillFromFilter()
{
    FillCombo(eKind_, ini_, "KindItem", filter_.Kind);
    FillCombo(eName_, ini_, "NameItem", filter_.Name);
    FillCombo(eAction_, ini_, "ActionItem", filter_.Action);
    FillCombo(eFind_, ini_, "FindItem", filter_.Find);
    FillCombo(eNum_, ini_, "NumItem", filter_.Numbers);
    eWhole_->setChecked(filter_.WholeWords);
    eCase_->setChecked(filter_.CaseSensitive);
    (filter_.Equals ? equal_ : notEqual_)->setChecked(true);
    // A value outside the tc range is not applied, and the combo stays on the item it already
    // shows.
    if (filter_.TimeComp >= tcNone && filter_.TimeComp <= tcLessOrEqual)
        eTimeComp_->setCurrentIndex(filter_.TimeComp);
    // Splits seconds into clock parts: 3725 gives 3725 / 3600 = 1 hour, 62 % 60 = 2 minutes and 5
    // seconds. The spin boxes clamp what lies outside their ranges, so 90000 seconds, or 25 hours,
    // would show 23.
    eHour_->setValue(filter_.TimeSeconds / 3600);
    eMin_->setValue(filter_.TimeSeconds / 60 % 60);
    eSec_->setValue(filter_.TimeSeconds % 60);
}

void TMonFltForm::accept()
{
    const QString numbers = eNum_->currentText().trimmed();
    TNumberList list;
    // Parsing goes into a local list so that a failure leaves the filter as it was. Returning
    // without QDialog::accept() keeps the dialog open, with the focus on the field to correct.
    if (!list.Parse(numbers)) {
        ShowMessage(QStringLiteral("Неаправильный формат списка номеров"));
        eNum_->setFocus();
        return;
    }
    filter_.Kind = eKind_->currentText().trimmed();
    filter_.Name = eName_->currentText().trimmed();
    filter_.Action = eAction_->currentText().trimmed();
    filter_.Find = eFind_->currentText().trimmed();
    // The text and the list parsed from it are stored together, as Numbers and NumList have to
    // describe the same set.
    filter_.Numbers = numbers;
    filter_.NumList = list;
    filter_.WholeWords = eWhole_->isChecked();
    filter_.CaseSensitive = eCase_->isChecked();
    filter_.Equals = equal_->isChecked();
    // The combo's index is -1 when no item is selected, and that is stored as tcNone.
    filter_.TimeComp = eTimeComp_->currentIndex() < 0 ? tcNone : eTimeComp_->currentIndex();
    // The reverse of the split in FillFromFilter: 1, 2 and 5 give 3600 + 120 + 5 = 3725. The
    // ranges of the boxes keep the result between 0 and 86399.
    filter_.TimeSeconds = eHour_->value() * 3600 + eMin_->value() * 60 + eSec_->value();

    const std::pair<QComboBox*, const char*> histories[] = {
        {eKind_, "KindItem"}, {eName_, "NameItem"}, {eAction_, "ActionItem"}, {eFind_, "FindItem"}, {eNum_, "NumItem"}};
    const QString section = QString::fromLatin1(kSqlMonitorSection);
    for (const auto& [combo, key] : histories) {
        // The new text is pushed into a copy of the items, and the combo itself is not changed.
        // Without settings the copy is simply dropped.
        QStringList items = ComboItems(combo);
        ComboPushHistory(items, combo->currentText().trimmed(), kHistoryLimit);
        if (ini_)
            WriteHistory(*ini_, section, QString::fromLatin1(key), items);
    }
    // Saved only after every field is set. Without settings the filter object is still updated and
    // the dialog is still accepted.
    if (ini_)
        filter_.Save(*ini_, section);
    QDialog::accept();
}
