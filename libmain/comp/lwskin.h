#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The program's skin: a Qt style sheet file named in the per-user settings
// (section Skin, key FileName) and applied to the whole application. Made
// by the main window when the program switches skins on.
class TLwSkin : public QObject {
    Q_OBJECT

public:
    explicit TLwSkin(QObject* parent = nullptr);
    ~TLwSkin() override;

    // Reads the file named in the settings and applies it; nothing for an
    // empty name or a missing file. False when nothing was applied.
    bool LoadSkin();
    // Applies the style sheet of a file; false when it cannot be read.
    bool SetSkinFile(const QString& fileName);
    // Takes the skin off again.
    void ClearSkin();

    const QString& FileName() const { return fileName_; }
    bool Active() const { return active_; }

private:
    QString fileName_;
    QString previousSheet_;
    bool active_ = false;
};

// The active skin, or nullptr.
TLwSkin* ActiveSkinData();
// Style sheets reach child windows by themselves: a form shown inside
// another one needs nothing more. Kept for the windows that ask.
void SkinChildForm(QWidget* form);

// Whether the program uses skins (off unless a program switches it on).
bool SkinsEnabled();
void SetSkinsEnabled(bool on);
