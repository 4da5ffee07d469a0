/*
 * Lets the user pick a grade table for each of two entries of a payroll settings list and writes
 * the choice back without losing a concurrent save. The constructor copies the settings into an
 * in-memory record bound to the editors and remembers them in shown_. On saving, ApplyRec compares
 * three states of each entry: the one shown, the one typed and the one stored now; it then merges
 * and saves, or refuses. The index in kEntries ties together the editors, shown_ and the typed
 * values, so they must keep one order.
 */
#include "payroll/reports/gui/formhtabset.h"

#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpsections.h"
#include "payroll/core/zpworklocks.h"
#include "payroll/refs/zptabref.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("РазрТабл");

// One line of the dialog: name is the key in the settings list, caption serves the label and the
// conflict message, editor becomes the control's object name, and field must match a field added
// to rec_.
struct Entry {
    const char16_t* name;
    const char16_t* caption;
    const char* editor;
    const char* field;
};

// Entry 0 belongs to eDopZaZvan_ and entry 1 to eAgeAtt_; the loops and the conflict branch count
// on exactly two entries in this order.
const Entry kEntries[2] = {
    {u"ДоплЗаЗван", u"Доплата за звание", "EDopZaZvan", "DopZaZvan"},
    {u"ВыслЛетАтт", u"Выслуга лет для аттестованных", "EAgeAtt", "AgeAtt"},
};

} // namespace

TFormHTabSet::TFormHTabSet(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormHTabSet"));
    SetBaseCaption(QStringLiteral("Соответствие разрядных таблиц"));
    FixedCaptions = true;
    // The dialog edits settings, not a row of a table of its own.
    DbBound = false;
    // The form owns the record, because OpenWith and BindControls work on a bare pointer to it.
    rec_ = std::make_unique<TTableRec>();
    rec_->AddFields({QStringLiteral("DopZaZvan VARCHAR(20)"), QStringLiteral("AgeAtt VARCHAR(20)")});
    auto* layout = new QVBoxLayout(Body());
    auto* panel = new QWidget(Body());
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(2, 1);
    TLwFldRefLookup* editors[2] = {};
    TSqlTStrings& settings = GetZpRepSection()->GetRankTableSettings();
    for (int i = 0; i < 2; ++i) {
        const Entry& e = kEntries[i];
        auto* label = new QLabel(QString::fromUtf16(e.caption), panel);
        auto* edit = new TLwFldRefLookup(panel);
        edit->setObjectName(QString::fromLatin1(e.editor));
        edit->SetFieldName(QString::fromLatin1(e.field));
        edit->SetSysNo(kTabRefNumber);
        // The settings keep the table's shifr, not its row.
        edit->SetByShifr(true);
        // Both the drop-down key and the edited text use the book's shifr column, to agree with
        // the stored value; without a book the names stay unset here.
        if (TCustomRef* book = edit->Ref()) {
            edit->DropDownKeyName = book->ColumnName(QStringLiteral("shifr"));
            edit->EditFieldName = edit->DropDownKeyName;
        }
        edit->SetLabelControl(label);
        auto* name = new QLabel(panel);
        name->setObjectName(QString::fromLatin1(e.editor) + QStringLiteral("Name"));
        name->setFrameShape(QFrame::Panel);
        name->setFrameShadow(QFrame::Sunken);
        name->setMinimumWidth(220);
        edit->SetDisplayControl(name);
        grid->addWidget(label, i, 0);
        grid->addWidget(edit, i, 1);
        grid->addWidget(name, i, 2);
        editors[i] = edit;
        // The same value goes to shown_ and to the record, so that a later difference between them
        // means the user's own change.
        const QString value = settings.GetValue(QString::fromUtf16(e.name));
        shown_ << value;
        rec_->FieldByName(QString::fromLatin1(e.field))->SetAsString(value);
    }
    eDopZaZvan_ = editors[0];
    eAgeAtt_ = editors[1];
    layout->addWidget(panel);
    resize(560, 110);
    // Opened last, once the editors exist and the record holds the values to show.
    OpenWith(kOpChange, rec_.get());
}

TFormHTabSet::~TFormHTabSet() = default;

bool TFormHTabSet::ApplyRec(int state, TTableRec* rec)
{
    if (!TChildFormAvto::ApplyRec(state, rec))
        return false;
    TSqlTStrings& settings = GetZpRepSection()->GetRankTableSettings();
    QStringList typed;
    for (const Entry& e : kEntries)
        typed << rec_->FieldByName(QString::fromLatin1(e.field))->GetAsString().trimmed();
    // -1 means no conflict; otherwise it is the index of the refused entry, and it also ends the
    // comparison loop.
    int conflict = -1;
    QString conflictValue;
    try {
        TLwQuery query(GetZpRepSection()->GetDatabaseName());
        TLwVirtualDatabase* db = query.Database();
        std::unique_ptr<PgTransaction> transaction;
        if (db) {
            // Under a lock of the section: what another user saved meanwhile
            // is read in before the section is written back.
            transaction = std::make_unique<PgTransaction>(db->Connection());
            // The lock must come before stored is loaded: a save slipping in between the reading
            // and the writing would otherwise go unnoticed.
            TakeWorkLock(db->Connection(), IniSectionLockKind(kSection));
        }
        // What is stored now, read apart from the program's list, which
        // keeps the defaults of entries never saved.
        TSqlTStrings stored(QStringLiteral("ZpIniFile"), GetZpRepSection()->GetDatabaseName(), kSection);
        if (!stored.Load())
            return false;
        for (int i = 0; i < 2 && conflict < 0; ++i) {
            const QString name = QString::fromUtf16(kEntries[i].name);
            const QString now = stored.GetValue(name);
            // GetValue gives an empty text both for an entry never saved and for one saved empty,
            // so the line "name=" is looked up to tell them apart. An entry never saved cannot
            // conflict: the value shown was a default.
            const bool saved = !now.isEmpty() || stored.Items().contains(name + u'=', Qt::CaseInsensitive);
            // If A was shown and B is stored now, a typed A becomes B, while a typed C is a
            // conflict. If A is still stored, the typed value stands.
            if (!saved || now == shown_[i])
                continue;
            // Another user's table is taken over where this one changed
            // nothing; where both changed it, the save is refused.
            if (typed[i] == shown_[i])
                typed[i] = now;
            else {
                conflict = i;
                conflictValue = now;
            }
        }
        // Nothing is written unless both entries passed, so a value merged for the first entry is
        // dropped when the second one conflicts.
        if (conflict < 0) {
            for (int i = 0; i < 2; ++i) {
                const QString name = QString::fromUtf16(kEntries[i].name);
                settings.SetValue(name, typed[i]);
                // A cleared table is stored empty: the default must not
                // come back on the next reading.
                if (typed[i].isEmpty())
                    settings.AddNames({name}, false);
            }
            if (!settings.Save())
                return false;
            if (transaction)
                transaction->Commit();
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    // Handled after the try block, where the transaction object is already gone, so it does not
    // wait for the user to close the message.
    if (conflict >= 0) {
        const Entry& e = kEntries[conflict];
        const QString now = conflictValue;
        // The other user's value becomes the shown one, so the next save is compared with it and
        // goes through unless the entry changes once more.
        shown_[conflict] = now;
        settings.SetValue(QString::fromUtf16(e.name), now);
        if (now.isEmpty())
            settings.AddNames({QString::fromUtf16(e.name)}, false);
        TLwFldRefLookup* edit = conflict == 0 ? eDopZaZvan_ : eAgeAtt_;
        // Just the conflicting field is replaced in the record before the controls are bound again
        // from it.
        rec_->FieldByName(QString::fromLatin1(e.field))->SetAsString(now);
        ::BindControls(this, rec_.get());
        edit->setFocus();
        ShowMessage(QStringLiteral("\"") + QString::fromUtf16(e.caption)
                    + QStringLiteral("\" изменено другим пользователем: ") + now
                    + QStringLiteral(". Изменения не сохранены."));
        return false;
    }
    // The saved values, merged ones included, become the base for comparing the next save.
    shown_ = typed;
    return true;
}

void ShowHTabSet(QWidget* mainForm)
{
    TFormHTabSet form(mainForm);
    RunModal(form);
}

void RegisterHTabSet()
{
    RegisterPayrollCommand(QStringLiteral("NHTabSet"), [](QWidget* main) { ShowHTabSet(main); });
}
