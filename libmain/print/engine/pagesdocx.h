#pragma once

#include <QImage>
#include <QString>

class TPrinterPreview;

// Recorded page index (from 0) as a picture of dpi dots per inch, white
// behind the drawing.
QImage PageImage(const TPrinterPreview& recorder, int index, int dpi);

// Writes the recorded pages as a word-processing document (.docx): A4 in the
// recorder's orientation, top and bottom margins of 38 points, none at the
// sides, one page picture on each page. False when the file cannot be
// written.
bool SavePagesToDocx(const TPrinterPreview& recorder, const QString& fileName);
