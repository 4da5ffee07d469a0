#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>

class QWidget;
class TLwFontLink;
class TLwSharedFont;

// The settings of one window: its size, position and state in the per-user
// settings (section FormSize, key = class name without "T" + "_" +
// SubType), and the common form font while UserStyle is on.
//
// The list-window base creates it with AutoSave off and switches it on when
// the window is first shown, which restores the stored size at that moment;
// closing the window saves it.
class TLwFormIni : public QObject {
    Q_OBJECT

public:
    // The form is the owner; the font is the common form font.
    explicit TLwFormIni(QWidget* form, bool autoSave = true);
    ~TLwFormIni() override;

    QWidget* Form() const { return form_; }
    // Saves for the old form (with AutoSave), takes the new one and gives
    // it the font.
    void SetForm(QWidget* form);
    TLwSharedFont* Font() const;
    void SetFont(TLwSharedFont* font);

    bool UserStyle() const { return userStyle_; }
    void SetUserStyle(bool on);
    bool AutoSave() const { return autoSave_; }
    // Switching it on restores at once.
    void SetAutoSave(bool on);
    const QString& SubType() const { return subType_; }
    // Saves under the old sub-type (when there was one and AutoSave is on)
    // and restores under the new one; nothing for an equal one (case
    // ignored).
    void SetSubType(const QString& subType);
    // The version written with the size; a stored size of a lower version
    // is ignored and the window keeps its design size.
    int Version = 0;

    // Nothing while AutoSave is off.
    void Restore();
    void Save();
    void SaveIfAutoSave();
    void ApplyFont();

    // Scales the form's bounds by n/d (nothing when equal).
    void ScaleBy(int n, int d);

    QRect RestoredBounds;
    Qt::WindowStates RestoredState = Qt::WindowNoState;
    // How much a window skin enlarged the form; not stored with the size.
    int SkinWidthDelta = 0;
    int SkinHeightDelta = 0;

    // The settings component of a form, or nullptr.
    static TLwFormIni* Of(const QWidget* form);

protected:
    // A window that hides (closed, accepted or rejected) saves its size
    // when AutoSave is on.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> form_;
    std::unique_ptr<TLwFontLink> fontLink_;
    bool userStyle_ = true;
    bool autoSave_;
    QString subType_;
};
