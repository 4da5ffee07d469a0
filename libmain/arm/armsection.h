#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TLwDatabase;
class TVirtualArm;
class TCustomArmSection;

// A named group of settings of one feature module, bound to one database.
// The workstation creates one per registration after it connected, then
// initialises, loads, and at the end saves and closes them in order.
class TCustomArmSection {
public:
    TCustomArmSection() = default;
    virtual ~TCustomArmSection() = default;
    TCustomArmSection(const TCustomArmSection&) = delete;
    TCustomArmSection& operator=(const TCustomArmSection&) = delete;

    TVirtualArm* Arm() const { return arm_; }
    const QString& Name() const { return name_; }
    // Renames; throws Exception "Секция <name> уже есть" when the workstation
    // has a section of that name. The caption follows the name while equal.
    virtual void SetName(const QString& name);
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption) { caption_ = caption; }

    virtual bool GetModified() const { return modified_; }
    virtual void SetModified(bool modified) { modified_ = modified; }
    bool Modified() const { return GetModified(); }

    virtual bool Load() { return true; }
    virtual void Save() {}
    // The section's own settings dialog; true when accepted.
    virtual bool Edit() { return true; }
    virtual void SetDatabase(TLwDatabase* database) { database_ = database; }
    TLwDatabase* Database() const { return database_; }
    QString GetDatabaseName() const;
    // Descendants load their rights and defaults; false stops the start.
    virtual bool Init() { return true; }
    virtual void Close() {}
    virtual bool LoadOrEdit();
    // True when reference books of that number live in this section's database.
    virtual bool OwnsRefNumber(int number) const
    {
        (void)number;
        return false;
    }

    bool EditSettings();
    bool LoadUnmodified();
    void SaveIfModified();

private:
    friend class TVirtualArm;
    TVirtualArm* arm_ = nullptr;
    QString name_;
    QString caption_;
    bool modified_ = false;
    TLwDatabase* database_ = nullptr;
};

using TArmSectionFactory = std::function<std::unique_ptr<TCustomArmSection>()>;

// An entry of the program-wide section registry.
struct TRegSection {
    TArmSectionFactory SectionClass;
    QString Name;
    QString Caption;
};

// Registers a section class under a unique name (case ignored); throws
// Exception "Секция <name> уже зарегистрирована". A null factory is ignored.
void RegisterArmSection(TArmSectionFactory sectionClass, const QString& name, const QString& caption = QString());
template <class T>
void RegisterArmSection(const QString& name, const QString& caption = QString())
{
    RegisterArmSection([] { return std::unique_ptr<TCustomArmSection>(new T()); }, name, caption);
}
const TRegSection* FindRegSection(const QString& name);
const QList<TRegSection>& ArmSectionRegistry();
// Empties the registry (program end, tests).
void ClearArmSectionRegistry();
