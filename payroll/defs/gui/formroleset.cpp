/*
 * Builds a tabbed settings dialog from tables of role definitions and merges its edits into a
 * settings section shared with other users. BindControls reads the stored values into the editors
 * and remembers them in shown_. ApplyRec compares typed, remembered and freshly loaded values
 * under a lock, then writes the section or refuses. TPrzSetForm and TFormNUSet supply the section
 * and the pages, and the first adds a value kept elsewhere through BindExtra and ApplyExtra.
 * RunRoleDialog binds the section's record, runs the form and saves what is still marked modified.
 */
#include "payroll/defs/gui/formroleset.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/recarmsection.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpsections.h"
#include "payroll/core/zpworklocks.h"
#include "payroll/defs/gui/gridsums.h"
#include "payroll/defs/gui/selectnucodes.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr TNuTypeSet kAccruals = NuTypeBit(NuType::Accrual);

// A role's key is both the field name in the section and the tail of the editor's object name, so
// renaming it detaches the role from its stored value. A role without an explicit kind is a plain
// integer key. The page at index 0 must stay first, because TPrzSetForm adds its budget row there.
QList<TRolePage> PrzPages()
{
    return {
        {u" ",
         {{"Rank", u"Звание"},
          {"YMD", u"Выслуга"},
          {"OKL", u"Оклад"},
          {"Razr", u"Разряд"},
          {"Staff", u"Количество ставок"},
          {"Stager", u"Стажеры"},
          {"KatV_S", u"Высший и старший начсостав"},
          {"KatMlN_S", u"Младший начсостав и рядовые"},
          {"KatOklad", u"Окладники"},
          {"KatRazr", u"Разрядники"},
          {"KatGGS", u"ГГС"}}},
        {u"Для денежного аттестата",
         {{"NadbZaSlozhPrc", u"Процент надбавки за сложность"},
          {"NadbJurPrc", u"Процент надбавки юристам"},
          {"NadbZaGosTainuPrc", u"Процент надбавки за гостайну"},
          {"DoplZaClassPrc", u"Доплата за классность"}}},
        {u"Для рачета больничного",
         {{"MaxSumFoBol", u"Ограничение на сумму заработка за год"},
          {"MidDaySum", u"Средне-дневной за два года"},
          {"SListBol", u"Список суммирования(берем начисления кроме этих)", TRoleKind::SumList},
          {"MidDaySumDeti", u"Средне-дневной за два года для расчета пособий по материнству"},
          {"ListNerabDeti", u"Неотработано дней для расчета пособий по материнству", TRoleKind::SumList}}},
    };
}

QList<TRolePage> NuPages()
{
    return {
        {u"Основная",
         {{"Oklad", u"Должностной оклад"},
          {"KolChelDnei", u"Количество человеко-дней"},
          {"BolDays", u"Кол-во дней (в больничном)"},
          {"AllNach", u"Итого начислено"},
          {"NalogNaDoh", u"Налог на доходы"},
          {"ClndOutSet", u"Нерабочие дни", TRoleKind::CodeList, u"Настройка кодов Н/У для нерабочих дней", AllNuTypes},
          {"ClndOutUnSet", u"Отмена нерабочих дней", TRoleKind::CodeList,
           u"Настройка кодов Н/У для отмены нерабочих дней", AllNuTypes},
          {"IspList", u"Исполнительный лист"},
          {"CntChild", u"Количество иждивенцев"},
          {"AgePrc", u"Процентная надбавка за выслугу лет"},
          {"Avans", u"Аванс"}}},
        {u"Дополнительная",
         {{"NextPeriodPDays", u"Коды для вычисления долга", TRoleKind::CodeList,
           u"Настройка кодов Н/У для вычисления долга по перечислениям", AllNuTypes},
          {"NextPeriodPSum", u"Коды для вычисления суммы", TRoleKind::CodeList,
           u"Настройка кодов Н/У для вычисления суммы по перечислениям", AllNuTypes},
          {"GetByLS", u"Получено по ведомости"},
          {"Deduct", u"Коды Н/У( вычеты, с которых не берется ЕСН)  ", TRoleKind::CodeList,
           u"Выбор вычетов, неучитываемых при расчете ЕСН ", NuTypeBit(NuType::Other)},
          {"NewBol", u"Рассчитано для ФСС"},
          {"VremNetr", u"Коды Н/У временная нетрудоспособность", TRoleKind::CodeList,
           u"Выбор кодов временной нетрудоспособности", kAccruals},
          {"UhodDeti", u"Коды Н/У Отпуск по уходу за ребенком", TRoleKind::CodeList,
           u"Выбор отпуска по уходу за ребенком ", kAccruals | NuTypeBit(NuType::Other)},
          {"Dekret", u"Коды Н/У Отпуск по беременности и родам", TRoleKind::CodeList,
           u"Выбор кодов  отпуска по беременности и родам ", kAccruals}}},
    };
}

} // namespace

// The section is held by reference and must outlive the dialog. The list of pages need not: its
// role definitions are copied into roles_. The string pointers inside them are shared, though, so
// they have to point to literals or other lasting text.
TFormRoleSet::TFormRoleSet(TRecArmSection& section, const QList<TRolePage>& pages, QWidget* parent)
    : TChildFormAvto(parent), section_(section)
{
    // The dialog edits settings, not a row of a table of its own.
    DbBound = false;
    auto* layout = new QVBoxLayout(Body());
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages_);
    for (const TRolePage& page : pages) {
        auto* widget = new QWidget(pages_);
        auto* form = new QFormLayout(widget);
        for (const TRoleDef& role : page.roles) {
            const QString key = QLatin1String(role.key);
            auto* edit = new QLineEdit(widget);
            edit->setObjectName(QStringLiteral("e") + key);
            auto* row = new QHBoxLayout();
            row->addWidget(edit, 1);
            if (role.kind == TRoleKind::Key) {
                edit->setValidator(new QIntValidator(0, 2147483647, edit));
            } else {
                auto* button = new QToolButton(widget);
                button->setObjectName(QStringLiteral("btn") + key);
                button->setText(QStringLiteral("..."));
                // A click must not take the focus from a code list being edited: the FocusOut
                // would make eventFilter open the chooser before the button's own click does.
                button->setFocusPolicy(Qt::NoFocus);
                connect(button, &QToolButton::clicked, this, [this, key] { ChooseRole(key, true); });
                row->addWidget(button);
                buttons_.insert(key, button);
                if (role.kind == TRoleKind::SumList) {
                    // The text is a shifr looked up from the ID in listIds_; typing over it would
                    // not change the ID that TypedText returns.
                    edit->setReadOnly(true);
                } else {
                    edit->installEventFilter(this);
                    // A list of codes ("11,88,89,91,110,111") reads whole
                    // beside the longest caption of its page.
                    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000,")) * 6);
                }
            }
            form->addRow(QString::fromUtf16(role.caption), row);
            editors_.insert(key, edit);
            roles_ << role;
        }
        pages_->addTab(widget, QString::fromUtf16(page.caption));
    }
}

QWidget* TFormRoleSet::Page(int index) const
{
    return pages_->widget(index);
}

// Adds an integer row that is absent from roles_, so the common binding and conflict check pass it
// by; the subclass fills and saves it in BindExtra and ApplyExtra. The page must already exist
// with the form layout the constructor gave it.
QLineEdit* TFormRoleSet::AddExtraKey(int page, const QString& key, const QString& caption)
{
    auto* form = qobject_cast<QFormLayout*>(Page(page)->layout());
    auto* edit = new QLineEdit(Page(page));
    edit->setObjectName(QStringLiteral("e") + key);
    edit->setValidator(new QIntValidator(0, 2147483647, edit));
    form->addRow(caption, edit);
    // Found by key like the roles, though the dialog binds it itself.
    editors_.insert(key, edit);
    return edit;
}

// A missing field and an empty one give the same result: "0" for a key or a summation list, an
// empty string for a code list. TypedText uses the same forms, which lets ApplyRec compare the two
// as plain strings.
QString TFormRoleSet::StoredText(const TRoleDef& role) const
{
    const TFldRec* field = section_.FieldByName(QLatin1String(role.key));
    QString text = field ? field->GetAsText().trimmed() : QString();
    if (role.kind != TRoleKind::CodeList && text.isEmpty())
        text = QStringLiteral("0");
    return text;
}

// A blank key comes back as "0". ShowRole shows a stored "0" as blank, so an untouched editor goes
// from "0" to blank to "0" and counts as unchanged.
QString TFormRoleSet::TypedText(const TRoleDef& role) const
{
    const QString key = QLatin1String(role.key);
    if (role.kind == TRoleKind::SumList)
        return QString::number(listIds_.value(key));
    const QString text = editors_.value(key)->text().trimmed();
    return role.kind == TRoleKind::Key && text.isEmpty() ? QStringLiteral("0") : text;
}

void TFormRoleSet::ShowRole(const TRoleDef& role, const QString& text)
{
    const QString key = QLatin1String(role.key);
    if (role.kind == TRoleKind::SumList) {
        listIds_.insert(key, text.toInt());
        ShowSumListShifr(key);
    } else {
        editors_.value(key)->setText(role.kind == TRoleKind::Key && text == u"0" ? QString() : text);
    }
    checked_.insert(key, editors_.value(key)->text());
}

void TFormRoleSet::BindControls()
{
    TChildFormAvto::BindControls();
    for (const TRoleDef& role : roles_) {
        const QString text = StoredText(role);
        // shown_ keeps the stored form of the value, not the editor's text: for a summation list
        // that is the ID, say "7", while the editor shows the shifr.
        shown_.insert(QLatin1String(role.key), text);
        ShowRole(role, text);
    }
    BindExtra();
    pages_->setCurrentIndex(0);
}

// ID 0, a failed query and an ID without a row all give a blank editor. The ID itself stays in
// listIds_, so a save does not lose it just because its shifr could not be read.
void TFormRoleSet::ShowSumListShifr(const QString& key)
{
    const int id = listIds_.value(key);
    QString shifr;
    if (id) {
        TLwQuery query(section_.GetDatabaseName());
        query.SetSql({QStringLiteral("SELECT Shifr,Codes FROM ZpSLst WHERE Id=%1").arg(id)});
        if (TryRunQuery(&query, true) && !query.IsEmpty())
            shifr = query.Field(0).AsString();
    }
    editors_.value(key)->setText(shifr);
}

// Returns false for an unknown key, for a plain integer role and when the chooser is declined; the
// editor is then left as it was. For code lists, codes goes into SelectNuCodes with the typed text
// and comes back with the accepted one.
bool TFormRoleSet::ChooseRole(const QString& key, bool alwaysShow)
{
    for (const TRoleDef& role : roles_) {
        if (key != QLatin1String(role.key))
            continue;
        QLineEdit* edit = editors_.value(key);
        if (role.kind == TRoleKind::SumList) {
            const int id = ShowSummationLists(true);
            if (!id)
                return false;
            listIds_.insert(key, id);
            ShowSumListShifr(key);
            return true;
        }
        if (role.kind != TRoleKind::CodeList)
            return false;
        QString codes = edit->text().trimmed();
        if (!SelectNuCodes(QString::fromUtf16(role.selectCaption), alwaysShow, codes, QString(), role.types))
            return false;
        edit->setText(codes);
        checked_.insert(key, codes);
        return true;
    }
    return false;
}

// The filter is installed on the code-list editors, so the loop reacts to those although it
// searches the whole of editors_. A declined chooser leaves checked_ at its old text, so leaving
// the field again asks again.
bool TFormRoleSet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        for (auto it = editors_.cbegin(); it != editors_.cend(); ++it)
            if (it.value() == watched && it.value()->text().trimmed() != checked_.value(it.key()))
                ChooseRole(it.key(), false);
    return TChildFormAvto::eventFilter(watched, event);
}

bool TFormRoleSet::ApplyRec(int state, TTableRec* rec)
{
    if (!TChildFormAvto::ApplyRec(state, rec))
        return false;
    QHash<QString, QString> typed;
    for (const TRoleDef& role : roles_)
        typed.insert(QLatin1String(role.key), TypedText(role));
    TLwQuery query(section_.Rec().DatabaseName());
    TLwVirtualDatabase* db = query.Database();
    // Without a database or a table the fields are set in memory, with no lock or conflict check,
    // and the section is marked modified so that SaveIfModified in RunRoleDialog still has it to
    // deal with.
    if (!db || !section_.HasTable()) {
        for (const TRoleDef& role : roles_)
            if (TFldRec* field = section_.FieldByName(QLatin1String(role.key)))
                field->SetAsText(typed.value(QLatin1String(role.key)));
        ApplyExtra();
        section_.SetModified(true);
        return true;
    }
    const TRoleDef* conflict = nullptr;
    try {
        // Under a lock of the section: what others saved meanwhile is read
        // in, and the whole section is written back with this user's changes.
        PgTransaction transaction(db->Connection());
        // The lock has to come before the reload: if it came later, another user could save
        // between the read and SaveToTable, and the write would put older values back.
        TakeWorkLock(db->Connection(), IniSectionLockKind(section_.Name()));
        if (!section_.LoadFromTable())
            return false;
        for (const TRoleDef& role : roles_) {
            const QString key = QLatin1String(role.key);
            // A conflict needs both sides to have moved, even to the same value. Shown "10", typed
            // "12", now stored "15": refused. Typed "10", stored "15": no conflict, and the field
            // keeps "15" because the write below skips roles not changed here. Typed "12", stored
            // "10": "12" is written.
            if (typed.value(key) != shown_.value(key) && StoredText(role) != shown_.value(key)) {
                conflict = &role;
                break;
            }
        }
        if (!conflict) {
            for (const TRoleDef& role : roles_) {
                const QString key = QLatin1String(role.key);
                if (typed.value(key) != shown_.value(key))
                    if (TFldRec* field = section_.FieldByName(key))
                        field->SetAsText(typed.value(key));
            }
            section_.SaveToTable();
            transaction.Commit();
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    if (conflict) {
        // The other user's value is shown; the rest of the typing stays.
        const QString now = StoredText(*conflict);
        // The value now stored becomes the new baseline. The user can retype the role and save
        // again, and this role is refused again only if its stored value has changed once more.
        shown_.insert(QLatin1String(conflict->key), now);
        ShowRole(*conflict, now);
        QLineEdit* edit = editors_.value(QLatin1String(conflict->key));
        for (int i = 0; i < pages_->count(); ++i)
            if (pages_->widget(i)->isAncestorOf(edit))
                pages_->setCurrentIndex(i);
        edit->setFocus();
        ShowMessage(QStringLiteral("\"") + QString::fromUtf16(conflict->caption).trimmed()
                    + QStringLiteral("\" изменено другим пользователем: ") + edit->text()
                    + QStringLiteral(". Изменения не сохранены."));
        return false;
    }
    // The reload may have brought in values saved by other users, so the baseline is taken from
    // the section and not from the typed text.
    for (const TRoleDef& role : roles_)
        shown_.insert(QLatin1String(role.key), StoredText(role));
    ApplyExtra();
    // SaveToTable has already written the section; clearing the mark leaves SaveIfModified in
    // RunRoleDialog no second write to make outside the lock.
    section_.SetModified(false);
    return true;
}

TPrzSetForm::TPrzSetForm(QWidget* parent) : TFormRoleSet(*GetPrzSection(), PrzPages(), parent)
{
    setObjectName(QStringLiteral("PrzSetForm"));
    setWindowTitle(QStringLiteral("Соответствия кодов дополнительных признаков"));
    budget_ = AddExtraKey(0, QStringLiteral("Federal"), QStringLiteral("Федеральный бюджет"));
}

// Zero and text that is not an integer show as blank, and ApplyExtra stores a blank as "0".
void TPrzSetForm::BindExtra()
{
    bool ok = false;
    const int value =
        GetZpRepSection()->GetBudgetSettings().GetValue(QStringLiteral("Федеральный")).trimmed().toInt(&ok);
    budget_->setText(ok && value ? QString::number(value) : QString());
}

void TPrzSetForm::ApplyExtra()
{
    TSqlTStrings& settings = GetZpRepSection()->GetBudgetSettings();
    const QString text = budget_->text().trimmed();
    settings.SetValue(QStringLiteral("Федеральный"), text.isEmpty() ? QStringLiteral("0") : text);
    settings.Save();
}

TFormNUSet::TFormNUSet(QWidget* parent) : TFormRoleSet(*GetNUSection(), NuPages(), parent)
{
    setObjectName(QStringLiteral("FormNUSet"));
    setWindowTitle(QStringLiteral("Соответствия кодов Н/У"));
}

namespace {

// The section must be the one the form was built on. A failed InitCard or a dismissed dialog
// returns false before SaveIfModified is reached.
bool RunRoleDialog(TFormRoleSet& form, TRecArmSection& section)
{
    try {
        form.InitCard(kOpChange, &section.Rec());
    } catch (const std::exception&) {
        return false;
    }
    if (RunModal(form) != QDialog::Accepted)
        return false;
    section.SaveIfModified();
    return true;
}

} // namespace

bool EditPrzRoles()
{
    TPrzSetForm form;
    return RunRoleDialog(form, *GetPrzSection());
}

bool EditNuRoles()
{
    TFormNUSet form;
    return RunRoleDialog(form, *GetNUSection());
}
