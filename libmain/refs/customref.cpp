/*
 * Carries the core of a reference book: it ties abstract roles to real columns and derives SQL
 * fragments, captions, access and saved settings from them. RoleMap is the shared centre;
 * ColumnName resolves a role through it, and FieldByRole and the SQL builders go through
 * ColumnName. Init has to run before use: it creates the record, lets the subclass map columns,
 * loads settings and finally sets the caption, which subscribes the book to the user's rights.
 * From then on ReadRights keeps Access or Actions up to date, and the mode and action checks
 * consult them.
 */
#include "libmain/refs/customref.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/reflist.h"
#include "libmain/rights/usrrights.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

namespace {

// Used as a lookup key in the rights tree, so it is not mere display text.
const QString kRightsGroup = QStringLiteral("Справочники");
// Roles that count as absent when unmapped, even if the record happens to have a column of that
// name; see ColumnName.
const QString kStandardRoles = QStringLiteral("type,code,shifr,name,del,path,flggrp");

// A line without "=" is taken whole as the role.
QString RoleOfLine(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

QString DefaultCaption(const QString& role, const QString& column)
{
    const QString r = role.toLower();
    if (r == QLatin1String("shifr"))
        return QStringLiteral("Шифр");
    if (r == QLatin1String("name"))
        return QStringLiteral("Наименование");
    if (r == QLatin1String("del"))
        return QStringLiteral("Удаленные");
    if (r == QLatin1String("path"))
        return QStringLiteral("Путь");
    if (r == QLatin1String("flggrp"))
        return QStringLiteral("Группа");
    return column;
}

QString TrimLeadingBlanks(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return s.mid(i);
}

// A book lives in the list of its connection (reflist.cpp).
[[maybe_unused]] const bool g_refListsOfBooks = AttachRefListsToConnections();

} // namespace

TCustomRef::TCustomRef(TRefListClass* list)
{
    SetList(list);
}

TCustomRef::~TCustomRef()
{
    // Unsubscribes while the book is still in its list, because GetDatabase reaches the connection
    // through the list. A subscription left behind would call ReadRights on a freed book.
    if (rightsHooked_)
        if (TLwVirtualDatabase* db = GetDatabase(); db && db->Rights)
            db->Rights->RemoveNotify(&TCustomRef::ReadRights, this);
    SetList(nullptr);
}

void FreeRef(TCustomRef* book)
{
    if (!book)
        return;
    try {
        // Has to precede the delete: SaveSettings is virtual, and the subclass's version can run
        // only while the whole object exists.
        book->SaveSettings();
    } catch (...) {
        // A settings file that cannot be written must not keep the book alive.
    }
    delete book;
}

void TCustomRef::Init(const QString& name, const QString& caption)
{
    LookupModeFromRef = true;
    RoleMap.clear();
    Alias.clear();
    Number = 0;
    allowDuplicates_ = true;
    Filtered = false;
    SetName(name);
    // The record comes before SetupColumns, since MapColumn ignores every column while there is no
    // record.
    Rec.reset(CreateRec());
    SetupColumns();
    AfterInit();
    // A book without a record ends here, with no settings, caption or rights subscription.
    if (!Rec)
        return;
    const TFldRec* shifr = FieldByRole(QStringLiteral("shifr"));
    IntShifr = shifr && shifr->IsIntegerKind();
    LoadSettings();
    // Set before SetCaption, which may read the rights at once; the other way round the default
    // would overwrite the user's access.
    Access = GetDefaultAccess();
    SetCaption(caption);
    FltCanSave = true;
    FltAutoRead = true;
}

// Leaves the old list before joining the new one. nullptr only detaches the book, and the same
// list again does nothing.
void TCustomRef::SetList(TRefListClass* list)
{
    if (list_ == list)
        return;
    if (list_)
        list_->RemoveRef(this);
    list_ = list;
    if (list_)
        list_->AddRef(this);
}

int TCustomRef::GetIndex() const
{
    return list_ ? list_->IndexOf(this) : -1;
}

void TCustomRef::SetIndex(int index)
{
    const int from = GetIndex();
    // A book outside any list has index -1, so passing the first test also proves that list_ is
    // set. Positions out of range are ignored.
    if (from >= 0 && index >= 0 && index < list_->GetCount() && index != from)
        list_->MoveRef(from, index);
}

TLwVirtualDatabase* TCustomRef::GetDatabase() const
{
    // The list's connection takes precedence; the record's database name serves only a book that
    // stands alone.
    if (list_)
        return list_->Database();
    if (Rec && !Rec->DatabaseName().isEmpty())
        return FindDatabase(Rec->DatabaseName());
    return nullptr;
}

QString TCustomRef::GetDatabaseName() const
{
    const TLwVirtualDatabase* db = GetDatabase();
    return db ? db->DatabaseName() : QString();
}

QString TCustomRef::GetTableName() const
{
    return Rec ? Rec->TableName() : QString();
}

TLwQuery* TCustomRef::DataSet() const
{
    return Rec ? &Rec->Query() : nullptr;
}

QString TCustomRef::GetCodeField() const
{
    // Searches RoleMap directly, because ColumnName hands "code" back to this method and the two
    // would call each other without end. A line without "=" gives itself as the column. If "code"
    // is unmapped, the record's primary fields are used.
    for (const QString& line : RoleMap)
        if (RoleOfLine(line).compare(QLatin1String("code"), Qt::CaseInsensitive) == 0)
            return line.mid(line.indexOf(u'=') + 1);
    return Rec ? Rec->PrimaryFields() : QString();
}

QString TCustomRef::ColumnName(const QString& role) const
{
    if (role.compare(QLatin1String("code"), Qt::CaseInsensitive) == 0)
        return GetCodeField();
    for (const QString& line : RoleMap)
        if (RoleOfLine(line).compare(role, Qt::CaseInsensitive) == 0)
            return line.mid(line.indexOf(u'=') + 1);
    // An unmapped standard role gives an empty text, so "del" is not guessed from a column called
    // del. Any other name, such as INN, stands for itself if the record has that field.
    if (kStandardRoles.split(u',').contains(role, Qt::CaseInsensitive))
        return QString();
    return Rec && Rec->FindField(role) ? role : QString();
}

void TCustomRef::MapColumn(const QString& role, const QString& column)
{
    for (qsizetype i = 0; i < RoleMap.size(); ++i)
        if (RoleOfLine(RoleMap[i]).compare(role, Qt::CaseInsensitive) == 0) {
            // An empty column removes the role. Leaving the loop straight after is needed, as the
            // removal shifts the lines behind it.
            if (column.isEmpty())
                RoleMap.removeAt(i);
            break;
        }
    if (column.isEmpty() || !Rec)
        return;
    TFldRec* field = Rec->FindField(column);
    // An unknown column returns before anything is changed, so an earlier mapping of the role
    // survives.
    if (!field)
        return;
    const QString line = role + u'=' + column;
    bool replaced = false;
    for (QString& existing : RoleMap)
        if (RoleOfLine(existing).compare(role, Qt::CaseInsensitive) == 0) {
            existing = line;
            replaced = true;
        }
    if (!replaced)
        RoleMap.append(line);
    // Every mapping resets the label, so a custom text from SetColumnCaption must be set after
    // MapColumn.
    field->DisplayLabel = DefaultCaption(role, column);
}

TFldRec* TCustomRef::FieldByRole(const QString& role) const
{
    const QString column = ColumnName(role);
    return Rec && !column.isEmpty() ? Rec->FindField(column) : nullptr;
}

void TCustomRef::SetColumnCaption(const QString& role, const QString& caption)
{
    if (TFldRec* f = FieldByRole(role))
        f->DisplayLabel = caption;
}

QString TCustomRef::GetColumnCaption(const QString& role) const
{
    const TFldRec* f = FieldByRole(role);
    return f ? f->DisplayLabel : QString();
}

bool TCustomRef::HasShifrField() const
{
    return FieldByRole(QStringLiteral("shifr")) != nullptr;
}

bool TCustomRef::HasDelField() const
{
    return FieldByRole(QStringLiteral("del")) != nullptr;
}

QString TCustomRef::RoleText(const QString& role) const
{
    const TFldRec* f = FieldByRole(role);
    return f ? f->GetAsString() : QString();
}

QString TCustomRef::GetRecName() const
{
    return RoleText(QStringLiteral("name"));
}

QVariant TCustomRef::GetValue(const QString& role) const
{
    if (role.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0)
        return GetRecName();
    const TFldRec* f = FieldByRole(role);
    return f ? f->GetValue() : QVariant(0);
}

QVariant TCustomRef::GetRawValue(const QString& role) const
{
    const TFldRec* f = FieldByRole(role);
    return f ? f->GetEmptyValue() : QVariant();
}

bool TCustomRef::AllowDuplicates() const
{
    // The flag counts only if there is a shifr or name column in which values could repeat;
    // otherwise duplicates are allowed whatever it says.
    if (HasColumn(QStringLiteral("shifr")) || HasColumn(QStringLiteral("name")))
        return allowDuplicates_;
    return true;
}

TCustomRef* TCustomRef::SetRefNumber(int number)
{
    // Returns the book itself so that calls can be chained.
    Number = number;
    return this;
}

void TCustomRef::SetCaption(const QString& caption)
{
    // Case is ignored, so a caption that differs only in case is not taken over.
    if (caption.compare(GetCaption(), Qt::CaseInsensitive) == 0)
        return;
    TLwVirtualDatabase* db = GetDatabase();
    TUsrRights* rights = db ? db->Rights.get() : nullptr;
    // The old subscription is dropped before the caption changes. An empty new caption therefore
    // leaves the book unsubscribed.
    if (!GetCaption().isEmpty() && rights && rightsHooked_) {
        rights->RemoveNotify(&TCustomRef::ReadRights, this);
        rightsHooked_ = false;
    }
    // Assigned before AddNotify, because ReadRights finds the book's entry by GetRightName, which
    // is the caption by default.
    Caption = caption;
    if (!caption.isEmpty() && rights) {
        rights->AddNotify(&TCustomRef::ReadRights, this);
        rightsHooked_ = true;
    }
}

void TCustomRef::ReadRights(TUsrRights& rights)
{
    const QString r = GetRightName();
    // Two spellings of the purge right are tried, the longer one first. If neither exists,
    // MayPurge keeps its value.
    const TUsrRight* purge = rights.FindRight(kRightsGroup, r + QStringLiteral("(Уничтожать удаленные)"));
    if (!purge)
        purge = rights.FindRight(kRightsGroup, r + QStringLiteral("(Уничтожать)"));
    if (purge)
        MayPurge = purge->IsValue(QStringLiteral("Да"));
    const TUsrRight* right = rights.FindRight(kRightsGroup, r);
    // Without an entry of its own the book keeps its current Access, and DefaultRights gets a say
    // only if the database works with rights.
    if (!right) {
        const TLwVirtualDatabase* db = GetDatabase();
        if (db && db->WithRights())
            DefaultRights(rights);
        return;
    }
    // A set-type right lists single actions; kAccessActions then tells the checks to read Actions
    // instead of comparing levels.
    if (dynamic_cast<const TSetOfRight*>(right)) {
        Access = kAccessActions;
        Actions = RightToActions(right);
    } else {
        // The ordinal is used directly as the level, so the right's values must be in the order of
        // the kAccess constants, from 0 for none to 4 for delete.
        Access = right->GetOrdValue();
        Actions.reset();
    }
}

void TCustomRef::DefaultRights(TUsrRights&)
{}

bool TCustomRef::AllowedMode(int& mode)
{
    // With kAccessActions the mode is not narrowed here. Otherwise, at level 2 (add) mode 1 stays,
    // while modes 2 and 3 fall back to viewing, 4. At level 1 adding becomes 0 and is refused with
    // the message.
    if (Access != kAccessActions) {
        if (Access == kAccessNone)
            mode = 0;
        else if ((mode == 1 || mode == 8) && Access < kAccessAdd)
            mode = 0;
        else if (mode == 2 && Access < kAccessChange)
            mode = 4;
        else if (mode == 3 && Access < kAccessDelete)
            mode = 4;
    }
    if (mode == 0) {
        ShowMessage(QStringLiteral("Нет доступа!"));
        return false;
    }
    return true;
}

void TCustomRef::GetSupportedActions(TActionSet& actions) const
{
    actions.reset();
    for (int code : {1, 2, 3, 4, 5, 6, 8, 9, 10, 13, 14})
        actions.set(size_t(code));
}

void TCustomRef::GetAllowedActions(TActionSet& actions) const
{
    if (Access == kAccessActions) {
        actions = Actions;
    } else {
        // The qualified call takes the base set and bypasses overrides; what the subclass supports
        // is applied at the end. Level 3 removes only action 3, level 1 removes 1, 2, 3 and 8, and
        // level 0 removes 4 as well.
        TCustomRef::GetSupportedActions(actions);
        if (Access == kAccessNone)
            actions.reset(4);
        if (Access < kAccessDelete)
            actions.reset(3);
        if (Access < kAccessChange)
            actions.reset(2);
        if (Access < kAccessAdd) {
            actions.reset(1);
            actions.reset(8);
        }
    }
    TActionSet supported;
    // The virtual call brings in the subclass's set, so a granted action that the book does not
    // support drops out, for single actions as well as for levels.
    GetSupportedActions(supported);
    actions &= supported;
}

void TCustomRef::LoadSettings()
{
    TLwIniFile* ini = UserSettings();
    const QString root = GetRootPath();
    // Without a settings file only BasePath is set; the other members keep their values.
    if (!ini) {
        BasePath = root;
        return;
    }
    Filtered = ini->ReadInteger(Name, QStringLiteral("Filtered"), 0) == 1;
    const QString pathColumn = ColumnName(QStringLiteral("path"));
    if (!pathColumn.isEmpty()) {
        BasePath = ini->ReadString(Name, pathColumn, root);
        if (!root.isEmpty() && !BasePath.startsWith(root))
            BasePath = root;
    }
    SetZoom(ini->ReadInteger(Name, QStringLiteral("FlgZoom"), 0));
    ShowTree = ini->ReadInteger(Name, QStringLiteral("ShowTree"), TreeFormClass.isEmpty() ? 0 : 1) != 0;
}

// The keys and default values have to agree with those in LoadSettings, including the ShowTree
// default that depends on TreeFormClass.
void TCustomRef::SaveSettings()
{
    TLwIniFile* ini = UserSettings();
    if (!ini || !Rec)
        return;
    ini->WriteIntegerDef(Name, QStringLiteral("Filtered"), 0, Filtered ? 1 : 0);
    const QString pathColumn = ColumnName(QStringLiteral("path"));
    if (!pathColumn.isEmpty())
        ini->WriteStringDef(Name, pathColumn, GetRootPath(), BasePath);
    ini->WriteIntegerDef(Name, QStringLiteral("FlgZoom"), 0, FlgZoom);
    ini->WriteIntegerDef(Name, QStringLiteral("ShowTree"), TreeFormClass.isEmpty() ? 0 : 1, ShowTree ? 1 : 0);
}

QString TCustomRef::GetNameExpr() const
{
    const QString column = ColumnName(QStringLiteral("name"));
    return column.isEmpty() ? QString() : AliasPrefix() + column;
}

void TCustomRef::GetBaseWhere(QString& text) const
{
    text = FixedWhere;
    if (!HidesPurged())
        return;
    // Null counts as 0, so rows never marked stay visible and only those with 2 are hidden.
    const QString cond = QStringLiteral("COALESCE(") + AliasPrefix() + ColumnName(QStringLiteral("del"))
                         + QStringLiteral(",0) IN (0,1)");
    // FixedWhere may already hold this exact text; the test keeps it from being added twice.
    if (!text.contains(cond))
        AppendAnd(text, cond);
}

// Unlike GetBaseWhere, this starts from ActiveWhere and leaves out removed rows whether or not
// MayPurge is set.
void TCustomRef::ActiveCond(QString& text) const
{
    text = ActiveWhere;
    if (HasDelField())
        AppendAnd(text, QStringLiteral("COALESCE(") + AliasPrefix() + ColumnName(QStringLiteral("del"))
                            + QStringLiteral(",0)<>2"));
}

void TCustomRef::GetFromClause(QString& text) const
{
    const QString table = GetTableName();
    text = table.isEmpty() ? QString() : table + u' ' + Alias;
}

void TCustomRef::GetJoinSql(const QString& alias, const QString& column, QString& text) const
{
    const QString prefix = alias.isEmpty() ? QString() : alias + u'.';
    // The column is inserted as given, so the caller must qualify it. Table reference with alias
    // Rgn, column F.RgnCode and key code gives LEFT OUTER JOIN reference Rgn ON
    // F.RgnCode=Rgn.code.
    text = QStringLiteral("LEFT OUTER JOIN ") + GetTableName() + (alias.isEmpty() ? QString() : u' ' + alias)
           + QStringLiteral(" ON ") + column + u'=' + prefix + ColumnName(QStringLiteral("code"));
}

void TCustomRef::InnerJoinSql(const QString& alias, const QString& column, QString& text) const
{
    // Built from the virtual GetJoinSql so that a subclass's own join is respected. Cutting LEFT
    // and then OUTER from the front leaves a plain JOIN; blanks are trimmed between the cuts so
    // that each word is found at the start.
    GetJoinSql(alias, column, text);
    text = TrimLeadingBlanks(text);
    if (text.startsWith(QLatin1String("LEFT "), Qt::CaseInsensitive))
        text = TrimLeadingBlanks(text.mid(5));
    if (text.startsWith(QLatin1String("OUTER "), Qt::CaseInsensitive))
        text = TrimLeadingBlanks(text.mid(6));
}

void TCustomRef::QualifyField(const QString& alias, const QString& column, QString& text) const
{
    // A missing column gives an empty text rather than a bare alias and dot.
    if (column.isEmpty())
        text.clear();
    else
        text = alias.isEmpty() ? column : alias + u'.' + column;
}

void TCustomRef::GetNameColumn(const QString& alias, QString& text) const
{
    QualifyField(alias, ColumnName(QStringLiteral("name")), text);
}

void TCustomRef::NameSelectItem(const QString& alias, QString& text) const
{
    GetNameColumn(alias, text);
    // The result column is named after the alias: Rgn with the column name gives Rgn.name RgnName.
    text += u' ' + alias + QStringLiteral("Name");
}

void TCustomRef::GetDisplayText(const QString& prefix, const QString& aliasPrefix, QString& text) const
{
    text = prefix.isEmpty() ? QString() : prefix + u' ';
    // aliasPrefix must already end with its dot, unlike the plain alias that GetNameColumn takes.
    text += aliasPrefix + ColumnName(QStringLiteral("name"));
}

bool TCustomRef::Select(QVariant&, QString&, TLwMultiSelect*, int, bool, bool, QString&)
{
    return false;
}

bool TCustomRef::SelectRecord(QVariant& code, QString& text, bool full, bool choose)
{
    // Select also returns the name, which callers of this shorter form do not receive.
    QString name;
    return Select(code, text, nullptr, 0, full, choose, name);
}

bool TCustomRef::SelectCode(QVariant& code)
{
    QString text;
    return SelectRecord(code, text, false, true);
}

bool TCustomRef::EditCurrent(void* mainForm, int mode)
{
    void* const oldForm = MainForm;
    const int oldMode = Mode;
    MainForm = mainForm;
    Mode = mode;
    // A local object restores both members in its destructor, so they also come back when the
    // selection throws.
    struct Restore {
        TCustomRef* book;
        void* form;
        int mode;
        ~Restore()
        {
            book->MainForm = form;
            book->Mode = mode;
        }
    } restore{this, oldForm, oldMode};
    // Starts from the empty value of the key's type, so no particular row is asked for.
    QVariant code = EmptyCode();
    QString text;
    return SelectRecord(code, text, false, false);
}

void TCustomRef::SelectMany()
{
    throw Exception(QStringLiteral("Множественный выбор не поддерживается"));
}
