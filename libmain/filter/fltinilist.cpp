/*
 * Keeps filter configurations in memory and in an ini file. The free functions at the end work out
 * a filter's key, find its section item in the list, and pass state lines between the filter and
 * that item. An item reads its section once and from then on works on its copy in memory, which
 * goes back to the file as a whole section. LoadFltConfig has to come first for a filter: it
 * registers the section, while saving, applying and remembering only look for one already there.
 * The program's list is created on demand until the closing flag is set.
 */
#include "libmain/filter/fltinilist.h"

#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltfield.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

const QString kVersionKey = QStringLiteral("Filter version");
const QString kDefaultKey = QStringLiteral("Default Configuration");
const QString kListKey = QStringLiteral("Configurations List");
// The version assumed for a section that has no version key. WriteSection writes this one,
// whatever version was read.
const QString kVersion = QStringLiteral("14.02.2002");
const QString kAutoSaveKey = QStringLiteral("AutoSaveConfig");

bool SameText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// A filter key that may name a section: "_" stands for a filter without one.
bool UsableKey(const QString& key)
{
    return !key.isEmpty() && key != QStringLiteral("_");
}

// The configuration a state line (or a key) belongs to: its text up to the
// first ".".
QString ConfigOfLine(const QString& line)
{
    // The key is cut off at "=" before the dot is looked for, so a dot inside a value doesn't
    // count. "Main.Date.TFld.From=1.5" gives "Main", and a key without a dot is returned whole.
    const qsizetype eq = line.indexOf(u'=');
    const QString key = eq < 0 ? line : line.left(eq);
    const qsizetype dot = key.indexOf(u'.');
    return dot < 0 ? key : key.left(dot);
}

// The reader drops blanks around a value and one pair of enclosing quotes:
// such a value is written in quotes, so that it comes back as it was.
QString ProtectedValue(const QString& value)
{
    // At least two characters are required because a lone quote is its own first and last
    // character, yet encloses nothing. The value 'x' with its quotes is written as "'x'", and the
    // reader then removes only the outer pair.
    const bool quoted =
        value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
    if (quoted || value != value.trimmed())
        return u'"' + value + u'"';
    return value;
}

QString ProtectedLine(const QString& line)
{
    // Only the first "=" separates key and value; later ones belong to the value and stay as they
    // are.
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return line;
    return line.left(eq + 1) + ProtectedValue(line.mid(eq + 1));
}

// Writing needs a new file beside the old one (writes replace the file) and
// the old file open for writing.
bool CanWrite(const QString& fileName)
{
    // The folder is created first, since on a first run it may not exist and the probe would then
    // fail. The probe file removes itself when it goes out of scope. The filter file itself is not
    // created here.
    const QFileInfo info(fileName);
    QDir().mkpath(info.absolutePath());
    QTemporaryFile probe(info.absolutePath() + QStringLiteral("/.flt-probe-XXXXXX"));
    if (!probe.open())
        return false;
    probe.close();
    if (!info.exists())
        return true;
    QFile file(fileName);
    // ReadWrite opens the file without truncating it, so the test leaves its contents alone.
    return file.open(QIODevice::ReadWrite);
}

// The program's list. Plain values, so that a filter destroyed late in the
// program's end still finds them valid (and the closing flag set).
TIniFltList* g_list = nullptr;
// Set by FreeIniFltList and cleared only by UseFltIniFile. While it is set, ListOf creates no list
// and WriteSection writes nothing.
bool g_closing = false;

// The name set by UseFltIniFile; empty means that FltIniFileName works out the default. Being a
// local static, it is constructed on first use and needs no place in the start-up order.
QString& FileOverride()
{
    static QString name;
    return name;
}

// The end of the program frees the list, which removes an empty file.
struct EndOfProgram {
    ~EndOfProgram() { FreeIniFltList(); }
} g_endOfProgram;

// A list handed in by the caller is used as it is, even while closing. Null comes back only when
// the program's own list is wanted after the end has begun.
TIniFltList* ListOf(TIniFltList* list)
{
    if (list)
        return list;
    if (g_closing)
        return nullptr;
    return &IniFltList();
}

// The list without creating it: a filter that was never set up has no
// section in it.
TIniFltList* ExistingList(TIniFltList* list)
{
    if (list || g_closing)
        return list;
    return g_list;
}

bool Refused(const TDBFlt* filter)
{
    return !filter || g_closing;
}

// The section item of a filter that may save configurations (list becomes
// the list in use); null when there is none or the filter may not save.
TIniFltItem* SavingSection(TDBFlt* filter, TIniFltList*& list)
{
    // The list is looked up only after the filter has passed both tests, so a filter that may not
    // save never causes the file to be opened.
    if (Refused(filter) || !filter->CanSave())
        return nullptr;
    list = ListOf(list);
    // FindSection adds nothing: a filter that LoadFltConfig hasn't registered gets null here, and
    // its caller gives up.
    return list ? list->FindSection(FltIniKey(filter)) : nullptr;
}

// The common step of setting up a filter and of applying a configuration:
// the filter's current configuration, or the default one when it has none.
bool ApplyItemConfig(TDBFlt* filter, TIniFltItem* item)
{
    item->EnsureLoaded();
    // Set before the outcome is known, so a configuration that fails to load still counts as set
    // up and LoadFltConfig doesn't try it again.
    filter->Configured = true;
    int index = filter->CurrentConfig;
    if (index < 0)
        index = item->DefaultIndex();
    // Neither a current nor a default configuration: there is nothing to apply, which counts as
    // success.
    if (index < 0)
        return true;
    return item->LoadConfig(filter, index);
}

// Tells the user which fields of a stored state could not be restored (in
// full), naming the file and the section they come from.
void ReportRestoreProblems(const QString& fileName, const QString& section, const QStringList& failed,
                           const QStringList& partial)
{
    if (failed.isEmpty() && partial.isEmpty())
        return;
    QStringList message;
    message << QStringLiteral("Конфигурационный файл: ") + QFileInfo(fileName).absoluteFilePath()
            << QStringLiteral("Секция: ") + section << QString();
    if (!failed.isEmpty())
        message << QStringLiteral("Поля дающие ошибку при восстановлении: ") << failed;
    if (!partial.isEmpty())
        message << QStringLiteral("Поля восстановленные частично: ") << partial;
    // One failed field is enough for the stronger advice to create the configuration anew; with
    // partly restored fields alone, the advice is to save it again.
    message << (failed.isEmpty() ? QStringLiteral("Желательно перезаписать данную конфигурацию")
                                 : QStringLiteral("Необходимо пересоздать данную конфигурацию"));
    ShowMessage(message.join(QStringLiteral("\r\n")));
}

// Searches depth first, a field before its sub-fields, and returns the first match. Names are
// compared without regard to case.
const TFltField* FieldNamed(const TFltField* field, const QString& name)
{
    if (field->Name().compare(name, Qt::CaseInsensitive) == 0)
        return field;
    for (int i = 0; i < field->SubCount(); ++i) {
        if (const TFltField* found = FieldNamed(field->SubFields(i), name))
            return found;
    }
    return nullptr;
}

// The field a state line's first part names, among all fields and sub-fields.
const TFltField* FieldNamed(const TDBFlt* filter, const QString& name)
{
    for (int i = 0; i < filter->Count(); ++i) {
        if (const TFltField* found = FieldNamed(filter->Fields(i), name))
            return found;
    }
    return nullptr;
}

// The file holds code page 1251 and one value a line: a value with other
// characters would come back as "?", one with a line break cut at the break,
// and select something else. Such a state is refused, naming the field.
bool StateFitsFile(TDBFlt* filter, const QStringList& lines)
{
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        const bool oneLine = !value.contains(u'\n') && !value.contains(u'\r');
        // The value is converted to the code page and back; if the result differs, some character
        // had no place in it. A line without "=" has an empty value and passes.
        if (oneLine && FromCp1251(ToCp1251(value)) == value)
            continue;
        // The lines come straight from SaveState, with no configuration prefix yet, so the part
        // before the first "." is the field name. It also serves as the title when no field or no
        // title is found.
        const QString name = line.section(u'.', 0, 0);
        const TFltField* field = FieldNamed(filter, name);
        const QString title = field && !field->Title().isEmpty() ? field->Title() : name;
        ShowError(QStringLiteral("Значение поля \"%1\" содержит символы, которые нельзя сохранить в файле "
                                 "конфигураций фильтров")
                      .arg(title));
        return false;
    }
    return true;
}

} // namespace

// The list owns the item; the item keeps a plain pointer back to reach the file and must not
// outlive the list.
TIniFltItem::TIniFltItem(TIniFltList* list) : list_(list)
{}

void TIniFltItem::SetDefaultIndex(int index)
{
    // Validity is judged by the configurations now in memory: before the section is read there are
    // none, and only -1 is accepted.
    if (index == -1 || ValidIndex(index))
        defaultIndex_ = index;
}

void TIniFltItem::SetCurrentIndex(int index)
{
    if (index == -1 || ValidIndex(index))
        currentIndex_ = index;
}

void TIniFltItem::SetSectionName(const QString& name)
{
    if (UsableKey(name))
        sectionName_ = name;
}

QString TIniFltItem::ConfigName(int index) const
{
    return ValidIndex(index) ? configs_[static_cast<size_t>(index)].name : QString();
}

int TIniFltItem::IndexOfConfig(const QString& name) const
{
    for (int i = 0; i < ConfigCount(); ++i) {
        if (SameText(configs_[static_cast<size_t>(i)].name, name))
            return i;
    }
    return -1;
}

bool TIniFltItem::ConfigFailed(int index) const
{
    return ValidIndex(index) && configs_[static_cast<size_t>(index)].failed;
}

void TIniFltItem::SetConfigFailed(int index, bool failed)
{
    if (ValidIndex(index))
        configs_[static_cast<size_t>(index)].failed = failed;
}

int TIniFltItem::AddConfig(const QString& name)
{
    // Reading must come before the change. ReadSection starts with Clear, so a later first read
    // would wipe the configuration just added. The name isn't checked for duplicates here;
    // SaveFltConfigAs does that beforehand.
    EnsureLoaded();
    configs_.push_back({name, false});
    return ConfigCount() - 1;
}

bool TIniFltItem::DeleteConfig(int index)
{
    EnsureLoaded();
    if (!ValidIndex(index))
        return false;
    // The lines are found by name, so they go while the entry still exists to supply it. Only
    // memory changes; the file follows at the next WriteSection.
    RemoveConfigLines(ConfigName(index));
    configs_.erase(configs_.begin() + index);
    // An index keeps naming the same configuration.
    const auto follow = [index](int& at) {
        if (at == index)
            at = -1;
        else if (at > index)
            --at;
    };
    follow(defaultIndex_);
    follow(currentIndex_);
    return true;
}

bool TIniFltItem::RenameConfig(int index, const QString& newName)
{
    EnsureLoaded();
    if (!ValidIndex(index))
        return false;
    const QString name = newName.trimmed();
    if (!CheckFltConfigName(name))
        return false;
    const int other = IndexOfConfig(name);
    // A match with the configuration itself is allowed, so that "main" can be renamed to "Main".
    if (other >= 0 && other != index) {
        ShowError(QStringLiteral("Конфигурация \"%1\" уже существует.").arg(ConfigName(other)));
        return false;
    }
    const QString old = ConfigName(index);
    // Only the prefix is exchanged: renaming "Main" to "Work" turns "Main.Date.TFld.From=1" into
    // "Work.Date.TFld.From=1". Without this the lines would belong to no configuration and be lost
    // at the next read.
    for (QString& line : stateLines_) {
        if (SameText(ConfigOfLine(line), old))
            line = name + line.mid(old.size());
    }
    configs_[static_cast<size_t>(index)].name = name;
    return true;
}

void TIniFltItem::ReadSection()
{
    // Clear also resets the loaded flag and the current index but leaves the section name, which
    // the reads below need.
    Clear();
    const TLwIniFile& file = list_->File();
    Version = file.ReadString(sectionName_, kVersionKey, kVersion);
    const int defaultIndex = file.ReadInteger(sectionName_, kDefaultKey, -1);
    const QString list = file.ReadString(sectionName_, kListKey, QString());
    // Splitting an empty string would give one empty name, hence the test.
    if (!list.isEmpty()) {
        for (const QString& name : list.split(u';'))
            configs_.push_back({name, false});
    }
    // The default is remembered by name because configurations may be dropped below and the
    // indexes shift. With "A;B;C", default 2 and no state for B, the list becomes A, C and the
    // default 1. An index outside the list gives an empty name and ends as -1.
    const QString defaultName = ConfigName(defaultIndex);
    const QStringList keys = file.ReadSection(sectionName_);
    // Kept in the order of the list, so that a section written back from
    // memory is the section read.
    std::vector<Config> kept;
    for (const Config& config : configs_) {
        QStringList lines;
        for (const QString& key : keys) {
            if (SameText(ConfigOfLine(key), config.name))
                lines.append(key + u'=' + file.ReadString(sectionName_, key, QString()));
        }
        // A configuration without stored state does not survive a read.
        if (lines.isEmpty())
            continue;
        stateLines_.append(lines);
        kept.push_back(config);
    }
    configs_ = std::move(kept);
    defaultIndex_ = defaultName.isEmpty() ? -1 : IndexOfConfig(defaultName);
    loaded_ = true;
}

void TIniFltItem::EnsureLoaded()
{
    if (!loaded_)
        ReadSection();
}

bool TIniFltItem::WriteSection()
{
    // Also refuses once the program is closing, so that a late save can't bring back a file
    // already dealt with.
    if (!list_->Writable() || g_closing)
        return false;
    QStringList lines;
    // Without configurations the list of lines stays empty, and replacing the section with nothing
    // removes it.
    if (!configs_.empty()) {
        QStringList names;
        for (const Config& config : configs_)
            names.append(config.name);
        // The default is stored as a position in the names written beside it, so both must come
        // from the same state of configs_.
        lines << kVersionKey + u'=' + kVersion << kDefaultKey + u'=' + QString::number(defaultIndex_)
              << kListKey + u'=' + names.join(u';');
        // Lines are kept unquoted in memory and get their quotes only here, on the way to the
        // file.
        for (const QString& line : stateLines_)
            lines.append(ProtectedLine(line));
    }
    try {
        list_->File().ReplaceSection(sectionName_, lines);
    } catch (const EIniFileError& e) {
        ShowError(e.Message());
        return false;
    }
    return true;
}

QStringList TIniFltItem::ConfigLines(int index) const
{
    const QString name = ConfigName(index);
    QStringList lines;
    for (const QString& line : stateLines_) {
        // Cuts the name and the dot after it: for "Main", the line "Main.Date.TFld.From=1" becomes
        // "Date.TFld.From=1", the form LoadState takes.
        if (SameText(ConfigOfLine(line), name))
            lines.append(line.mid(name.size() + 1));
    }
    return lines;
}

void TIniFltItem::RemoveConfigLines(const QString& name)
{
    stateLines_.removeIf([&](const QString& line) { return SameText(ConfigOfLine(line), name); });
}

// Works on what is in memory and doesn't read the section itself; ApplyItemConfig calls
// EnsureLoaded beforehand. The failure flag follows LoadState's answer, not the two lists, which
// serve only for the message.
bool TIniFltItem::LoadConfig(TDBFlt* filter, int index)
{
    if (index < 0 || !filter)
        return false;
    QStringList failed;
    QStringList partial;
    const bool ok = filter->LoadState(ConfigLines(index), &failed, Version, &partial);
    SetConfigFailed(index, !ok);
    ReportRestoreProblems(list_->File().FileName(), sectionName_, failed, partial);
    return ok;
}

bool TIniFltItem::SaveConfig(TDBFlt* filter, int index)
{
    EnsureLoaded();
    if (!ValidIndex(index) || !filter)
        return false;
    QStringList lines;
    // Both tests come before the old lines are removed, so a refused state leaves the stored
    // configuration as it was.
    if (!filter->SaveState(lines) || !StateFitsFile(filter, lines))
        return false;
    const QString name = ConfigName(index);
    // The old lines are removed and the new ones appended, which may move the configuration behind
    // others in stateLines_. This does no harm, since lines are matched by prefix, not by
    // position.
    RemoveConfigLines(name);
    for (const QString& line : lines)
        stateLines_.append(name + u'.' + line);
    SetConfigFailed(index, false);
    // The configuration is kept in memory even when the file refuses it.
    WriteSection();
    return true;
}

void TIniFltItem::Clear()
{
    defaultIndex_ = -1;
    currentIndex_ = -1;
    configs_.clear();
    stateLines_.clear();
    Version.clear();
    loaded_ = false;
}

// The list pointer is left out on purpose of ownership: the item goes on reading and writing
// through its own list. Failure flags are copied along with the names.
void TIniFltItem::Assign(const TIniFltItem& source)
{
    configs_ = source.configs_;
    stateLines_ = source.stateLines_;
    sectionName_ = source.sectionName_;
    defaultIndex_ = source.defaultIndex_;
    currentIndex_ = source.currentIndex_;
    Version = source.Version;
    loaded_ = source.loaded_;
}

TIniFltList::TIniFltList(const QString& fileName) : file_(std::make_unique<TLwIniFile>(fileName))
{
    writable_ = CanWrite(fileName);
    if (!writable_)
        ShowError(QStringLiteral("Запись конфигурации фильтров невозможна.\r\nВыберите другой носитель"));
}

TIniFltList::~TIniFltList()
{
    items_.clear();
    // An auto-saved "Empty_" section counts too, so a file holding only such states is kept.
    if (writable_ && QFileInfo::exists(file_->FileName()) && file_->ReadSections().isEmpty())
        QFile::remove(file_->FileName());
}

TIniFltItem* TIniFltList::Add()
{
    // Items are held by pointer, so the addresses given out stay valid when the vector grows. The
    // new item has no section name and has read nothing yet.
    items_.push_back(std::make_unique<TIniFltItem>(this));
    return items_.back().get();
}

TIniFltItem* TIniFltList::FindSection(const QString& key) const
{
    if (!UsableKey(key))
        return nullptr;
    for (const auto& item : items_) {
        if (SameText(item->SectionName(), key))
            return item.get();
    }
    return nullptr;
}

TIniFltItem* TIniFltList::FindOrAddSection(const QString& key)
{
    if (!UsableKey(key))
        return nullptr;
    // An item already present is returned with its state in memory, without reading the file
    // again.
    if (TIniFltItem* item = FindSection(key))
        return item;
    TIniFltItem* item = Add();
    // The name must be set before reading, since ReadSection looks up the section by it.
    item->SetSectionName(key);
    item->ReadSection();
    return item;
}

bool TIniFltList::StoreCurrent(TDBFlt* filter)
{
    // Only a filter that was set up has a section; its key is the one it was
    // set up with (its owner may be half destroyed by now).
    TIniFltItem* item = FindSection(filter->IniKey);
    if (!item)
        return false;
    // An index outside the item's configurations is ignored by the setter and the earlier one
    // stays; the answer is true all the same.
    item->SetCurrentIndex(filter->CurrentConfig);
    return true;
}

bool TIniFltList::SaveConfig(TDBFlt* filter, TIniFltItem* item, int index)
{
    if (index == -1 || !item)
        return false;
    try {
        // Exceptions end here and become a plain false, so callers have only one kind of failure
        // to handle.
        return item->SaveConfig(filter, index);
    } catch (const std::exception&) {
        return false;
    }
}

QString FltIniKey(const TDBFlt* filter)
{
    if (!filter)
        return QString();
    // A filter with Ident "Orders" owned by a widget of class TMainWindow gets
    // "Orders_MainWindow". Only the direct parent is looked at, and a parent that is no widget
    // adds nothing.
    QString key = filter->Ident();
    const QObject* owner = filter->parent();
    if (owner && owner->isWidgetType()) {
        QString className = QString::fromLatin1(owner->metaObject()->className());
        if (className.startsWith(u'T'))
            className.remove(0, 1);
        key += u'_' + className;
    }
    return key;
}

QString FltIniFileName()
{
    if (!FileOverride().isEmpty())
        return FileOverride();
    QString iniPath;
    if (ProgramSettings()) {
        iniPath = ProgramSettings()->FileName();
    } else {
        iniPath = ProgramSettingsPath(QCoreApplication::applicationFilePath(),
                                      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    const QFileInfo info(iniPath);
    // Only the last extension is replaced: "my.app.ini" gives "my.app.flt".
    return info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".flt");
}

TIniFltList& IniFltList()
{
    // The closing flag isn't looked at here; the functions below go through ListOf, which does.
    if (!g_list)
        g_list = new TIniFltList(FltIniFileName());
    return *g_list;
}

void UseFltIniFile(const QString& fileName)
{
    // Item pointers taken from the old list are invalid after this. Clearing the flag lets a list
    // be created again even after FreeIniFltList.
    delete g_list;
    g_list = nullptr;
    FileOverride() = fileName;
    g_closing = false;
}

void FreeIniFltList()
{
    // The flag is set before the list goes, so nothing called from here on creates a new one. A
    // second call finds a null pointer and does nothing.
    g_closing = true;
    delete g_list;
    g_list = nullptr;
}

bool CheckFltConfigName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        ShowError(QStringLiteral("Не задано название конфигурации"));
        return false;
    }
    // Each character has a meaning in the file: "a;b" would be read from the list as two names,
    // and "a.b" would have its state lines assigned to "a".
    if (trimmed.contains(u';') || trimmed.contains(u'=') || trimmed.contains(u'.') || trimmed.startsWith(u'[')) {
        ShowError(QStringLiteral("Название конфигурации не может содержать символы \";\", \"=\", \".\" и "
                                 "начинаться с \"[\""));
        return false;
    }
    if (FromCp1251(ToCp1251(trimmed)) != trimmed) {
        ShowError(QStringLiteral("Название конфигурации содержит символы, которые нельзя сохранить в файле"));
        return false;
    }
    return true;
}

bool LoadFltConfig(TDBFlt* filter, TIniFltList* list)
{
    if (Refused(filter))
        return false;
    const QString key = FltIniKey(filter);
    // Kept in the filter because StoreCurrent needs the key when the filter is being destroyed and
    // its owner can no longer be asked.
    filter->IniKey = key;
    // The file is opened only when there is something to read from it.
    if (FltAutoSave(filter)) {
        list = ListOf(list);
        const QString section = QStringLiteral("Empty_") + key;
        const QStringList lines = list->File().ReadSectionValues(section);
        if (!lines.isEmpty()) {
            QStringList failed;
            QStringList partial;
            // These lines carry no configuration prefix and go to the filter as read. The result
            // isn't used: a failed auto-saved state doesn't stop the steps below.
            filter->LoadState(lines, &failed, QString(), &partial);
            // Only failures: an older state lacking a key is no news here.
            ReportRestoreProblems(list->File().FileName(), section, failed, QStringList());
        }
    }
    if (!filter->CanSave())
        return false;
    // Named configurations are applied once per filter, whereas the auto-saved state above is
    // restored at each call.
    if (filter->Configured)
        return true;
    list = ListOf(list);
    // The section is registered even if the filter doesn't apply configurations by itself;
    // otherwise later saving and applying would find no item.
    TIniFltItem* item = list->FindOrAddSection(key);
    if (!item)
        return false;
    if (!filter->AutoRead())
        return true;
    // A configuration that fails may already have changed some fields, so the state is taken
    // first. It includes the auto-saved state just restored, which is what the filter falls back
    // to.
    QStringList snapshot;
    const bool saved = filter->SaveState(snapshot);
    const int previous = filter->CurrentConfig;
    filter->CurrentConfig = item->CurrentIndex() >= 0 ? item->CurrentIndex() : item->DefaultIndex();
    if (ApplyItemConfig(filter, item))
        return true;
    filter->CurrentConfig = previous;
    if (saved)
        filter->LoadState(snapshot, nullptr, QString(), nullptr);
    return false;
}

bool SaveFltConfig(TDBFlt* filter, int index, TIniFltList* list)
{
    TIniFltItem* item = SavingSection(filter, list);
    // SavingSection has put the list in use into the variable, so it is valid here even if the
    // caller passed none.
    return item && list->SaveConfig(filter, item, index);
}

bool SaveFltConfigAs(TDBFlt* filter, TIniFltList* list)
{
    TIniFltItem* item = SavingSection(filter, list);
    if (!item)
        return false;
    item->EnsureLoaded();
    QStringList names;
    for (int i = 0; i < item->ConfigCount(); ++i)
        names.append(item->ConfigName(i));
    // The current configuration's name is proposed; it is empty when there is none. After a
    // refused name the dialog opens again with what the user typed.
    QString name = item->ConfigName(filter->CurrentConfig);
    int index = -1;
    for (;;) {
        if (!Dialogs().InputChoice(QStringLiteral("Сохранить как ..."), QStringLiteral("Название"), names, name))
            return false;
        name = name.trimmed();
        if (!CheckFltConfigName(name))
            continue;
        index = item->IndexOfConfig(name);
        if (index < 0)
            break;
        // Yes replaces the configuration, No asks for another name, and any other answer cancels
        // the whole command.
        const int answer =
            ConfirmCancel(QStringLiteral("Конфигурация \"%1\" уже существует. Заменить?").arg(item->ConfigName(index)));
        if (answer == mrYes)
            break;
        if (answer != mrNo)
            return false;
    }
    const bool added = index < 0;
    if (added)
        index = item->AddConfig(name);
    const int previous = filter->CurrentConfig;
    filter->CurrentConfig = index;
    if (list->SaveConfig(filter, item, index))
        return true;
    // A state the file refused leaves no empty configuration behind.
    filter->CurrentConfig = previous;
    // Only a configuration added here is removed. It stands last, so no other index shifts. One
    // that was to be replaced still has its old lines, since SaveConfig tests the new state first.
    if (added)
        item->DeleteConfig(index);
    return false;
}

bool ApplyFltConfig(TDBFlt* filter, int index, TIniFltList* list)
{
    TIniFltItem* item = SavingSection(filter, list);
    if (!item)
        return false;
    // Only the index is put back on failure; unlike LoadFltConfig, no snapshot of the fields is
    // taken.
    const int previous = filter->CurrentConfig;
    filter->CurrentConfig = index;
    if (ApplyItemConfig(filter, item))
        return true;
    filter->CurrentConfig = previous;
    return false;
}

bool StoreFltCurrentConfig(TDBFlt* filter, TIniFltList* list)
{
    if (Refused(filter))
        return false;
    // Takes the list only if there is one, so destroying a filter never opens the file.
    list = ExistingList(list);
    return list && list->StoreCurrent(filter);
}

bool FltAutoSave(const TDBFlt* filter)
{
    const QString key = FltIniKey(filter);
    // FltIniKey accepts null, so the filter may be tested after the key is made. Without user
    // settings or a key the filter's own default applies, and for a null filter the answer is
    // false.
    if (!filter || !UserSettings() || key.isEmpty())
        return filter && filter->AutoSaveDefault;
    return UserSettings()->ReadBool(key, kAutoSaveKey, filter->AutoSaveDefault);
}

void SetFltAutoSave(const TDBFlt* filter, bool on)
{
    const QString key = FltIniKey(filter);
    if (!filter || !UserSettings() || key.isEmpty())
        return;
    UserSettings()->WriteBoolDef(key, kAutoSaveKey, filter->AutoSaveDefault, on);
}

bool SaveFltEmptyConfig(TDBFlt* filter, TIniFltList* list)
{
    if (Refused(filter))
        return false;
    // Never null here, because Refused has already ruled out closing. CanSave isn't asked: the
    // auto-saved state doesn't depend on the right to save named configurations.
    list = ListOf(list);
    const QString key = FltIniKey(filter);
    if (!list->Writable() || !UsableKey(key))
        return false;
    QStringList lines;
    if (!filter->SaveState(lines) || !StateFitsFile(filter, lines))
        return false;
    // These lines don't pass through WriteSection, so they must get their protecting quotes here.
    for (QString& line : lines)
        line = ProtectedLine(line);
    try {
        list->File().ReplaceSection(QStringLiteral("Empty_") + key, lines);
    } catch (const EIniFileError& e) {
        ShowError(e.Message());
        return false;
    }
    return true;
}
