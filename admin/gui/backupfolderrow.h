#pragma once

class QGridLayout;
class QLineEdit;
class QWidget;

// A folder field of the backup windows on its row of the grid: the caption,
// the editor (named name) and "..." (named Btn + name without its first
// letter), which chooses a folder of this computer ("Выбор папки") into the
// editor. row moves to the next row.
QLineEdit* AddBackupFolderRow(QGridLayout* grid, int& row, QWidget* parent, const char* name, const char16_t* caption);
