#pragma once

#include <QString>

// The version block of an executable: four numbers and a few texts. Ours comes
// from the build (the project version and the build date) and is also written
// into the executable as a marker, so the version of another copy of the
// program (a master copy on a share) can be read from its file.
struct TVersionNumbers {
    int Major = 0;
    int Minor = 0;
    int Release = 0;
    int Build = 0;
};

// -1, 0 or 1, comparing major, then minor, then release, then build.
int CompareVersions(const TVersionNumbers& a, const TVersionNumbers& b);
// True when a is not lower than b.
bool VersionAtLeast(const TVersionNumbers& a, const TVersionNumbers& b);
// "M.m (Сборка R.B)".
QString FormatVersion(int major, int minor, int release, int build);
QString FormatVersion(const TVersionNumbers& v);

// The running program's block: false when it has none (never, for our builds).
bool LoadVersionInfo();
// FileVersion, LegalCopyright, ProductName or Comments; empty for another name.
QString GetVersionString(const QString& name);
QString GetFileVersionText();
QString GetLegalCopyright();
QString GetProductName();
QString GetComments();
// Sets the product name of the running program (each program names itself).
void SetProductName(const QString& name);
// "Версия M.m (Сборка R.B)", with date: followed by " от dd.mm.yyyy hh:nn:ss"
// of the executable file.
QString GetVersionText(bool withDate);
TVersionNumbers RunningVersion();

// The version marker of an executable file; zeros when it has none.
TVersionNumbers ReadFileVersion(const QString& path);
TVersionNumbers ReadExeVersion(const QString& path);
