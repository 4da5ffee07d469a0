/*
 * Keeps the shared window font, the grid font and the scale pair, and moves them to and from the
 * per-user settings. A font load ends in TLwSharedFont::SetFont, which stores the font and calls
 * Changed to tell the links and then OnChange; the scale pair is plain fields and notifies nobody.
 * A link and its font point at each other, so whichever dies first clears the other's pointer.
 * Creating the style reads nothing: Apply or one of the Load methods must be called.
 */
#include "libmain/comp/lwstyle.h"

#include "libmain/settings/lwinifile.h"

namespace {

const QString kFontSection = QStringLiteral("Font");
const QString kScaleSection = QStringLiteral("ScaleSize");

bool g_scaleEnabled = false;

void LoadFont(TLwSharedFont& shared, const QString& prefix)
{
    TLwIniFile* ini = UserSettings();
    if (!ini)
        return;
    if (!ini->ValueExists(kFontSection, prefix + QStringLiteral(".Name")))
        return;
    // The held font is the starting value for the read; SetFont then marks it assigned and tells
    // the links.
    TLwFont font = shared.Font();
    IniReadFont(*ini, font, kFontSection, prefix);
    shared.SetFont(font);
}

void SaveFont(const TLwSharedFont& shared, const QString& prefix)
{
    // An unassigned font is not written, so a mere default does not turn into a stored choice.
    if (TLwIniFile* ini = UserSettings(); ini && shared.Assigned())
        IniWriteFont(*ini, shared.Font(), kFontSection, prefix);
}

} // namespace

TLwFontLink::TLwFontLink(TCallback callback) : OnChange(std::move(callback))
{}

TLwFontLink::~TLwFontLink()
{
    if (font_)
        font_->RemoveLink(this);
}

TLwSharedFont::TLwSharedFont(QObject* parent) : QObject(parent)
{}

TLwSharedFont::~TLwSharedFont()
{
    while (!links_.isEmpty())
        RemoveLink(links_.last());
}

void TLwSharedFont::SetFont(const TLwFont& font)
{
    // The first font set counts even when it equals the default, because assigned_ has to become
    // true.
    if (assigned_ && SameFont(font, font_))
        return;
    font_ = font;
    assigned_ = true;
    Changed();
}

void TLwSharedFont::Assign(const QFont& font)
{
    TLwFont copy = font_;
    copy.Assign(font);
    SetFont(copy);
}

// Attaching does not call the link's OnChange; the caller applies the current font itself.
void TLwSharedFont::AddLink(TLwFontLink* link)
{
    if (!link || link->font_ == this)
        return;
    if (link->font_)
        link->font_->RemoveLink(link);
    link->font_ = this;
    links_.append(link);
}

void TLwSharedFont::RemoveLink(TLwFontLink* link)
{
    if (!link)
        return;
    // A link that is in another font's list keeps its pointer.
    if (links_.removeOne(link))
        link->font_ = nullptr;
}

void TLwSharedFont::Changed()
{
    // A callback may detach links; walk a copy and skip the ones gone.
    const QList<TLwFontLink*> links = links_;
    for (TLwFontLink* link : links)
        if (links_.contains(link) && link->OnChange)
            link->OnChange(*this);
    if (OnChange)
        OnChange(*this);
}

TLwStyle::TLwStyle(QObject* parent)
    : QObject(parent), formFont_(new TLwSharedFont(this)), gridFont_(new TLwSharedFont(this))
{}

void TLwStyle::Apply()
{
    LoadFormFont();
    LoadGridFont();
    LoadScale();
}

void TLwStyle::Save()
{
    SaveFormFont();
    SaveGridFont();
    SaveScale();
}

void TLwStyle::LoadFormFont()
{
    LoadFont(*formFont_, QStringLiteral("FormFont"));
}

void TLwStyle::SaveFormFont()
{
    SaveFont(*formFont_, QStringLiteral("FormFont"));
}

void TLwStyle::LoadGridFont()
{
    LoadFont(*gridFont_, QStringLiteral("CurFontGrid"));
}

void TLwStyle::SaveGridFont()
{
    SaveFont(*gridFont_, QStringLiteral("CurFontGrid"));
}

void TLwStyle::LoadScale()
{
    TLwIniFile* ini = UserSettings();
    if (!ini)
        return;
    OldScaleSize = ini->ReadInteger(kScaleSection, QStringLiteral("OldScaleSize"), 8);
    NewScaleSize = ini->ReadInteger(kScaleSection, QStringLiteral("NewScaleSize"), 8);
    // One zero resets both: stored 0 and 10 give 8 and 8, not 8 and 10.
    if (OldScaleSize == 0 || NewScaleSize == 0)
        OldScaleSize = NewScaleSize = 8;
}

void TLwStyle::SaveScale()
{
    if (TLwIniFile* ini = UserSettings()) {
        ini->WriteInteger(kScaleSection, QStringLiteral("OldScaleSize"), OldScaleSize);
        ini->WriteInteger(kScaleSection, QStringLiteral("NewScaleSize"), NewScaleSize);
    }
}

TLwStyle& CommonStyle()
{
    static TLwStyle style;
    return style;
}

bool ScaleEnabled()
{
    return g_scaleEnabled;
}

void SetScaleEnabled(bool on)
{
    g_scaleEnabled = on;
}
