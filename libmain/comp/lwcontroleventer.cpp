/*
 * Connects behaviour objects to a field editor and releases it again. SetActive and Activate lead
 * to the virtual Attach, and Refresh follows only if Attach has set active_, so an override has to
 * reach the base Attach. For an SQL lookup, Attach fills the editor's handler slots with lambdas
 * that hold this, and Detach empties them. The control must be set before activation, because
 * Attach works on whatever Editor finds at that moment.
 */
#include "libmain/comp/lwcontroleventer.h"

#include "libmain/comp/lwflddropdown.h"
#include "libmain/records/tablerec.h"
#include "platform/exception.h"

TLwControlEventer::TLwControlEventer(QObject* owner) : QObject(owner)
{}

void TLwControlEventer::SetControl(QObject* control)
{
    // The link to the former control goes first; otherwise its later destruction would clear the
    // control that replaced it.
    if (destroyed_)
        disconnect(destroyed_);
    control_ = control;
    if (control)
        destroyed_ = connect(control, &QObject::destroyed, this, [this] { SetControl(nullptr); });
}

void TLwControlEventer::SetActive(bool on)
{
    if (on == active_)
        return;
    if (on)
        Activate();
    else
        Deactivate();
}

void TLwControlEventer::Activate()
{
    if (active_)
        return;
    Attach();
    if (active_)
        Refresh();
}

void TLwControlEventer::Deactivate()
{
    if (active_)
        Detach();
}

void TLwFldEditEventer::UpdateRecord(TLwEditCustom*, TTableRec*, const QString&, TFldRec*)
{}

void TLwFldEditEventer::KeyPress(QChar&)
{}

void TLwFldRefEventer::SetControl(QObject* control)
{
    // Tested before anything is stored, so a throw leaves the former control in place.
    if (control && !dynamic_cast<ILwFldRefLookup*>(control))
        throw Exception(QStringLiteral("Недопустимый класс ") + QLatin1String(control->metaObject()->className()));
    TLwFldEditEventer::SetControl(control);
}

void TLwFldRefEventer::Sql(const QString&, QString&)
{}

void TLwFldRefEventer::GetExternalWhere(QString& where)
{
    where.clear();
}

TLwEditCustom* TLwFldSqlLookupEventer::Editor() const
{
    // Gives nullptr for no control and for one of another class; the callers test for it.
    return qobject_cast<TLwEditCustom*>(Control());
}

void TLwFldSqlLookupEventer::Attach()
{
    TLwEditCustom* editor = Editor();
    if (auto* dropDown = qobject_cast<TLwFldDropDownCustom*>(editor))
        dropDown->DropDownOnButton = false;
    if (editor) {
        editor->NeedUpdateFormat = false;
        editor->TextToField = false;
        editor->OnDisplayValue = [this](QObject*) { DisplayValue(); };
        editor->OnButtonClick = [this](QObject*) {
            busy_ = true;
            // The destructor clears busy_ even when ButtonClick throws.
            const struct Reset {
                bool& b;
                ~Reset() { b = false; }
            } reset{busy_};
            ButtonClick();
        };
    }
    if (auto* lookup = dynamic_cast<ILwFldSqlLookup*>(editor)) {
        lookup->SetFilterFromLeft();
        // editor cannot be null here, since the cast of a null editor would have given no lookup.
        TTableRec* rec = editor->GetEditorTableRecord();
        lookup->SetLookupDatabaseName(rec ? rec->DatabaseName() : QString());
        lookup->SetOnBeforeOpenDataSet([this](QObject*) { BeforeOpenDataSet(); });
    }
    TLwFldEditEventer::Attach();
}

void TLwFldSqlLookupEventer::Detach()
{
    TLwEditCustom* editor = Editor();
    if (auto* lookup = dynamic_cast<ILwFldSqlLookup*>(editor))
        lookup->SetOnBeforeOpenDataSet(nullptr);
    if (editor) {
        editor->OnDisplayValue = nullptr;
        editor->OnButtonClick = nullptr;
        editor->OnUpdateRecord = nullptr;
    }
    TLwFldEditEventer::Detach();
}

void TLwFldSqlLookupEventer::Refresh()
{
    TLwEditCustom* editor = Editor();
    if (!editor)
        return;
    int code = 0;
    if (auto* lookup = dynamic_cast<ILwFldSqlLookup*>(editor)) {
        const QVariant key = lookup->LookupKeyValue();
        // A key that is no number also ends up as 0, because toInt returns 0 on failure.
        if (!key.isNull() && key.isValid())
            code = key.toInt();
    }
    QString text;
    QString displayText;
    GetTexts(code, text, displayText);
    editor->SetEditorText(text);
    editor->SetDisplayText(displayText);
}

void TLwFldSqlLookupEventer::GetTexts(int, QString&, QString&)
{}
