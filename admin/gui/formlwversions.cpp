/*
 * A card for one program version: program, date, four numbers, comment and, on request, a
 * mandatory mark. BindControls copies the record into the controls, ApplyModeToControls opens or
 * locks them by mode, and CanSave checks the input and copies it back into the record. ShowCheckP
 * has to be set before the binding, for it decides whether the CheckP field is touched at all.
 */
#include "admin/gui/formlwversions.h"

#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// Each name serves as a record field, a row label and, after "e", an object name ("eBuild"). The
// order matches parts_.
const char* const kParts[] = {"MajorVersion", "MinorVersion", "Release", "Build"};
const QString kDateFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");

} // namespace

TFormLwVersions::TFormLwVersions(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormLwVersions"));
    auto* form = new QFormLayout(Body());
    eProgID_ = new QLineEdit(Body());
    eProgID_->setObjectName(QStringLiteral("eProgID"));
    eProgID_->setMaxLength(128);
    form->addRow(QStringLiteral("Программа"), eProgID_);
    eEventDate_ = new QLineEdit(Body());
    eEventDate_->setObjectName(QStringLiteral("eEventDate"));
    // Has to agree with kDateFormat position by position, since CanSave parses the masked text
    // with that format.
    eEventDate_->setInputMask(QStringLiteral("99.99.9999 99:99:99"));
    form->addRow(QStringLiteral("Дата"), eEventDate_);
    for (int i = 0; i < 4; ++i) {
        parts_[i] = new QSpinBox(Body());
        parts_[i]->setObjectName(QStringLiteral("e") + QLatin1String(kParts[i]));
        // A spin box clamps what it is given: a stored 1000000 would show as 999999.
        parts_[i]->setRange(0, 999999);
        form->addRow(QLatin1String(kParts[i]), parts_[i]);
    }
    eComm_ = new QLineEdit(Body());
    eComm_->setObjectName(QStringLiteral("eComm"));
    eComm_->setMaxLength(255);
    form->addRow(QStringLiteral("Комментарий"), eComm_);
    eCheckP_ = new QCheckBox(QStringLiteral("Обязательная"), Body());
    eCheckP_->setObjectName(QStringLiteral("eCheckP"));
    form->addRow(eCheckP_);
}

QString TFormLwVersions::GetBaseCaption() const
{
    return QStringLiteral("Версия программы");
}

QString TFormLwVersions::GetOkCaption() const
{
    return QStringLiteral("Создать");
}

int TFormLwVersions::BeginEdit(int mode, TTableRec* rec)
{
    // A new version reaches the table only when it is saved: a row without
    // its program cannot be stored.
    if (InModeSet(mode, TModeSet::Add))
        return mode;
    return TChildFormAvto::BeginEdit(mode, rec);
}

void TFormLwVersions::BindControls()
{
    TChildFormAvto::BindControls();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    eProgID_->setText(rec->FieldByName(QStringLiteral("ProgID"))->GetAsString().trimmed());
    QDateTime date = rec->FieldByName(QStringLiteral("EventDate"))->GetAsDateTime().ToQDateTime();
    // A new version gets the present moment whatever the record holds; an existing one only when
    // its date is not valid.
    if (InModeSet(Mode(), TModeSet::Add) || !date.isValid())
        date = Now().ToQDateTime();
    eEventDate_->setText(date.toString(kDateFormat));
    for (int i = 0; i < 4; ++i)
        parts_[i]->setValue(rec->FieldByName(QLatin1String(kParts[i]))->GetAsInteger());
    eComm_->setText(rec->FieldByName(QStringLiteral("Comm"))->GetAsString());
    // With the mark hidden the field is not looked up, here or in CanSave.
    eCheckP_->setVisible(ShowCheckP);
    if (ShowCheckP)
        eCheckP_->setChecked(rec->FieldByName(QStringLiteral("CheckP"))->GetAsInteger() != 0);
}

void TFormLwVersions::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    const bool editing = InModeSet(Mode(), TModeSet::Edit);
    for (QWidget* w : std::initializer_list<QWidget*>{eProgID_, eEventDate_, eComm_, eCheckP_})
        w->setEnabled(editing);
    // The numbers are made read-only, not disabled, so they can still be selected and copied while
    // viewing.
    for (QSpinBox* part : parts_)
        part->setReadOnly(!editing);
    if (editing)
        eProgID_->setFocus();
}

// Both checks come before the first write, so a refused save leaves the record's fields as they
// were. Each refusal puts the focus on the field to correct.
bool TFormLwVersions::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    TTableRec* rec = GetRec();
    // Without a record or outside an editing mode there is nothing to copy back, and the card may
    // close.
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    const QString program = eProgID_->text().trimmed();
    if (program.isEmpty()) {
        eProgID_->setFocus();
        ShowMessage(QStringLiteral("Не задана программа"));
        return false;
    }
    // The mask admits digits only but not just real dates: "31.02.2024 10:00:00" fits it and fails
    // here, as does a date left partly blank.
    const QDateTime date = QDateTime::fromString(eEventDate_->text(), kDateFormat);
    if (!date.isValid()) {
        eEventDate_->setFocus();
        ShowMessage(QStringLiteral("Неверная дата: '%1'").arg(eEventDate_->text()));
        return false;
    }
    rec->FieldByName(QStringLiteral("ProgID"))->SetAsString(program);
    rec->FieldByName(QStringLiteral("EventDate"))->SetAsDateTime(TDateTime::FromQDateTime(date));
    for (int i = 0; i < 4; ++i)
        rec->FieldByName(QLatin1String(kParts[i]))->SetAsInteger(parts_[i]->value());
    rec->FieldByName(QStringLiteral("Comm"))->SetAsString(eComm_->text().trimmed());
    if (ShowCheckP)
        rec->FieldByName(QStringLiteral("CheckP"))->SetAsInteger(eCheckP_->isChecked() ? 1 : 0);
    return true;
}
