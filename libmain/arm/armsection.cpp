/*
 * Keeps the program-wide registry of section classes and the common behaviour of a section: its
 * naming, and the load, edit and save cycle around the modified flag. Descendants supply Load,
 * Edit and Save, while the wrappers here decide when those run and when the flag is cleared.
 */
#include "libmain/arm/armsection.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwdatabase.h"
#include "platform/exception.h"

namespace {

QList<TRegSection>& Registry()
{
    static QList<TRegSection> registry;
    return registry;
}

} // namespace

void TCustomArmSection::SetName(const QString& name)
{
    // A change of letter case only skips the duplicate search, which could find this very section,
    // and leaves the caption alone.
    if (name.compare(name_, Qt::CaseInsensitive) == 0 && !name_.isEmpty()) {
        name_ = name;
        return;
    }
    if (arm_ && arm_->FindSection(name))
        throw Exception(QStringLiteral("Секция ") + name + QStringLiteral(" уже есть"));
    if (caption_.compare(name_, Qt::CaseInsensitive) == 0)
        caption_ = name;
    name_ = name;
}

QString TCustomArmSection::GetDatabaseName() const
{
    return database_ ? database_->DatabaseName() : QString();
}

bool TCustomArmSection::LoadOrEdit()
{
    return LoadUnmodified() || EditSettings();
}

bool TCustomArmSection::EditSettings()
{
    if (!Edit())
        return false;
    SaveIfModified();
    return true;
}

bool TCustomArmSection::LoadUnmodified()
{
    bool ok = Load();
    // Cleared even after a failed load, so that only later changes count as modifications.
    SetModified(false);
    return ok;
}

void TCustomArmSection::SaveIfModified()
{
    if (!GetModified())
        return;
    // The flag falls after Save: if Save throws, it stays set and the next call tries again.
    Save();
    SetModified(false);
}

void RegisterArmSection(TArmSectionFactory sectionClass, const QString& name, const QString& caption)
{
    if (!sectionClass)
        return;
    if (FindRegSection(name))
        throw Exception(QStringLiteral("Секция ") + name + QStringLiteral(" уже зарегистрирована"));
    Registry().append(TRegSection{std::move(sectionClass), name, caption});
}

// The answer points into the registry, so do not keep it across a registration or a clearing.
const TRegSection* FindRegSection(const QString& name)
{
    for (const TRegSection& r : Registry())
        if (r.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

const QList<TRegSection>& ArmSectionRegistry()
{
    return Registry();
}

void ClearArmSectionRegistry()
{
    Registry().clear();
}
