/*
 * Keeps a list of filter fields, which may hold subfields, and makes from it an SQL condition, a
 * readable caption and a saved state. GetSql and GetCaption ask the top-level fields themselves,
 * while searching, saving, loading, hiding and switching off walk down into the subfields. The
 * filter owns its fields: AddField links a field back to it, RemoveField unlinks one without
 * deleting it, and the destructor deletes those left. Adding and removing report to
 * ChangeListener.
 */
#include "libmain/filter/dbflt.h"

#include "libmain/filter/fltfield.h"
#include "libmain/filter/fltinilist.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "platform/dialogs.h"

#include <algorithm>

namespace {

void AppendAllFixSQL(TFltField* field, QString& where)
{
    AppendAnd(where, field->GetAllFixSQL());
}

QString LinePrefix(const TFltField* field)
{
    // The closing dot delimits the class name, so the prefix "F1.TFltText." does not match a line
    // that starts with "F1.TFltTextEx.".
    return field->Name() + u'.' + field->ClassName() + u'.';
}

bool SaveFieldState(TFltField* field, QStringList& lines)
{
    QStringList own;
    // A refusal ends the whole save; lines already gathered from earlier fields stay in the list.
    if (!field->SaveState(own))
        return false;
    const QString prefix = LinePrefix(field);
    for (const QString& line : own)
        lines.append(prefix + line);
    for (int i = 0; i < field->SubCount(); ++i) {
        if (!SaveFieldState(field->SubFields(i), lines))
            return false;
    }
    return true;
}

struct LoadRun {
    QStringList lines; // what no field has taken yet
    QStringList failed;
    QStringList partial;
};

// False when a value that does not convert stopped the load.
bool LoadFieldState(TFltField* field, LoadRun& run)
{
    // Its subfields are skipped as well, and its lines stay in the run without being reported as
    // failed.
    if (!field->CanRestore())
        return true;
    const QString prefix = LinePrefix(field);
    QStringList own;
    for (auto it = run.lines.begin(); it != run.lines.end();) {
        if (it->startsWith(prefix, Qt::CaseInsensitive)) {
            own.append(it->mid(prefix.size()));
            // Lines are taken out as they are claimed, so of two fields with the same name and
            // class the first gets them all.
            it = run.lines.erase(it);
        } else {
            ++it;
        }
    }
    // A field without saved lines keeps its present state, but its subfields are still tried.
    if (!own.isEmpty()) {
        bool partial = false;
        try {
            // A false result only records the title and the load goes on; an exception records it
            // and stops the load for all remaining fields.
            if (!field->LoadState(own, partial))
                run.failed.append(field->Title());
            else if (partial)
                run.partial.append(field->Title());
        } catch (const std::exception&) {
            run.failed.append(field->Title());
            return false;
        }
    }
    for (int i = 0; i < field->SubCount(); ++i) {
        if (!LoadFieldState(field->SubFields(i), run))
            return false;
    }
    return true;
}

} // namespace

TDBFlt::TDBFlt(QObject* owner) : QObject(owner), AutoSaveDefault(GlbOptions().VarFltDefaultAutoSave)
{}

TDBFlt::~TDBFlt()
{
    // Has to run while the fields still exist.
    StoreFltCurrentConfig(this);
    cacheField_ = nullptr;
    std::vector<TFltField*> fields;
    // The list is emptied and each back link cleared before the delete, so a field's destructor
    // finds no filter through filter_ and cannot disturb this loop.
    fields.swap(fields_);
    for (TFltField* field : fields) {
        field->filter_ = nullptr;
        delete field;
    }
}

void TDBFlt::SetAutoRead(bool value)
{
    // Ignored while saving is off: autoRead_ is on only together with canSave_, which is why
    // SetCanSave(false) clears it too.
    if (canSave_)
        autoRead_ = value;
}

void TDBFlt::SetCanSave(bool value)
{
    if (!value)
        StoreFltCurrentConfig(this);
    canSave_ = value;
    if (!value)
        autoRead_ = false;
}

void TDBFlt::SetIdent(const QString& ident)
{
    const QObject* owner = parent();
    // The visible state is read as a property, so the parent needs no cast to a widget class.
    const bool ownerVisible = owner && owner->isWidgetType() && owner->property("visible").toBool();
    if (Configured && ownerVisible) {
        ShowMessage(QStringLiteral("Изменять \"Ident\" у активного фильтра запрещено"));
        return;
    }
    ident_ = ident;
    // The state tied to the old identity is dropped, even when the new one is equal to it.
    Configured = false;
    CurrentConfig = -1;
    IniKey.clear();
}

void TDBFlt::SetName(const QString& name)
{
    const QString old = objectName();
    setObjectName(name);
    // An empty old name would count as the start of every field name and so rename them all.
    if (old.isEmpty() || old == name)
        return;
    bool renamed = false;
    for (TFltField* field : fields_) {
        const QString fieldName = field->Name();
        // Renaming "Flt" to "Main" turns the field "FltDate" into "MainDate". The comparison is
        // case-sensitive and covers top-level fields only.
        if (fieldName.startsWith(old)) {
            field->SetName(name + fieldName.mid(old.size()));
            renamed = true;
        }
    }
    if (renamed)
        NotifyRepaint();
}

void TDBFlt::Loaded()
{
    NotifyChange();
}

bool TDBFlt::IsActive() const
{
    return std::any_of(fields_.begin(), fields_.end(), [](const TFltField* f) { return f->IsOn(); });
}

QString TDBFlt::GetSql()
{
    QString where;
    for (TFltField* field : fields_) {
        if (field->IsOn() && field->ToSQL)
            AppendAnd(where, field->GetSql());
    }
    // Brackets the fields' conditions as one unit before the handler's condition and the fixed
    // ones are joined to it.
    if (!where.isEmpty())
        where = u'(' + where + u')';
    if (OnSqlValue) {
        QString value;
        OnSqlValue(this, value);
        AppendAnd(where, value);
    }
    // Fixed conditions are asked of each top-level field, switched on or not.
    for (TFltField* field : fields_)
        AppendAllFixSQL(field, where);
    // Called on each GetSql, also when the condition is empty.
    if (OnSaveLastConfig)
        OnSaveLastConfig(this);
    return where;
}

QString TDBFlt::GetCaption()
{
    return GetCaptionWithSeparator(QStringLiteral(";"));
}

QString TDBFlt::GetCaptionWithSeparator(const QString& separator)
{
    QString caption;
    for (TFltField* field : fields_) {
        if (!field->IsOn() || !field->UsrEdit())
            continue;
        const QString text = field->GetSqlCaption();
        if (!text.isEmpty())
            AppendSep(caption, separator, field->Title() + QStringLiteral(": ") + text);
    }
    // The handler gets the finished caption by reference and may extend or replace it.
    if (OnSqlCaption)
        OnSqlCaption(this, caption);
    return caption;
}

namespace {

void SwitchOff(TFltField* field, bool includeFixed)
{
    // Ends the descent here, so the subfields of a field the user cannot edit keep their state
    // unless includeFixed is set.
    if (!field->UsrEdit() && !includeFixed)
        return;
    for (int i = 0; i < field->SubCount(); ++i)
        SwitchOff(field->SubFields(i), includeFixed);
    // A read-only field stays as it is, though its subfields have already been handled.
    if (!field->UsrReadOnly)
        field->SetIsOn(false);
}

} // namespace

void TDBFlt::SetAllOn(bool includeFixed)
{
    for (TFltField* field : fields_)
        SwitchOff(field, includeFixed);
}

TFltField* TDBFlt::FindQualified(const QString& qualifiedName)
{
    // Splits at the first dot: "a.b.c" looks for the name "b.c" with the prefix "a", and a name
    // without a dot is searched with an empty prefix.
    const qsizetype dot = qualifiedName.indexOf(u'.');
    if (dot < 0)
        return FindField(QString(), qualifiedName);
    return FindField(qualifiedName.left(dot), qualifiedName.mid(dot + 1));
}

TFltField* TDBFlt::FindField(const QString& prefix, const QString& name)
{
    return FindFieldOfKind(prefix, name, 0);
}

TFltField* TDBFlt::FindFieldOfKind(const QString& prefix, const QString& name, int kind)
{
    // Remembers the last hit only. The names are compared exactly here but without case in the
    // search, so another spelling merely costs a new walk. Kind 0 accepts any kind.
    if (cacheField_ && prefix == cachePrefix_ && name == cacheName_ && (kind == 0 || kind == cacheField_->Kind()))
        return cacheField_;
    TFltField* found = FindDepthFirst([&](TFltField* f) {
        return f->GetPrefix().compare(prefix, Qt::CaseInsensitive) == 0
               && f->FieldName().compare(name, Qt::CaseInsensitive) == 0 && (kind == 0 || f->Kind() == kind);
    });
    if (found) {
        cachePrefix_ = prefix;
        cacheName_ = name;
        cacheField_ = found;
    }
    return found;
}

TFltField* TDBFlt::FindFieldByName(const QString& componentName, const QString& className) const
{
    return FindDepthFirst([&](TFltField* f) {
        return f->Name().compare(componentName, Qt::CaseInsensitive) == 0
               && f->ClassName().compare(className, Qt::CaseInsensitive) == 0;
    });
}

TFltField* TDBFlt::FindDepthFirst(const std::function<bool(TFltField*)>& match) const
{
    // Held in a std::function so that the lambda can call itself. A field is tested before its
    // subfields, and the first match in list order wins.
    std::function<TFltField*(TFltField*)> walk = [&](TFltField* f) -> TFltField* {
        if (match(f))
            return f;
        for (int i = 0; i < f->SubCount(); ++i) {
            if (TFltField* found = walk(f->SubFields(i)))
                return found;
        }
        return nullptr;
    };
    for (TFltField* field : fields_) {
        if (TFltField* found = walk(field))
            return found;
    }
    return nullptr;
}

namespace {

void ForAllFields(TFltField* field, const std::function<void(TFltField*)>& action)
{
    action(field);
    for (int i = 0; i < field->SubCount(); ++i)
        ForAllFields(field->SubFields(i), action);
}

} // namespace

int TDBFlt::HiddenCount() const
{
    int count = 0;
    for (TFltField* field : fields_)
        ForAllFields(field, [&count](TFltField* f) { count += f->UsrVisible() ? 0 : 1; });
    return count;
}

void TDBFlt::UnhideAll()
{
    // Writes the flag directly and notifies neither listener.
    for (TFltField* field : fields_)
        ForAllFields(field, [](TFltField* f) { f->usrVisible_ = true; });
}

void TDBFlt::DoSetIsOn(TFltField* field, bool on)
{
    if (OnSetIsOn)
        OnSetIsOn(this, field, on);
}

QString TDBFlt::GetFieldHint(TFltField* field)
{
    if (!ShowHint || !field)
        return QString();
    QString hint = field->Title();
    if (OnUsrHint)
        OnUsrHint(this, field, hint);
    return hint;
}

bool TDBFlt::SaveState(QStringList& lines)
{
    lines.clear();
    for (TFltField* field : fields_) {
        if (!SaveFieldState(field, lines))
            return false;
    }
    return true;
}

bool TDBFlt::LoadState(const QStringList& lines, QStringList* failedTitles, const QString& version,
                       QStringList* partialTitles)
{
    // Files of every version carry the same lines; the version is accepted
    // and changes nothing.
    Q_UNUSED(version);
    LoadRun run;
    // A working copy, since fields remove the lines they take.
    run.lines = lines;
    bool ok = true;
    for (TFltField* field : fields_) {
        if (!LoadFieldState(field, run)) {
            // Fields loaded before the stop keep their new state; nothing is rolled back.
            ok = false;
            break;
        }
    }
    // Titles are added to what the caller's list already holds, also after a stopped load.
    if (failedTitles)
        failedTitles->append(run.failed);
    if (partialTitles)
        partialTitles->append(run.partial);
    return ok;
}

void TDBFlt::NotifyChange()
{
    if (ChangeListener)
        ChangeListener(this);
}

void TDBFlt::NotifyRepaint()
{
    if (RepaintLink)
        RepaintLink();
}

void TDBFlt::AddField(TFltField* field)
{
    // Linked before the notification, so that a listener sees the field complete. A field must be
    // added only once, because the destructor deletes each entry.
    field->filter_ = this;
    fields_.push_back(field);
    NotifyChange();
}

void TDBFlt::RemoveField(TFltField* field)
{
    fields_.erase(std::remove(fields_.begin(), fields_.end(), field), fields_.end());
    // From here on the caller is responsible for deleting the field.
    field->filter_ = nullptr;
    field->ChangeHook = nullptr;
    // Otherwise FindFieldOfKind could return the removed field from its cache.
    if (cacheField_ == field)
        cacheField_ = nullptr;
    NotifyChange();
}
