#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Files handed to the desktop's office programs.

// Opens a file in the program the desktop keeps for its kind; tests replace
// the opener. Answers the previous one; an empty one restores the desktop's.
using TDocumentOpener = std::function<bool(const QString& path)>;
TDocumentOpener SetDocumentOpener(TDocumentOpener opener);
// Hands the file over; false (after "Не удалось открыть файл <path>") when
// the desktop has no program for it.
bool OpenDocument(const QString& path);

// Prints a workbook: the spreadsheet program of the desktop (LibreOffice,
// headless) turns it into PDF and the print system (lp) prints that, the
// given number of copies; with dialog the user first chooses the printer and
// the copies in the print dialog. Tests replace the printer. False (the
// reason shown) when LibreOffice or the print system is missing or refuses.
using TWorkbookPrinter = std::function<bool(const QString& path, int copies, bool dialog)>;
TWorkbookPrinter SetWorkbookPrinter(TWorkbookPrinter printer);
bool PrintWorkbook(const QString& path, int copies, bool dialog);

// Converts a workbook of the old binary format (.xls) to .xlsx beside it
// through LibreOffice (headless); the new file's path, or an empty text when
// that is impossible (the reason shown).
QString ConvertWorkbookToXlsx(const QString& path);

// A folder of this run of the program for files shown to the user, removed
// when the program ends; empty when none can be made.
QString OfficeTempDir();
// A file name in that folder made of the first line of a caption (characters
// a file name cannot hold dropped; "Отчет" when nothing is left) and the
// extension, numbered when the name is taken.
QString OfficeTempFile(const QString& caption, const QString& extension);

// "Выбор файла шаблона": a workbook file chosen by the user, starting in
// folder, read into workbook; folder becomes the chosen file's folder.
// False when the choice is cancelled or the file is refused: a file that is
// no workbook ("Необходимо выбрать Excel файл") or a workbook of the old
// binary kind (said so, with what to do). The caller's previous template
// stays as it was then.
bool ChooseExcelTemplate(QString& folder, QByteArray& workbook);

// Hands a template workbook to the spreadsheet program for editing, as a
// file of the temporary folder named after the caption; the file's path, or
// an empty text when the desktop could not open it (the error is shown).
QString EditExcelTemplate(const QByteArray& workbook, const QString& caption);
