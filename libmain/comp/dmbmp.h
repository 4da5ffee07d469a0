#pragma once

#include <QIcon>
#include <QString>

class QAction;

// The images shared by all windows, asked for by common image number. They
// live in three lists (16, 18 and 12 pixels); an image is a theme icon by
// its freedesktop name, with a small picture of our own in the resources
// when the desktop has no theme.
class TDMBmp {
public:
    enum ImageList { List16, List18, List12 };

    ImageList GetImageList(int number) const;
    int GetImageIndex(int number) const;
    static int ImageSize(ImageList list);

    // The picture of a common image number.
    QIcon Icon(int number) const;
    // The action takes the image; with onlyWhenNone an action that already
    // shows one keeps it.
    void SetItemImage(QAction* action, int number, bool onlyWhenNone = false) const;
};

// The one instance.
const TDMBmp& DMBmp();
