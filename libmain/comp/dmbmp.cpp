/*
 * Turns a common image number into an icon, and separately into a position in one of three size
 * lists. Icon searches a table for the number, prefers the picture of the desktop theme over the
 * one in the resources, and keeps the result for later calls. GetImageList and GetImageIndex form
 * a pair, one naming the list and the other the place in it, so their number ranges have to change
 * together. The instance that DMBmp hands out holds no data, since the icons are kept in a static
 * inside Icon.
 */
#include "libmain/comp/dmbmp.h"

#include <QAction>
#include <QFile>
#include <QHash>

namespace {

// Icon reads the first character of themeName without a null check, so a row without a theme name
// holds an empty string, not nullptr. Rows are found by number, not by position.
struct ImageName {
    int number;
    const char* themeName;
    const char* fallback; // file in the resources, without folder and suffix
};

// The common images: a freedesktop theme name (none where no theme has a
// fitting picture) and a picture of our own for desktops without the theme.
constexpr ImageName kImages[] = {
    {0, "object-select", "check"},
    {1, "view-list-details", "lists"},
    {2, "list-add", "add"},
    {3, "format-list-ordered", "number"},
    {4, "preferences-system", "tools"},
    {5, "document-new", "new"},
    {6, "accessories-calculator", "sum"},
    {7, "document-print", "print"},
    {8, "document-open", "folder"},
    {9, "document-preview", "view"},
    {10, "document-properties", "printsetup"},
    {11, "go-first", "first"},
    {12, "go-previous", "left"},
    {13, "edit-find", "find"},
    {14, "go-next", "right"},
    {15, "view-refresh", "refresh"},
    {16, "edit-select-all", "selectall"},
    {17, "edit-select-none", "selectnone"},
    {18, "edit-select-invert", "invert"},
    {19, "", "button"},
    {20, "go-down", "down"},
    {21, "go-up", "up"},
    {22, "go-jump", "locator"},
    {23, "object-select", "check"},
    {24, "dialog-ok", "check"},
    {25, "window-close", "close"},
    {26, "", "letters"},
    {27, "", "hand"},
    {28, "", "begin"},
    {29, "", "middle"},
    {30, "", "equal"},
    {31, "", "end"},
    {32, "go-down", "down"},
    {33, "", "dropname"},
    {34, "", "dropsmall"},
    {35, "x-office-calendar", "calendar"},
    {36, "folder", "folder"},
    {37, "", "auto"},
    {38, "format-justify-center", "center"},
    {39, "x-office-spreadsheet", "table"},
    {40, "edit-copy", "copy"},
    {41, "edit-undo", "undo"},
    {42, "document-export", "export"},
    {43, "list-add", "add"},
    {44, "edit-copy", "copy"},
    {45, "document-edit", "edit"},
    {46, "edit-delete", "delete"},
    {47, "view-filter", "filter"},
    {48, "view-sort-ascending", "sort"},
    {49, "document-save", "save"},
    {50, "text-x-generic", "text"},
    {51, "x-office-document", "word"},
    {52, "image-x-generic", "picture"},
    {53, "system-users", "persons"},
    {54, "process-stop", "stop"},
    {55, "edit-clear", "clear"},
    {56, "dialog-cancel", "cross"},
    {57, "go-last", "last"},
    {58, "preferences-other", "tools"},
    {59, "view-list-text", "lists"},
    {60, "folder-new", "folder"},
    {61, "document-open", "folder"},
    {62, "document-send", "export"},
    {63, "text-x-generic", "text"},
    {64, "document-save-as", "save"},
    {65, "edit-find-replace", "find"},
    {66, "x-office-spreadsheet", "table"},
    {67, "edit-undo", "undo"},
    {68, "view-refresh", "refresh"},
    {69, "document-new", "new"},
    {70, "go-up", "up"},
    {71, "go-down", "down"},
    {72, "dialog-cancel", "cross"},
    {73, "emblem-default", "check"},
    {74, "applications-internet", "globe"},
    {75, "edit-find", "find"},
    {76, "system-search", "find"},
    {77, "preferences-system", "settings"},
};

} // namespace

TDMBmp::ImageList TDMBmp::GetImageList(int number) const
{
    if (number == 23)
        return List18;
    if ((number >= 32 && number <= 36) || number == 74)
        return List12;
    return List16;
}

// Positions count within the list that GetImageList names. Numbers that live in the 18 and 12
// pixel lists would leave holes in the 16 pixel one, so the ranges below are shifted to fill its
// positions 0 to 70 without gaps.
int TDMBmp::GetImageIndex(int number) const
{
    if (number == 23)
        return 0;
    // These two sit apart from their neighbours: they become 45 and 46, between 52 (position 44)
    // and 53 (position 47).
    if (number == 24 || number == 25)
        return number + 21;
    // 26 becomes 23, directly after 22, and 31 becomes 28.
    if (number >= 26 && number <= 31)
        return number - 3;
    if (number >= 32 && number <= 36)
        return number - 32;
    // Continues from there: 37 becomes 29 and 52 becomes 44.
    if (number >= 37 && number <= 52)
        return number - 8;
    if (number >= 53 && number <= 73)
        return number - 6;
    // The sixth image of the 12 pixel list, after 32 to 36 at positions 0 to 4.
    if (number == 74)
        return 5;
    if (number >= 75 && number <= 77)
        return number - 7;
    // Numbers 0 to 22 are their own positions. A number outside the table also comes back
    // unchanged, so the result does not prove that an image exists.
    return number;
}

int TDMBmp::ImageSize(ImageList list)
{
    switch (list) {
    case List18:
        return 18;
    case List12:
        return 12;
    default:
        return 16;
    }
}

QIcon TDMBmp::Icon(int number) const
{
    // Each picture is made once and shared: a picture of our own is read and
    // parsed when it is made, and its drawn sizes are kept with it, so every
    // window's buttons and cells after the first draw from them.
    static QHash<int, QIcon> made;
    if (const auto known = made.constFind(number); known != made.cend())
        return *known;
    QIcon icon;
    for (const auto& image : kImages)
        if (image.number == number) {
            const QIcon own(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(image.fallback)));
            // fromTheme falls back to our own picture when the theme lacks the name. Number 19 has
            // no theme name and goes straight to :/icons/button.svg.
            icon = *image.themeName ? QIcon::fromTheme(QLatin1String(image.themeName), own) : own;
            break;
        }
    // An unknown number is stored too, as a null icon, so the table is searched once per number.
    made.insert(number, icon);
    return icon;
}

void TDMBmp::SetItemImage(QAction* action, int number, bool onlyWhenNone) const
{
    if (!action || (onlyWhenNone && !action->icon().isNull()))
        return;
    action->setIcon(Icon(number));
}

const TDMBmp& DMBmp()
{
    // Built on the first call, so callers do not depend on the order in which source files are
    // initialised.
    static const TDMBmp instance;
    return instance;
}
