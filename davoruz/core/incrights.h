#pragma once

#include <QString>

class TUsrRights;

// The income program's rights of the logged-in user: the levels of group
// "Фискарта", read whenever the user's rights are (one per program,
// IncRights). A right the catalogue lacks raises the rights error.
class TIncRights {
public:
    static const QString kGroup;
    enum Level { Docs, Cards, Config, Links, ZpChange, EsnRpt, kCount };
    static QString RightName(Level level);

    int DocsLevel = 0;
    int CardsLevel = 0;
    int ConfigLevel = 0;
    int LinksLevel = 0;
    int ZpChangeLevel = 0;
    int EsnRptLevel = 0;

    int LevelOf(Level level) const;
    void SetLevel(Level level, int value);

    // True when the level is above n.
    bool CanDocs(int n) const { return DocsLevel > n; }
    bool CanCards(int n) const { return CardsLevel > n; }
    bool CanConfig(int n) const { return ConfigLevel > n; }
    bool CanLinks(int n) const { return LinksLevel > n; }
    bool CanEsnAdvance(int n) const { return EsnRptLevel > n; }
    bool CanChangeZpData() const { return ZpChangeLevel != 0; }

    // The rights-changed handler.
    void LoadFromRights(TUsrRights& rights);
};

TIncRights& IncRights();
