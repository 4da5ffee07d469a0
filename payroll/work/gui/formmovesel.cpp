/*
 * Builds a dialog of check boxes paired with combo boxes and turns the ticked pairs into one
 * TEmpMassChange. The constructor gives the controls object names, and the checks find them again
 * by those names, so a name changed in one place must be changed in the other. CheckAll refuses a
 * ticked reference with nothing chosen, a transfer without its date and a form with nothing
 * ticked. After that it fills change_ afresh for the caller to read through Change().
 */
#include "payroll/work/gui/formmovesel.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/validate.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/work/currentvalues.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The first entry is blank with data 0, so a box nobody touched reads as 0, which is the value
// Required refuses. An empty sql selects the user's list of places instead of a query. A query
// must return the code in column 0 and the name in column 1; when it fails, the blank entry is all
// the box holds.
void FillBox(QComboBox* box, const QStringList& sql)
{
    box->addItem(QString(), 0);
    if (sql.isEmpty()) {
        for (const TCurrentChoice& row : UserPlaceChoices())
            box->addItem(row.Name, row.Code);
        return;
    }
    TLwQuery query(GetCurDatabaseName());
    query.SetSql(sql);
    if (TryRunQuery(&query, true))
        for (query.First(); !query.Eof(); query.Next())
            box->addItem(query.Field(1).AsString().trimmed(), query.Field(0).AsInteger());
}

// The type goes into the SQL text as it is, so pass a plain literal such as ZPGROUPS. A NULL Del
// counts as not deleted.
QStringList RefWithC(const char* type)
{
    return {QStringLiteral("SELECT Code, COALESCE(Name,'') FROM RefWithC WHERE Type='%1' AND COALESCE(Del,0)=0")
                .arg(QString::fromLatin1(type)),
            QStringLiteral("ORDER BY Name, Code")};
}

// Tells "leave as it is" from "set to 0": with "Основная карточка" unticked the result is nullopt,
// while ticked with "Нет" it is 0. Testing the number alone would lose that difference.
std::optional<int> Chosen(const QCheckBox* check, const QComboBox* box)
{
    if (!check->isChecked())
        return std::nullopt;
    return box->currentData().toInt();
}

} // namespace

TFormMoveSel::TFormMoveSel(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormMoveSel"));
    setWindowTitle(QStringLiteral("Изменение выделенных работников"));
    SetBaseCaption(QStringLiteral("Изменение выделенных работников"));
    FixedCaptions = true;
    DbBound = false;
    SetMode(kOpChange);
    auto* layout = new QVBoxLayout(Body());
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    int row = 0;
    // These two boxes get no blank entry: "Да" is current from the start, so a ticked pair always
    // has an answer and CheckAll need not call Required for them.
    for (const auto& [check, caption, editor] :
         {std::tuple{"cbIsMain", QStringLiteral("Основная карточка"), "eIsMain"},
          std::tuple{"cbIsEmpty", QStringLiteral("Пустая карточка"), "eIsEmpty"}}) {
        auto* box = new QCheckBox(caption, Body());
        box->setObjectName(QString::fromLatin1(check));
        auto* yesNo = new QComboBox(Body());
        yesNo->setObjectName(QString::fromLatin1(editor));
        yesNo->addItem(QStringLiteral("Да"), 1);
        yesNo->addItem(QStringLiteral("Нет"), 0);
        grid->addWidget(box, row, 0);
        grid->addWidget(yesNo, row, 1);
        ++row;
    }
    AddLookup(grid, row++, "cbGrp", QStringLiteral("Группа"), "EGrpCode", RefWithC("ZPGROUPS"));
    AddLookup(grid, row++, "cbClnd", QStringLiteral("Календарь"), "eClnd",
              {QStringLiteral("SELECT ID, COALESCE(Name,'') FROM ZpHClnd ORDER BY Name, ID")});
    // The empty query makes FillBox offer the places from UserPlaceChoices.
    AddLookup(grid, row++, "cbPlace", QStringLiteral("Расчетное место"), "ePlace", {});
    auto* dateLabel = new QLabel(QStringLiteral("Дата перевода"), Body());
    eMoveDate_ = new QLineEdit(Body());
    eMoveDate_->setObjectName(QStringLiteral("eMoveDate"));
    // With this mask an untouched edit returns its two dots as text, not an empty string.
    eMoveDate_->setInputMask(QStringLiteral("99.99.9999"));
    dateLabel->setBuddy(eMoveDate_);
    grid->addWidget(dateLabel, row, 0);
    grid->addWidget(eMoveDate_, row++, 1);
    AddLookup(
        grid, row++, "cbBud", QStringLiteral("Бюджет"), "EBud",
        {QStringLiteral("SELECT Id, COALESCE(name,'') FROM BuhSrcFin WHERE COALESCE(del,0)=0 ORDER BY name, Id")});
    auto* targets = new QHBoxLayout;
    // These boxes say where the budget above is to be changed. They sit in a nested row, but their
    // parent is Body(), so Check finds them like the others.
    for (const auto& [name, caption] :
         {std::pair{"cbBudCards", QStringLiteral("В карточках")}, std::pair{"cbBudStaff", QStringLiteral("В штатном")},
          std::pair{"cbBudZdn", QStringLiteral("В заданиях")},
          std::pair{"cbBudRez", QStringLiteral("В результатах")}}) {
        auto* target = new QCheckBox(caption, Body());
        target->setObjectName(QString::fromLatin1(name));
        targets->addWidget(target);
    }
    // There is no staff list to carry a budget yet.
    Check("cbBudStaff")->setEnabled(false);
    grid->addLayout(targets, row++, 1);
    AddLookup(grid, row++, "cbKat", QStringLiteral("Категория"), "EKat", RefWithC("KATEG"));
    AddLookup(grid, row++, "cbVidOpl", QStringLiteral("Система оплат"), "EVidOpl", RefWithC("VIDOPL"));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Adds one row: a check box that switches the change on and the list that holds its value. The
// caption also serves as the field name in the message Required shows. The grid row must be free;
// the caller counts the rows.
QComboBox* TFormMoveSel::AddLookup(QGridLayout* grid, int row, const char* checkName, const QString& caption,
                                   const char* editorName, const QStringList& sql)
{
    auto* check = new QCheckBox(caption, Body());
    check->setObjectName(QString::fromLatin1(checkName));
    auto* box = new QComboBox(Body());
    box->setObjectName(QString::fromLatin1(editorName));
    box->setMinimumWidth(240);
    FillBox(box, sql);
    grid->addWidget(check, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

// Returns null when no check box has this name. CheckAll and Required use the result without
// testing it, so their names must match those the constructor set.
QCheckBox* TFormMoveSel::Check(const char* name) const
{
    return findChild<QCheckBox*>(QString::fromLatin1(name));
}

QComboBox* TFormMoveSel::Editor(const char* name) const
{
    return findChild<QComboBox*>(QString::fromLatin1(name));
}

// An unticked pair passes whatever its list shows; a ticked one needs a value other than 0. On
// refusal the user gets a message and the focus goes to the list to be filled.
bool TFormMoveSel::Required(const char* check, const char* editor)
{
    if (!Check(check)->isChecked() || Editor(editor)->currentData().toInt() != 0)
        return true;
    Dialogs().MessageDlg(QStringLiteral("Не заполнено поле \"%1\"").arg(Check(check)->text()), TMsgDlgType::Warning,
                         mbOK);
    Editor(editor)->setFocus();
    return false;
}

// The tests run before change_ is touched, so a refused attempt leaves the last accepted values in
// place.
bool TFormMoveSel::CheckAll()
{
    // The first unfilled pair ends the check, so the user sees one message at a time, in this
    // order. "Система оплат" is not listed: its blank entry is accepted and stored as 0.
    for (const auto& [check, editor] :
         {std::pair{"cbGrp", "EGrpCode"}, std::pair{"cbClnd", "eClnd"}, std::pair{"cbPlace", "ePlace"},
          std::pair{"cbKat", "EKat"}, std::pair{"cbBud", "EBud"}})
        if (!Required(check, editor))
            return false;
    // Any one of the three makes the change a transfer, and then the date may not be left out.
    const bool transfer = Check("cbGrp")->isChecked() || Check("cbClnd")->isChecked() || Check("cbPlace")->isChecked();
    TDateTime moveDate;
    if (!ValidateDateControl(moveDate, eMoveDate_, transfer))
        return false;
    // The boxes naming the budget's targets do not count here: ticking just "В заданиях" still
    // ends in "Нет отмеченных", since it names no value to set.
    bool any = false;
    for (const char* name : {"cbIsMain", "cbIsEmpty", "cbGrp", "cbClnd", "cbPlace", "cbBud", "cbKat", "cbVidOpl"})
        any = any || Check(name)->isChecked();
    if (!any) {
        Dialogs().MessageDlg(QStringLiteral("Нет отмеченных"), TMsgDlgType::Warning, mbOK);
        return false;
    }
    change_ = TEmpMassChange();
    change_.FlgMain = Chosen(Check("cbIsMain"), Editor("eIsMain"));
    change_.IsEmpty = Chosen(Check("cbIsEmpty"), Editor("eIsEmpty"));
    change_.GrpCode = Chosen(Check("cbGrp"), Editor("EGrpCode"));
    change_.Clndr = Chosen(Check("cbClnd"), Editor("eClnd"));
    change_.Place = Chosen(Check("cbPlace"), Editor("ePlace"));
    change_.Kat = Chosen(Check("cbKat"), Editor("EKat"));
    change_.VidOpl = Chosen(Check("cbVidOpl"), Editor("EVidOpl"));
    change_.Bud = Chosen(Check("cbBud"), Editor("EBud"));
    // The target flags are copied even when no budget is chosen; Bud is then nullopt, so read them
    // together with it.
    change_.BudInCards = Check("cbBudCards")->isChecked();
    change_.BudInTasks = Check("cbBudZdn")->isChecked();
    change_.BudInResults = Check("cbBudRez")->isChecked();
    change_.DateMove = moveDate;
    return TChildFormAvto::CheckAll();
}
