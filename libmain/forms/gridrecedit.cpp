/*
 * Shows the fields of a data set's current row, or of a record, as one grid row per field, and can
 * write an edited record back. SetSource collects the rows, FillRows builds the table, and
 * AfterFill locks and attaches it. RunSpyWindow makes the window editable only for a table record
 * in maintenance mode whose SpyLock succeeded. A menu command closes the window with one operation
 * set, which goes to WriteSpyRows while the lock is still held. The source is kept by pointer and
 * read again for scripts, so it must outlive the window.
 */
#include "libmain/forms/gridrecedit.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/forms/editstrings.h"
#include "libmain/forms/formdataset.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/fldsrec.h"
#include "libmain/records/rechelpers.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/typenames.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <typeinfo>

namespace {

TSpyScriptViewer g_scriptViewer;

constexpr int kValueSize = 100;

// The class name of an object as its source spells it, without namespaces.
QString ClassNameOf(const std::type_info& type)
{
    const QString text = DemangledTypeName(type);
    // In "a::b::TFldRec" the last pair of colons stands just before TFldRec, and adding 2 steps
    // over it. A name without colons is returned whole.
    const qsizetype colon = text.lastIndexOf(QStringLiteral("::"));
    return colon >= 0 ? text.mid(colon + 2) : text;
}

const char* FieldTypeName(TFieldType type)
{
    // Indexed by the enum's numeric value, so the names must stay in the order of TFieldType. A
    // value outside the list reads as ftUnknown.
    static const char* const names[] = {
        "ftUnknown",  "ftString", "ftSmallint",  "ftInteger", "ftWord",     "ftBoolean",   "ftFloat",
        "ftCurrency", "ftBCD",    "ftDate",      "ftTime",    "ftDateTime", "ftBytes",     "ftVarBytes",
        "ftAutoInc",  "ftBlob",   "ftMemo",      "ftGraphic", "ftFmtMemo",  "ftFixedChar", "ftWideString",
        "ftLargeint", "ftGuid",   "ftTimeStamp", "ftFMTBcd",  "ftVariant",
    };
    const int index = static_cast<int>(type);
    return index >= 0 && index < int(std::size(names)) ? names[index] : "ftUnknown";
}

// Bytes a value of the type takes in a row; the width for text.
int FieldDataSize(const TLwDataSet& dataSet, int column)
{
    const TFieldType type = dataSet.FieldDataType(column);
    // The two memo types are excluded here and end in the default branch with 0.
    if (IsStringFieldType(type) && type != ftMemo && type != ftFmtMemo)
        return dataSet.FieldSize(column);
    switch (type) {
    case ftSmallint:
    case ftWord:
    case ftBoolean:
        return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
        return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftTimeStamp:
    case ftLargeint:
        return 8;
    case ftBCD:
    case ftFMTBcd:
        return 34;
    default:
        return 0;
    }
}

int RecordFieldSize(const TFldRec& field)
{
    // The Size column means two things for records: the text length for strings and the number of
    // decimals for floats. Other kinds show 0.
    if (const auto* text = dynamic_cast<const TFldString*>(&field))
        return text->Size();
    if (const auto* number = dynamic_cast<const TFldFloat*>(&field))
        return number->Decimals();
    return 0;
}

struct SpyRow {
    QString name;
    QString value;
    QString label;
    QString visible;
    QString readOnly;
    QString isNull;
    QString className;
    int size = 0;
};

bool ParseNumber(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// The document key of the record as the lock table keeps it: the primary
// fields as they were last read or written.
QString RecordDocKey(const TTableRec& rec)
{
    // The values follow the order of PrimaryFields with the names trimmed, so "A, B" gives A, then
    // B. One field gives its bare value, several give a list. If the saved fields lack one of the
    // names, the key is empty, and Acquire then treats the record as having no key.
    QVariantList values;
    for (const QString& name : rec.PrimaryFields().split(u',', Qt::SkipEmptyParts)) {
        const TFldRec* field = rec.FldsSav().FindField(name.trimmed());
        if (!field)
            return QString();
        values << field->GetValue();
    }
    if (values.isEmpty())
        return QString();
    return DocKeyText(values.size() == 1 ? values.first() : QVariant(values));
}

// The maintenance lock of a table record for the time of the spy window:
// taken here unless this program already holds the document (its card is
// open on it), and released when the window is done.
class SpyLock {
public:
    // The key is worked out once, here: writing the record may change its key fields, and the
    // unlock must name the same key as the lock did.
    explicit SpyLock(TTableRec& rec) : rec_(rec), key_(RecordDocKey(rec)) {}
    ~SpyLock()
    {
        // For a document that this program had locked beforehand taken_ stays false, so that lock
        // is left to its holder.
        if (taken_)
            UnlockDoc(&rec_.Query(), rec_.TableName(), key_);
    }
    SpyLock(const SpyLock&) = delete;
    SpyLock& operator=(const SpyLock&) = delete;

    // False when the record cannot be edited now (the reason has been shown).
    bool Acquire()
    {
        // A record without a key is never locked: only an insert can write
        // it, and an update or delete must still find exactly one row.
        if (key_.isEmpty() || IsDocLockedHere(rec_.Query().Database(), rec_.TableName(), key_))
            return true;
        QString user;
        QString workstation;
        CurrentLockIdentity(&rec_, user, workstation);
        TDateTime date;
        const TLockDocResult result =
            LockDoc(&rec_.Query(), rec_.TableName(), key_, QString(), true, user, workstation, date);
        if (result == ldNotLocked) {
            taken_ = true;
            return true;
        }
        // Any result but ldNotLocked refuses editing; this message covers only a lock held by
        // someone else.
        if (result == ldLockedByOther)
            ShowMessage(LockedByText(QString(), date, user, workstation));
        return false;
    }

private:
    TTableRec& rec_;
    QString key_;
    bool taken_ = false;
};

// A value of the spy into a field: null first, then the text (dates through
// the date-time conversion); an empty text leaves null, or the empty text
// for a string field that the user marked as not null.
void ApplySpyValue(TFldRec& field, const QString& value, bool emptyText)
{
    field.SetNull();
    if (!value.isEmpty()) {
        if (field.IsDateKind())
            field.SetAsDateTime(ParseSpyDateTime(value));
        else
            field.SetAsString(value);
    } else if (emptyText && field.IsStringKind()) {
        field.SetAsString(QString());
    }
}

void RunSpyWindow(TGridRecEdit& window, TTableRec* tableRec)
{
    // Declared outside the block so that the lock lasts until WriteSpyRows has returned. With a
    // null tableRec no lock is taken and the window stays read-only.
    std::unique_ptr<SpyLock> lock;
    if (tableRec && IsMaintenanceMode()) {
        lock = std::make_unique<SpyLock>(*tableRec);
        if (lock->Acquire())
            window.EnableEditing();
    }
    window.Execute();
    if (!tableRec || !window.Editable())
        return;
    // The constructor allows sorting alone, and CloseAndSetActions replaces the set with one write
    // code. A window closed without one of those commands therefore writes nothing.
    const TActionSet ops = window.GetOperations();
    if (ops.test(kOpAdd) || ops.test(kOpChange) || ops.test(kOpDelete))
        WriteSpyRows(*tableRec, *window.MTable(), ops);
}

} // namespace

TMTable_::TMTable_()
{
    // Both events share one check: while locked_ is set, rows can be neither added nor removed, so
    // the table keeps one row per field of the source even when its values are editable.
    const auto refuse = [this](TMTable&) {
        if (locked_)
            throw EAbort();
    };
    BeforeInsert = refuse;
    BeforeDelete = refuse;
}

TGridRecEdit::TGridRecEdit(QWidget* parent) : TGridMTable(parent), mtable_(std::make_unique<TMTable_>())
{
    setObjectName(QStringLiteral("GridRecEdit"));
    setWindowTitle(QStringLiteral("GridRecEdit"));
    resize(640, 420);
    KeepOpen = true;
    SetKeyFieldName(QStringLiteral("NN"));
    // Only the value and its null mark are ever edited.
    Grid()->OnCanEditShow = [this](bool& enabled) {
        const int field = Grid()->SelectedField();
        if (field < 0 || field >= mtable_->FieldCount() || mtable_->Field(field)->ReadOnly())
            enabled = false;
    };
    Grid()->SetAllowEdit(true);
    SetOperations(TActionSet().set(kOpSort));

    utilsMenu_ = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utilsMenu_->setObjectName(QStringLiteral("nUtilsMenu"));
    QAction* create = utilsMenu_->addAction(QStringLiteral("Запрос создания таблицы"));
    create->setObjectName(QStringLiteral("nCreateTableScript"));
    connect(create, &QAction::triggered, this, [this] { ShowScript(1); });
    QAction* insert = utilsMenu_->addAction(QStringLiteral("Запрос добавления записи"));
    insert->setObjectName(QStringLiteral("nInsertScript"));
    connect(insert, &QAction::triggered, this, [this] { ShowScript(2); });
}

bool TGridRecEdit::BuildScript(int kind, QStringList& lines) const
{
    lines.clear();
    // At most one source is set, because each SetSource clears the other. A data set yields a
    // script only when it is a TLwQuery; other kinds return false, which ShowScript reports as an
    // error. Kind 1 is the create script, any other number the insert script.
    if (sourceRec_)
        return kind == 1 ? CreateTableScript(*sourceRec_, QString(), lines)
                         : InsertColumnsScript(*sourceRec_, QString(), lines);
    if (const auto* query = dynamic_cast<const TLwQuery*>(sourceDataSet_))
        return kind == 1 ? CreateTableScript(*query, QString(), lines) : InsertColumnsScript(*query, QString(), lines);
    return false;
}

void TGridRecEdit::ShowScript(int kind)
{
    QStringList lines;
    if (!BuildScript(kind, lines)) {
        ShowMessage(QStringLiteral("Ошибка создания скрипта"));
        return;
    }
    const QString caption =
        kind == 1 ? QStringLiteral("Запрос создания таблицы") : QStringLiteral("Запрос создания записи");
    // A viewer installed through SetSpyScriptViewer takes the place of the built-in dialog.
    if (g_scriptViewer)
        g_scriptViewer(caption, lines);
    else {
        QStringList text = lines;
        EditStringsDialog(caption, text, false);
    }
}

TSpyScriptViewer SetSpyScriptViewer(TSpyScriptViewer viewer)
{
    // The former viewer is handed back so that a caller can restore it later. Setting an empty one
    // brings the dialog back.
    TSpyScriptViewer previous = std::move(g_scriptViewer);
    g_scriptViewer = std::move(viewer);
    return previous;
}

TGridRecEdit::~TGridRecEdit()
{
    // The grid must let go of the table here, since mtable_ is destroyed before the base class is.
    SetDataSet(nullptr);
}

namespace {

void FillRows(TMTable& t, const QList<SpyRow>& rows, bool withVisible)
{
    // Text wider than its column is kept whole: a value cut here would be
    // taken for a change when the values are written back.
    int valueSize = kValueSize;
    // 30 and kValueSize are lower limits. Values of 20 and 250 characters make the Value column
    // 250 wide, while names of up to 30 leave nameSize at 30. FieldName, DisplayLabel and
    // ClassName share the longest of the three.
    int nameSize = 30;
    for (const SpyRow& row : rows) {
        valueSize = std::max(valueSize, int(row.value.size()));
        nameSize = std::max({nameSize, int(row.name.size()), int(row.label.size()), int(row.className.size())});
    }
    // The table is closed before its field list is thrown away and opened only when the new list
    // is complete.
    t.Close();
    t.ClearFields();
    const auto add = [&](const char* name, TFieldType type, int size, int width, bool editable) {
        TMTableField* field = t.AddField(QLatin1String(name), type, size);
        field->SetDisplayWidth(width);
        field->SetReadOnly(!editable);
    };
    add("NN", ftInteger, 0, 3, false);
    add("FieldName", ftString, nameSize, 10, false);
    add("Value", ftString, valueSize, 14, true);
    add("DisplayLabel", ftString, nameSize, 10, false);
    // The column exists for data sets only. The filling loop below must test the same flag, or it
    // would ask for a field that was not created.
    if (withVisible)
        add("Visible", ftString, 3, 8, false);
    add("ReadOnly", ftString, 3, 8, false);
    add("IsNull", ftString, 3, 8, true);
    add("ClassName", ftString, nameSize, 10, false);
    add("Size", ftInteger, 0, 5, false);
    t.Open();
    for (int i = 0; i < rows.size(); ++i) {
        const SpyRow& row = rows[i];
        t.Append();
        const auto set = [&](const char* name, const QVariant& value) {
            TMTableField& field = t.FieldByName(QLatin1String(name));
            // Filling goes past the columns' read-only marks.
            const bool readOnly = field.ReadOnly();
            field.SetReadOnly(false);
            field.SetValue(value);
            field.SetReadOnly(readOnly);
        };
        set("NN", i);
        set("FieldName", row.name);
        set("Value", row.value);
        set("DisplayLabel", row.label);
        if (withVisible)
            set("Visible", row.visible);
        set("ReadOnly", row.readOnly);
        set("IsNull", row.isNull);
        set("ClassName", row.className);
        set("Size", row.size);
        t.Post();
    }
}

} // namespace

bool TGridRecEdit::SetSource(TLwDataSet* dataSet)
{
    if (!dataSet || !dataSet->Active())
        return false;
    sourceDataSet_ = dataSet;
    sourceRec_ = nullptr;
    // Per-field visibility and read-only marks are taken from in-memory tables only. For any other
    // data set each field counts as visible, and its read-only mark follows CanModify.
    const auto* memory = dynamic_cast<const TMTable*>(dataSet);
    const int current = dataSet->CurrentRow();
    QList<SpyRow> rows;
    for (int c = 0; c < dataSet->FieldCount(); ++c) {
        SpyRow row;
        row.name = dataSet->FieldName(c);
        row.value = FormatSpyValue(*dataSet, c);
        row.label = dataSet->FieldLabel(c);
        row.visible = YesNoText(!memory || memory->Field(c)->Visible());
        row.readOnly = YesNoText(!dataSet->CanModify() || (memory && memory->Field(c)->ReadOnly()));
        // Without a current row each field is shown as null, and FormatSpyValue gives it an empty
        // value.
        row.isNull = YesNoText(current < 0 || VarIsEmptyOrNull(dataSet->RowValue(current, c)));
        row.className = QString::fromLatin1(FieldTypeName(dataSet->FieldDataType(c)));
        row.size = FieldDataSize(*dataSet, c);
        rows << row;
    }
    // The grid is detached before FillRows discards the fields it may be showing; AfterFill
    // attaches it again.
    SetDataSet(nullptr);
    FillRows(*mtable_, rows, true);
    // typeid is applied to the object and not to the pointer, so it names the class the object was
    // created as. A query adds its database, as in "TLwQuery-MAIN".
    QString caption = ClassNameOf(typeid(*dataSet));
    if (const auto* query = dynamic_cast<const TLwQuery*>(dataSet))
        caption += u'-' + query->DatabaseName();
    SetBaseCaption(caption);
    setWindowTitle(caption);
    SetSubType(QStringLiteral("DataSetInfo"));
    AfterFill();
    return true;
}

bool TGridRecEdit::SetSource(TFldsRec* rec)
{
    if (!rec || rec->Count() == 0)
        return false;
    sourceRec_ = rec;
    sourceDataSet_ = nullptr;
    QList<SpyRow> rows;
    for (TFldRec* field : rec->Fields()) {
        SpyRow row;
        row.name = field->FieldName();
        row.value = FormatSpyValue(*field);
        row.label = field->DisplayLabel;
        row.readOnly = YesNoText(field->ServerMaintained);
        row.isNull = YesNoText(field->IsNull());
        row.className = ClassNameOf(typeid(*field));
        row.size = RecordFieldSize(*field);
        rows << row;
    }
    SetDataSet(nullptr);
    FillRows(*mtable_, rows, false);
    // A table record reads like "TTableRec(ORDERS)-MAIN". The bracketed part is left out when the
    // table name is empty, and the database part when the record is not a TTableRec.
    QString caption = ClassNameOf(typeid(*rec));
    if (!rec->TableName().isEmpty())
        caption += u'(' + rec->TableName() + u')';
    if (const auto* table = dynamic_cast<const TTableRec*>(rec))
        caption += u'-' + table->DatabaseName();
    SetBaseCaption(caption);
    setWindowTitle(caption);
    SetSubType(QStringLiteral("TableRecInfo"));
    AfterFill();
    return true;
}

void TGridRecEdit::AfterFill()
{
    // The lock may go on only after FillRows has appended its rows. The cursor is set before the
    // table is attached, and the columns are marked for rebuilding because the fields are new.
    mtable_->SetLocked(true);
    mtable_->SetReadOnly(!editable_);
    mtable_->First();
    SetDataSet(mtable_.get());
    SetRebuildColumns(true);
}

void TGridRecEdit::EnableEditing()
{
    // A second call would add the separator and the three menu items again.
    if (editable_)
        return;
    editable_ = true;
    // Lifting the read-only state leaves the row lock in place: values can change, the set of rows
    // cannot.
    mtable_->SetReadOnly(false);
    QMenu* menu = PopupMenu();
    menu->addSeparator();
    const auto add = [&](const char* name, const QString& caption, int code) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(QLatin1String(name));
        // Not an operation of the list: rights and the operation set must
        // not hide it.
        connect(item, &QAction::triggered, this, [this, code] { CloseAndSetActions(code); });
    };
    add("nSaveRec", QStringLiteral("Сохранить запись"), kOpChange);
    add("nDelRec", QStringLiteral("Удалить запись"), kOpDelete);
    add("nAddRec", QStringLiteral("Добавить запись"), kOpAdd);
}

void TGridRecEdit::CloseAndSetActions(int code)
{
    // An open editor's text belongs to the row that is written back.
    CommitActiveControl();
    // A row still in the edit state is posted before the window closes, because WriteSpyRows goes
    // through the table's rows afterwards.
    if (mtable_->State() == TDataSetState::Edit)
        mtable_->Post();
    // Replacing the whole set leaves exactly one code for RunSpyWindow to act on.
    SetOperations(TActionSet().set(static_cast<size_t>(code)));
    close();
}

bool IsMaintenanceMode()
{
    const TLwDatabase* database = CurDatabase();
    const TVirtualArm* arm = Arm();
    // Administrator rights on the current database and the program switch are both required. A
    // missing database or Arm gives false.
    return database && database->IsAdmin && arm && arm->HasSwitch(QStringLiteral("Pemral"));
}

void ShowRecordSpy(TLwDataSet* dataSet)
{
    auto window = std::make_unique<TGridRecEdit>();
    // A null or closed data set is refused by SetSource, and then no window appears.
    if (!window->SetSource(dataSet))
        return;
    RunSpyWindow(*window, nullptr);
}

void ShowRecordSpy(TFldsRec* rec)
{
    auto window = std::make_unique<TGridRecEdit>();
    if (!window->SetSource(rec))
        return;
    // The cast gives null for a record that is not a TTableRec, so such a record can be viewed but
    // not written.
    RunSpyWindow(*window, dynamic_cast<TTableRec*>(rec));
}

QString FormatSpyDateTime(const TDateTime& value)
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    value.Decode(year, month, day);
    value.DecodeTime(hour, minute, second, msec);
    QString text;
    // A year before 1901 counts as no date, and a time of exactly midnight is left out. 5 March
    // 2024 at 07:30 gives "05.03.2024 07:30:00", and 5 milliseconds more add ".005". An early date
    // at midnight gives an empty text.
    if (year >= 1901)
        text = QStringLiteral("%1.%2.%3")
                   .arg(day, 2, 10, QLatin1Char('0'))
                   .arg(month, 2, 10, QLatin1Char('0'))
                   .arg(year, 4, 10, QLatin1Char('0'));
    if (hour != 0 || minute != 0 || second != 0 || msec != 0) {
        QString time = QStringLiteral("%1:%2:%3")
                           .arg(hour, 2, 10, QLatin1Char('0'))
                           .arg(minute, 2, 10, QLatin1Char('0'))
                           .arg(second, 2, 10, QLatin1Char('0'));
        if (msec != 0)
            time += QStringLiteral(".%1").arg(msec, 3, 10, QLatin1Char('0'));
        text = text.isEmpty() ? time : text + u' ' + time;
    }
    return text;
}

QString FormatSpyValue(const TLwDataSet& dataSet, int column)
{
    const int row = dataSet.CurrentRow();
    if (row < 0)
        return QString();
    // Dates are written in the form that ParseSpyDateTime reads back; other types use the data
    // set's own text.
    if (IsDateFieldType(dataSet.FieldDataType(column))) {
        const QVariant value = dataSet.RowValue(row, column);
        return VarIsEmptyOrNull(value) ? QString() : FormatSpyDateTime(VarToDateTime(value));
    }
    return dataSet.RowText(row, column);
}

QString FormatSpyValue(const TFldRec& field)
{
    if (field.IsDateKind())
        return field.IsNull() ? QString() : FormatSpyDateTime(field.GetAsDateTime());
    return field.GetAsString();
}

TDateTime ParseSpyDateTime(const QString& text)
{
    // Date and time are each optional, so "5.3.2024 7:30" and "07:30:15,5" both match. Blank text
    // matches too, which is why the captured groups are tested before anything is converted.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(?:(\d{1,2})\.(\d{1,2})\.(\d{4}))?\s*(?:(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,3}))?)?)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    const bool hasDate = match.hasMatch() && !match.captured(1).isEmpty();
    const bool hasTime = match.hasMatch() && !match.captured(4).isEmpty();
    if (!hasDate && !hasTime)
        throw Exception(QStringLiteral("'%1' - неверное значение даты и времени").arg(text));
    TDateTime result;
    try {
        if (hasDate) {
            int day = 0;
            int month = 0;
            int year = 0;
            ParseNumber(match.captured(1), day);
            ParseNumber(match.captured(2), month);
            ParseNumber(match.captured(3), year);
            result = TDateTime::FromDate(year, month, day);
        }
        if (hasTime) {
            int hour = 0;
            int minute = 0;
            int second = 0;
            int msec = 0;
            ParseNumber(match.captured(4), hour);
            ParseNumber(match.captured(5), minute);
            // When the seconds are left out the group is empty, and ParseNumber sets 0.
            ParseNumber(match.captured(6), second);
            QString ms = match.captured(7);
            // The digits after the separator are a decimal fraction of a second: "5" is padded to
            // "500" and "25" to "250".
            if (!ms.isEmpty())
                ParseNumber(ms.leftJustified(3, u'0'), msec);
            // The pattern lets two digits run up to 99, so the ranges are checked here. The empty
            // message does not reach the user: the catch below replaces it with one that quotes
            // the text.
            if (hour > 23 || minute > 59 || second > 59)
                throw Exception(QString());
            result = result + TDateTime::FromTime(hour, minute, second, msec).Value();
        }
    } catch (const Exception&) {
        throw Exception(QStringLiteral("'%1' - неверное значение даты и времени").arg(text));
    }
    return result;
}

// Writes the edited rows into the record and saves it, or deletes the record when neither add nor
// change is asked for. False is returned for an unknown field name or a text that does not
// convert, in both cases after a message and before rec has been touched.
bool WriteSpyRows(TTableRec& rec, TMTable& rows, const TActionSet& ops)
{
    const bool write = ops.test(kOpAdd) || ops.test(kOpChange);
    if (!write)
        return ops.test(kOpDelete) && rec.Delete();
    const int nameColumn = rows.FieldIndex(QStringLiteral("FieldName"));
    const int valueColumn = rows.FieldIndex(QStringLiteral("Value"));
    const int nullColumn = rows.FieldIndex(QStringLiteral("IsNull"));
    struct Change {
        QString name;
        QString value;
        bool emptyText;
    };
    QList<Change> changes;
    // Every name and value is tried on a copy first: the record changes only
    // when all of them are good.
    TFldsRec trial(rec);
    for (int row = 0; row < rows.RowCount(); ++row) {
        const QString name = rows.RowValue(row, nameColumn).toString();
        TFldRec* field = trial.FindField(name);
        if (!field) {
            ShowMessage(QStringLiteral("Поле ") + name + QStringLiteral(" не найдено"));
            return false;
        }
        // The identity field is passed over, so a text typed into its row has no effect.
        if (rec.IdentityField() && rec.IdentityField()->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            continue;
        const QVariant cell = rows.RowValue(row, valueColumn);
        const QString value = VarIsEmptyOrNull(cell) ? QString() : cell.toString();
        if (field->GetAsString() == value)
            continue;
        // emptyText is true when the IsNull cell holds the word for no. ApplySpyValue looks at it
        // only when the value is empty.
        const Change change{name, value, rows.RowValue(row, nullColumn).toString() == YesNoText(false)};
        try {
            ApplySpyValue(*field, change.value, change.emptyText);
        } catch (const Exception& e) {
            ShowMessage(e.Message() + QStringLiteral("\r\n") + name);
            return false;
        }
        changes << change;
    }
    // Each name was found and each text converted on the copy, so the lookup here finds its field.
    // With Name changed from A to B and Qty left at 5, only Name is in the list.
    for (const Change& change : changes)
        ApplySpyValue(*rec.FindField(change.name), change.value, change.emptyText);
    // Insert wins when both codes are set. The record is saved even if the list of changes is
    // empty.
    return ops.test(kOpAdd) ? rec.Insert() : rec.Update();
}
