#pragma once

#include <QDialog>

// A plain window whose class name the settings keys are made of.
class TSizedForm : public QDialog {
    Q_OBJECT
public:
    explicit TSizedForm(QWidget* parent = nullptr) : QDialog(parent) {}
};
