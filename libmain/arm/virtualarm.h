#pragma once

#include "libmain/arm/armsection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TLwDatabase;
class TCustomRef;

// The one workstation object of a program: the command-line switches, the
// named settings sections of the feature modules, the database the program
// works on.
class TVirtualArm {
public:
    // arguments: the command line, the program's path first.
    explicit TVirtualArm(const QStringList& arguments);
    virtual ~TVirtualArm();
    TVirtualArm(const TVirtualArm&) = delete;
    TVirtualArm& operator=(const TVirtualArm&) = delete;

    // Switches without their leading "/" or "-", trimmed, never empty.
    const QStringList& Switches() const { return switches_; }
    // A whole switch, compared without regard to case.
    bool HasSwitch(const QString& name) const;
    const QStringList& Arguments() const { return arguments_; }

    virtual QString GetLoginName() const { return QString(); }
    // The workstation's database object; the base has none of its own.
    virtual TLwDatabase* GetArmDatabase();
    virtual TLwDatabase* GetRefDatabase(int number);
    TCustomRef* RefByNumber(int number);

    void SetCurrent();

    // Throws Exception "Секция <name> уже есть" when the name is taken.
    TCustomArmSection* AddSection(const TArmSectionFactory& sectionClass, const QString& name);
    TCustomArmSection* FindSection(const QString& name) const;
    // Throws Exception "Секция <name> не найдена".
    TCustomArmSection* SectionByName(const QString& name) const;
    TCustomArmSection* GetSection(int index) const { return sections_[static_cast<size_t>(index)].get(); }
    int SectionCount() const { return static_cast<int>(sections_.size()); }

    QString GetMainFormCaption() const;
    void SetMainFormCaption(const QString& caption);
    QString GetArmLabel() const;
    void SetArmLabel(const QString& label);
    QString GetDatabaseName();
    void SetDatabaseName(const QString& name);

    // The organisation's head and chief accountant, as reports sign them;
    // the current firm fills them where it names them.
    QString HeadName;
    QString ChiefAccountantName;

protected:
    QString label_;

private:
    QStringList arguments_;
    QStringList switches_;
    std::vector<std::unique_ptr<TCustomArmSection>> sections_;
};

// The current workstation, or nullptr.
TVirtualArm* Arm();

// Program-wide values of the start.
QString& MainFormCaption();
QString& CurArmLabel();
// The program id of the version check and the program log ("wgbk",
// "davoruz", "Gatehouse"); empty: neither runs.
QString& ProgramId();
bool& VersionCheckOn();

// The reference-book list of a connection answers a book by its number; the
// reference-book registry installs this.
void SetRefLookup(std::function<TCustomRef*(TLwDatabase*, int)> lookup);

// The main window shows the caption; the window layer installs this.
void SetMainCaptionHook(std::function<void(const QString&)> hook);
// The hook installed, for a reader that compares it (never to call it).
std::function<void(const QString&)> MainCaptionHook();
