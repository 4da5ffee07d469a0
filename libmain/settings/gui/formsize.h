#pragma once

#include <QString>

class QWidget;
class TLwIniFile;

// Saving and restoring a window's position in the settings (section
// "FormSize", key FormSizeKey of the form's class name and the suffix).
// Only top-level windows and the forms of MDI sub-windows take part; a form
// inside another widget is left alone.
//
// Saves the window's normal (restored) rectangle and its state; width and
// height are written less the deltas, and a version other than 0 is added.
void SaveFormSize(TLwIniFile& ini, QWidget* form, const QString& suffix, int version = 0, int heightDelta = 0,
                  int widthDelta = 0);
// Restores what SaveFormSize wrote; a value of a version below minVersion is
// ignored (the window keeps its design size). An MDI child opens at 0,0 and
// maximised when the active child is maximised.
void LoadFormSize(TLwIniFile& ini, QWidget* form, const QString& suffix, int minVersion = 0);
// The same on UserSettings(); nothing happens while it is not installed.
void SaveFormSize(QWidget* form, const QString& suffix);
void LoadFormSize(QWidget* form, const QString& suffix, int minVersion = 0);
