/*
 * Keeps the program's current workstation, its parsed switches and the sections it owns, and
 * routes database and reference-book requests through them. An object becomes current only through
 * SetCurrent; creating it is not enough. Sections are built by a factory, then found by name, and
 * a book's number is first offered to them to choose the database before the installed lookup is
 * asked for the book. The caption, label and hooks live outside the object, so they outlast any
 * one workstation.
 */
#include "libmain/arm/virtualarm.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "platform/exception.h"

namespace {

TVirtualArm* g_arm = nullptr;
std::function<void(const QString&)> g_captionHook;
std::function<TCustomRef*(TLwDatabase*, int)> g_refLookup;

} // namespace

void SetRefLookup(std::function<TCustomRef*(TLwDatabase*, int)> lookup)
{
    g_refLookup = std::move(lookup);
}

TVirtualArm* Arm()
{
    return g_arm;
}

QString& MainFormCaption()
{
    static QString caption;
    return caption;
}

QString& CurArmLabel()
{
    static QString label;
    return label;
}

QString& ProgramId()
{
    static QString id;
    return id;
}

bool& VersionCheckOn()
{
    static bool on = false;
    return on;
}

void SetMainCaptionHook(std::function<void(const QString&)> hook)
{
    g_captionHook = std::move(hook);
}

std::function<void(const QString&)> MainCaptionHook()
{
    return g_captionHook;
}

TVirtualArm::TVirtualArm(const QStringList& arguments) : arguments_(arguments)
{
    // Starts at 1 because item 0 is the program's path. Only one leading mark goes: "/H" gives
    // "H", "--help" gives "-help", and a lone "-" leaves nothing and is dropped. Words without a
    // mark are kept as switches too.
    for (int i = 1; i < arguments.size(); ++i) {
        QString s = arguments[i].trimmed();
        if (s.startsWith(u'/') || s.startsWith(u'-'))
            s = s.mid(1).trimmed();
        if (!s.isEmpty())
            switches_ << s;
    }
}

TVirtualArm::~TVirtualArm()
{
    // The sections are destroyed while g_arm still points here, so Arm() keeps answering during
    // their destructors. The derived part is already gone by then, and virtual calls reach this
    // class's versions.
    sections_.clear();
    if (g_arm == this)
        g_arm = nullptr;
}

bool TVirtualArm::HasSwitch(const QString& name) const
{
    return switches_.contains(name, Qt::CaseInsensitive);
}

TLwDatabase* TVirtualArm::GetArmDatabase()
{
    TLwDatabase* db = CurDatabase();
    if (!db)
        throw Exception(QStringLiteral("Нет текущей базы не создана"));
    return db;
}

TLwDatabase* TVirtualArm::GetRefDatabase(int number)
{
    // The first section, in order of adding, that claims the number decides; an unclaimed number
    // falls back to the workstation's own database.
    for (const auto& s : sections_)
        if (s->OwnsRefNumber(number))
            return s->Database();
    return GetArmDatabase();
}

void TVirtualArm::SetCurrent()
{
    g_arm = this;
}

TCustomArmSection* TVirtualArm::AddSection(const TArmSectionFactory& sectionClass, const QString& name)
{
    // The search ignores case, so "messection" collides with "MesSection".
    if (FindSection(name))
        throw Exception(QStringLiteral("Секция ") + name + QStringLiteral(" уже есть"));
    std::unique_ptr<TCustomArmSection> section = sectionClass();
    // Arm, name and caption are set after construction, so a section's constructor cannot rely on
    // them. The caption starts as the name.
    section->arm_ = this;
    section->name_ = name;
    section->caption_ = name;
    sections_.push_back(std::move(section));
    // The pointer stays valid when more sections are added: the vector moves the unique_ptrs, not
    // the sections.
    return sections_.back().get();
}

TCustomArmSection* TVirtualArm::FindSection(const QString& name) const
{
    for (const auto& s : sections_)
        if (s->Name().compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

TCustomArmSection* TVirtualArm::SectionByName(const QString& name) const
{
    TCustomArmSection* s = FindSection(name);
    if (!s)
        throw Exception(QStringLiteral("Секция ") + name + QStringLiteral(" не найдена"));
    return s;
}

QString TVirtualArm::GetMainFormCaption() const
{
    return MainFormCaption();
}

void TVirtualArm::SetMainFormCaption(const QString& caption)
{
    // Stored before the hook runs, so a hook that reads the caption back gets the new text.
    MainFormCaption() = caption;
    if (g_captionHook)
        g_captionHook(caption);
}

QString TVirtualArm::GetArmLabel() const
{
    // The object's own label wins; the shared one stands in only for the current workstation.
    if (label_.isEmpty() && g_arm == this)
        return CurArmLabel();
    return label_;
}

void TVirtualArm::SetArmLabel(const QString& label)
{
    label_ = label;
    if (g_arm == this)
        CurArmLabel() = label;
}

QString TVirtualArm::GetDatabaseName()
{
    TLwDatabase* db = GetArmDatabase();
    // The base GetArmDatabase throws rather than return nullptr, but an override may answer
    // nullptr, which gives an empty name here.
    return db ? db->DatabaseName() : QString();
}

void TVirtualArm::SetDatabaseName(const QString& name)
{
    if (TLwDatabase* db = GetArmDatabase())
        db->SetDatabaseName(name);
}

TCustomRef* TVirtualArm::RefByNumber(int number)
{
    TLwDatabase* db = GetRefDatabase(number);
    if (!db)
        throw Exception(QStringLiteral("Не определена база для справочника с номером ") + QString::number(number));
    // With no lookup installed the answer is nullptr, not an exception, so callers must test it.
    return g_refLookup ? g_refLookup(db, number) : nullptr;
}
