#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TDBFlt;
class TIniFltList;
class TLwIniFile;

// The named configurations of filters, kept in the program's filter file
// "<program>.flt" beside the program's settings file (an ini file in code
// page 1251). One section per filter key (FltIniKey):
//
//   [<key>]
//   Filter version=14.02.2002
//   Default Configuration=<index of the default, -1 none>
//   Configurations List=<name>;<name>...
//   <name>.<field name>.<field class>.<state key>=<value>
//   ...
//
// and, for the unnamed auto-saved state, a section "Empty_<key>" holding the
// state lines without a configuration prefix.
//
// Configuration names are compared without regard to case. A name holding
// ";", "=" or ".", beginning with "[", or with characters outside code page
// 1251 could not be read back: such names are refused (CheckFltConfigName).
// A value with blanks at either end or enclosed in quotes is written in
// double quotes, so that it reads back as it was.

// One filter section in memory: the configuration names with their failure
// flags, and the state lines of all configurations.
class TIniFltItem {
public:
    explicit TIniFltItem(TIniFltList* list);

    TIniFltList* List() const { return list_; }

    // -1: none. Values outside -1..ConfigCount()-1 are ignored.
    int DefaultIndex() const { return defaultIndex_; }
    void SetDefaultIndex(int index);
    // The configuration in use when a filter of this key was last closed in
    // this run.
    int CurrentIndex() const { return currentIndex_; }
    void SetCurrentIndex(int index);
    QString SectionName() const { return sectionName_; }
    // An empty name and "_" are ignored.
    void SetSectionName(const QString& name);
    // "<configuration>.<field name>.<field class>.<state key>=<value>".
    const QStringList& StateLines() const { return stateLines_; }
    // The "Filter version" read.
    QString Version;
    // The section has been read from the file.
    bool Loaded() const { return loaded_; }

    int ConfigCount() const { return static_cast<int>(configs_.size()); }
    // Empty for an invalid index.
    QString ConfigName(int index) const;
    bool ValidIndex(int index) const { return index >= 0 && index < ConfigCount(); }
    // Compared without regard to case; -1 when there is none.
    int IndexOfConfig(const QString& name) const;
    // The last attempt to apply the configuration failed (kept in memory only).
    bool ConfigFailed(int index) const;
    void SetConfigFailed(int index, bool failed);

    // Appends a configuration without state lines; answers its index.
    int AddConfig(const QString& name);
    // Removes the configuration and its state lines. The default and the
    // current index go with a deleted configuration (-1) and follow their
    // configuration when an earlier one is deleted.
    bool DeleteConfig(int index);
    // Renames the configuration and the prefix of its state lines. Refuses,
    // with a message, a name that CheckFltConfigName refuses or that another
    // configuration bears.
    bool RenameConfig(int index, const QString& newName);

    // Reads the section from the file (once per run: it is read before the
    // first change, so no change loses the configurations stored there).
    void ReadSection();
    // Writes the section from memory; a section without configurations is
    // removed. Nothing is written while the file is not writable. A failed
    // write is shown to the user and answers false.
    bool WriteSection();
    // Reads the section unless it was read already.
    void EnsureLoaded();
    // Applies configuration index to the filter; the fields that fail or are
    // restored only in part are named in one message. Sets the failure flag.
    bool LoadConfig(TDBFlt* filter, int index);
    // Stores the filter's state as configuration index and writes the
    // section. False when the filter cannot give its state.
    bool SaveConfig(TDBFlt* filter, int index);
    // Both indexes -1, no configurations, no state lines, not loaded.
    void Clear();
    void Assign(const TIniFltItem& source);

private:
    struct Config {
        QString name;
        bool failed = false;
    };

    // The state lines of configuration index, without their prefix.
    QStringList ConfigLines(int index) const;
    void RemoveConfigLines(const QString& name);

    TIniFltList* list_;
    int defaultIndex_ = -1;
    int currentIndex_ = -1;
    QString sectionName_;
    std::vector<Config> configs_;
    QStringList stateLines_;
    bool loaded_ = false;
};

// The filter file and its sections in memory. One list serves the program
// (IniFltList); sections are read from the file once and written back
// section by section.
class TIniFltList {
public:
    // Opens fileName and tests that it can be written; when it cannot, the
    // user is told once and the list only reads the file.
    explicit TIniFltList(const QString& fileName);
    // Deletes the file when it is writable and no section is left in it.
    ~TIniFltList();
    TIniFltList(const TIniFltList&) = delete;
    TIniFltList& operator=(const TIniFltList&) = delete;

    TLwIniFile& File() const { return *file_; }
    bool Writable() const { return writable_; }

    int Count() const { return static_cast<int>(items_.size()); }
    TIniFltItem* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    TIniFltItem* Add();
    // Compared without regard to case; null for an empty key and "_".
    TIniFltItem* FindSection(const QString& key) const;
    // FindSection, else a new item for the key, read from the file at once.
    // Null for an empty key and "_".
    TIniFltItem* FindOrAddSection(const QString& key);
    // Remembers the filter's current configuration in its section item.
    bool StoreCurrent(TDBFlt* filter);
    // item->SaveConfig; false for index -1 and when saving fails.
    bool SaveConfig(TDBFlt* filter, TIniFltItem* item, int index);

private:
    std::unique_ptr<TLwIniFile> file_;
    bool writable_ = false;
    std::vector<std::unique_ptr<TIniFltItem>> items_;
};

// The key of a filter's section: its Ident, then "_" and the class name
// (without the leading "T") of the window that owns it, when it has one.
// Empty for no filter.
QString FltIniKey(const TDBFlt* filter);

// The program's list, created on first use over FltIniFileName().
TIniFltList& IniFltList();
// "<program>.flt" beside the program's settings file.
QString FltIniFileName();
// Makes fileName the filter file (an empty name: the default again) and
// frees the present list, which a later IniFltList() creates anew. Tests.
void UseFltIniFile(const QString& fileName);
// The end of the program: frees the list; afterwards none of the functions
// below touches a list or a file.
void FreeIniFltList();

// Checks a configuration name that the user typed; a name that could not be
// stored and read back is refused with a message.
bool CheckFltConfigName(const QString& name);

// Restores a filter's saved state when its host sets it up: the auto-saved
// unnamed state when the user keeps one for its key, then, when the filter
// may save configurations and applies them automatically, the configuration
// in use when a filter of this key was last closed in this run, else the
// default configuration. False when the filter may not save configurations
// or the configuration could not be applied (the filter is then as before).
bool LoadFltConfig(TDBFlt* filter, TIniFltList* list = nullptr);
// Stores the filter's state as configuration index of its section.
bool SaveFltConfig(TDBFlt* filter, int index, TIniFltList* list = nullptr);
// Asks for a name ("Сохранить как ...") and stores the state under it, new
// or replacing a configuration of that name after a question.
bool SaveFltConfigAs(TDBFlt* filter, TIniFltList* list = nullptr);
// Applies configuration index (-1: the default one) to the filter; on
// failure the filter keeps its current configuration index.
bool ApplyFltConfig(TDBFlt* filter, int index, TIniFltList* list = nullptr);
// Remembers the filter's current configuration for the next filter of its
// key in this run (filters call it when destroyed).
bool StoreFltCurrentConfig(TDBFlt* filter, TIniFltList* list = nullptr);

// The user's "AutoSaveConfig" switch of the filter's key (in the user's
// settings file; the default is the filter's AutoSaveDefault).
bool FltAutoSave(const TDBFlt* filter);
// Writes the switch; a value equal to the default removes the key.
void SetFltAutoSave(const TDBFlt* filter, bool on);
// Writes the filter's state as the unnamed auto-saved state (section
// "Empty_<key>", replaced as a whole).
bool SaveFltEmptyConfig(TDBFlt* filter, TIniFltList* list = nullptr);
