/*
 * Ties a window to its stored size and to a shared font. An event filter on the form notices when
 * it hides and saves its bounds; Restore reads them back when automatic saving or the sub-type
 * changes. The font arrives through a link whose callback runs ApplyFont, which acts only while
 * the user style is on and the font is assigned. The form is held by a QPointer, so it turns null
 * if the widget is destroyed first.
 */
#include "libmain/comp/lwformini.h"

#include "libmain/comp/lwstyle.h"
#include "libmain/settings/gui/formsize.h"
#include "libmain/settings/lwinifile.h"

#include <QEvent>
#include <QWidget>

TLwFormIni::TLwFormIni(QWidget* form, bool autoSave) : QObject(form), form_(form), autoSave_(autoSave)
{
    setObjectName(QStringLiteral("LwFormIni1"));
    if (form_)
        form_->installEventFilter(this);
    // The link must exist before ApplyFont is called, since Font() reads through it.
    fontLink_ = std::make_unique<TLwFontLink>([this](const TLwSharedFont&) { ApplyFont(); });
    CommonStyle().FormFont()->AddLink(fontLink_.get());
    ApplyFont();
}

// Defined here because the header only declares TLwFontLink, and the unique_ptr needs the complete
// type to delete it.
TLwFormIni::~TLwFormIni() = default;

TLwFormIni* TLwFormIni::Of(const QWidget* form)
{
    // Only direct children count, so the settings of a form nested inside this one are not
    // returned.
    return form ? form->findChild<TLwFormIni*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TLwFormIni::SetForm(QWidget* form)
{
    if (form == form_)
        return;
    // The old form is saved while form_ still points to it. The new form gets the font and the
    // filter, but its size is not restored here.
    if (form_ && autoSave_)
        Save();
    if (form_)
        form_->removeEventFilter(this);
    form_ = form;
    if (form_)
        form_->installEventFilter(this);
    ApplyFont();
}

TLwSharedFont* TLwFormIni::Font() const
{
    return fontLink_->Font();
}

void TLwFormIni::SetFont(TLwSharedFont* font)
{
    if (font)
        font->AddLink(fontLink_.get());
    else if (fontLink_->Font())
        fontLink_->Font()->RemoveLink(fontLink_.get());
    ApplyFont();
}

void TLwFormIni::SetUserStyle(bool on)
{
    if (on == userStyle_)
        return;
    userStyle_ = on;
    ApplyFont();
}

void TLwFormIni::SetAutoSave(bool on)
{
    if (on == autoSave_)
        return;
    autoSave_ = on;
    // Switching off also gets here, but Restore then returns at once.
    Restore();
}

void TLwFormIni::SetSubType(const QString& subType)
{
    if (subType.compare(subType_, Qt::CaseInsensitive) == 0)
        return;
    // This must run before subType_ changes, or the present size would be stored under the new
    // sub-type.
    if (!subType_.isEmpty() && autoSave_)
        Save();
    subType_ = subType;
    Restore();
}

void TLwFormIni::Restore()
{
    if (!autoSave_ || !form_)
        return;
    if (TLwIniFile* ini = UserSettings())
        LoadFormSize(*ini, form_, subType_, Version);
    // Recorded even without user settings; the values are then the form's current ones.
    RestoredBounds = form_->geometry();
    RestoredState = form_->windowState();
}

void TLwFormIni::Save()
{
    if (!form_)
        return;
    if (TLwIniFile* ini = UserSettings())
        SaveFormSize(*ini, form_, subType_, Version, SkinHeightDelta, SkinWidthDelta);
}

bool TLwFormIni::eventFilter(QObject* watched, QEvent* event)
{
    // Spontaneous hides come from the window system, not from the program, and are passed over, as
    // are forms embedded in another widget.
    if (watched == form_ && event->type() == QEvent::Hide && !event->spontaneous() && form_->isWindow())
        SaveIfAutoSave();
    return QObject::eventFilter(watched, event);
}

void TLwFormIni::SaveIfAutoSave()
{
    if (autoSave_)
        Save();
}

void TLwFormIni::ApplyFont()
{
    const TLwSharedFont* font = Font();
    if (!form_ || !userStyle_ || !font || !font->Assigned())
        return;
    form_->setFont(font->ToQFont());
}

void TLwFormIni::ScaleBy(int n, int d)
{
    if (n == d || d == 0 || !form_)
        return;
    const QRect r = form_->geometry();
    // Adding d / 2 rounds to the nearest for positive values: 5 scaled by 3/2 gives (15 + 1) / 2 =
    // 8. The product is formed in 64 bits.
    auto mulDiv = [n, d](int v) { return static_cast<int>((static_cast<qint64>(v) * n + d / 2) / d); };
    const int left = mulDiv(r.left());
    const int top = mulDiv(r.top());
    // The edges are scaled and the size is taken from them: left 5 and width 5 at 3/2 give edges 8
    // and 15, so a width of 7.
    const int right = mulDiv(r.left() + r.width());
    const int bottom = mulDiv(r.top() + r.height());
    form_->setGeometry(left, top, right - left, bottom - top);
}
