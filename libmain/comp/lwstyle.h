#pragma once

#include "libmain/settings/gui/fontsettings.h"

#include <QList>
#include <QObject>

#include <functional>

class TLwSharedFont;

// A user of a shared font: told of every change of the font it is attached
// to. Destroying the link detaches it.
class TLwFontLink {
public:
    using TCallback = std::function<void(const TLwSharedFont& font)>;

    explicit TLwFontLink(TCallback callback = nullptr);
    ~TLwFontLink();
    TLwFontLink(const TLwFontLink&) = delete;
    TLwFontLink& operator=(const TLwFontLink&) = delete;

    // The font the link is attached to, or nullptr.
    TLwSharedFont* Font() const { return font_; }
    TCallback OnChange;

private:
    friend class TLwSharedFont;
    TLwSharedFont* font_ = nullptr;
};

// A font that several windows share: every change is passed to the attached
// links in the order they were attached, then to OnChange. A link is in at
// most one font's list. Destroying the font detaches its links (last first).
class TLwSharedFont : public QObject {
    Q_OBJECT

public:
    explicit TLwSharedFont(QObject* parent = nullptr);
    ~TLwSharedFont() override;

    const TLwFont& Font() const { return font_; }
    QFont ToQFont() const { return font_.ToQFont(); }
    // Takes the font only when it differs from the held one, so an unchanged
    // font notifies nobody.
    void SetFont(const TLwFont& font);
    void Assign(const TLwSharedFont& other) { SetFont(other.font_); }
    void Assign(const QFont& font);
    // Set at least once since creation: until then windows keep their own
    // font.
    bool Assigned() const { return assigned_; }

    // Detaches the link from any other font first.
    void AddLink(TLwFontLink* link);
    void RemoveLink(TLwFontLink* link);
    const QList<TLwFontLink*>& Links() const { return links_; }

    std::function<void(TLwSharedFont& font)> OnChange;

private:
    void Changed();

    TLwFont font_;
    QList<TLwFontLink*> links_;
    bool assigned_ = false;
};

// The common style of the program: the font of the windows that follow the
// user style, the font of the data grids, and the scale pair of the record
// cards. Kept in the per-user settings.
class TLwStyle : public QObject {
    Q_OBJECT

public:
    explicit TLwStyle(QObject* parent = nullptr);

    TLwSharedFont* FormFont() const { return formFont_; }
    TLwSharedFont* GridFont() const { return gridFont_; }
    int OldScaleSize = 8;
    int NewScaleSize = 8;

    // The whole style from the per-user settings (nothing while there are
    // none), and back.
    void Apply();
    void Save();
    void LoadFormFont();
    void SaveFormFont();
    void LoadGridFont();
    void SaveGridFont();
    // Section ScaleSize; a stored 0 in either value gives 8 and 8.
    void LoadScale();
    void SaveScale();

private:
    TLwSharedFont* formFont_;
    TLwSharedFont* gridFont_;
};

// The one common style of the program.
TLwStyle& CommonStyle();

// Whether record cards scale themselves by the scale pair (off unless a
// program switches it on).
bool ScaleEnabled();
void SetScaleEnabled(bool on);
