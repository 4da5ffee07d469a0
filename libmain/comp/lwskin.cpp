/*
 * Puts one style sheet on the whole application and keeps the sheet it replaced, so that ClearSkin
 * or the destructor can put that back. LoadSkin finds the file name and SetSkinFile does the work;
 * g_active notes the skin applied last for ActiveSkinData.
 */
#include "libmain/comp/lwskin.h"

#include "libmain/settings/lwinifile.h"

#include <QApplication>
#include <QFile>
#include <QPointer>

namespace {

QPointer<TLwSkin> g_active;
bool g_enabled = false;

} // namespace

TLwSkin::TLwSkin(QObject* parent) : QObject(parent)
{}

TLwSkin::~TLwSkin()
{
    ClearSkin();
}

bool TLwSkin::LoadSkin()
{
    TLwIniFile* ini = UserSettings();
    if (!ini)
        return false;
    const QString name = ini->ReadString(QStringLiteral("Skin"), QStringLiteral("FileName"), QString()).trimmed();
    if (name.isEmpty() || !QFile::exists(name))
        return false;
    return SetSkinFile(name);
}

bool TLwSkin::SetSkinFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString sheet = QString::fromUtf8(file.readAll());
    // Only the first file applied saves the sheet; a second one loaded over it would otherwise
    // save the skin itself as the sheet to restore.
    if (!active_)
        previousSheet_ = qApp->styleSheet();
    qApp->setStyleSheet(sheet);
    fileName_ = fileName;
    active_ = true;
    g_active = this;
    return true;
}

void TLwSkin::ClearSkin()
{
    if (!active_)
        return;
    if (qApp)
        qApp->setStyleSheet(previousSheet_);
    active_ = false;
    // Another skin applied since then stays registered.
    if (g_active == this)
        g_active = nullptr;
}

TLwSkin* ActiveSkinData()
{
    return g_active && g_active->Active() ? g_active.data() : nullptr;
}

void SkinChildForm(QWidget* form)
{
    Q_UNUSED(form);
}

bool SkinsEnabled()
{
    return g_enabled;
}

void SetSkinsEnabled(bool on)
{
    g_enabled = on;
}
