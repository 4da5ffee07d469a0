#pragma once

#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/gui/lwpreviewbox.h"
#include "libmain/print/gui/previewform.h"

#include <QAction>
#include <QApplication>
#include <QList>
#include <QPicture>
#include <QSizeF>

// What the program's print preview ("Предварительный просмотр") showed the
// clerk: its pages, copied while the window is open (closing it frees the
// recorder that holds them).
struct PreviewPages {
    QList<QPicture> pages;
    QSizeF pageSize; // a page's width and height in the recorder's units

    int Count() const { return int(pages.size()); }
};

inline PreviewPages ReadPreviewPages(TPreviewForm& preview)
{
    PreviewPages read;
    TPrinterPreview* recorder = preview.PreviewBox()->Recorder();
    if (!recorder)
        return read;
    for (int i = 0; i < recorder->PageCount(); ++i)
        read.pages << recorder->GetPage(i);
    read.pageSize = QSizeF(recorder->GetPageWidth(), recorder->GetPageHeight());
    return read;
}

// Clicks the preview's button (its object name: "NToPdf", "BtnClose" …) as
// the clerk does.
inline void ClickPreviewButton(TPreviewForm& preview, const char* name)
{
    if (QAction* action = preview.findChild<QAction*>(QString::fromLatin1(name)))
        action->trigger();
    QApplication::processEvents();
}

// Reads the preview's pages and closes it with its "Закрыть".
inline PreviewPages ReadAndClosePreview(TPreviewForm& preview)
{
    PreviewPages read = ReadPreviewPages(preview);
    ClickPreviewButton(preview, "BtnClose");
    return read;
}
