#pragma once

#include "libmain/containers/datacollection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TLwQuery;
class TLwDatabase;

// One initialisation value of the workstation: its section, name, value (the
// work group's own or the default), description, long name and the section's
// long name. Key: Sect + "\" + Name.
class TIniDataItem : public TDataItem {
public:
    QString Sect;
    QString Name;
    QString Value;
    QString Descr;
    QString LongName;
    QString SectName;

    void ReadFields(const QVariantList& FieldList) override;
};

// The workstation initialisation values of one database: settles the
// executable-code name (DefCmp rows with IsGrp "*") and the user's work group
// under it (UsrSet membership, SprCode 100), remembers the chosen group in
// the program settings (section "AWP", key code name + "." + alias, default
// "СТАНДАРТНАЯ") and loads the values that apply (DefIni defaults of the
// sections CmpIni gives the code name, overridden by the group's CmpIni
// values). Without a database it answers true with no items.
//
// Failures are messages (while ShowMessages) and false or empty results;
// nothing raises. The code name and group enter SQL only as literals.
class TIniData : public TDataCollection {
public:
    TIniData();
    ~TIniData() override;

    QString DatabaseName;
    bool HasDatabase = false;
    QString CodeName;
    QString Group;
    bool Loaded = false;
    bool ShowMessages = true;
    bool UseGroups = true;

    TIniDataItem* GetItem(int index) const;

    virtual bool Load();
    // The statement that reads the values of CodeName and Group.
    virtual QStringList PrepareQuery() const;
    virtual void SetGroup(const QString& group);
    virtual void SetAwpName(const QString& codeName);
    virtual void SetDatabaseName(const QString& name);
    // Settles the code name (codeName, else the workstation label) and the
    // work group and loads the values; false when either cannot be settled or
    // anything on the way fails.
    virtual bool Open(const QString& codeName);
    // Finds the user's work group of the code name (offering a choice among
    // several) and loads; false when there is none.
    bool ChooseWorkGroup();

    // The workstation label, the code name when Open is given none.
    static inline std::function<QString()> WorkstationLabel;
    // Offers names in a list window captioned caption; false when nothing was
    // chosen. The window layer installs it; without one nothing is chosen.
    static inline std::function<bool(const QString& caption, const QStringList& names, QString& chosen)> Chooser;

    static constexpr int kWorkGroupSprCode = 100;

private:
    TLwDatabase* Database() const;
    QString SettingsKey() const;
    void Message(const QString& text) const;

    std::unique_ptr<TLwQuery> query_;
};

// Binds a TIniData to every TLwDatabase that connects (TLwDatabase::IniDataBinder).
void InstallIniDataBinder();
