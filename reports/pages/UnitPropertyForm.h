#pragma once
// Base of the modal editors of one property (anchors, memo text,
// expressions). The property grid sets EditedProperty and shows the form
// modally; the form reads the value when shown and writes it back through
// SetValue when it closes.
#include <QDialog>

class TProperty;

class TPropertyForm : public QDialog
{
public:
    using QDialog::QDialog;
    TProperty *EditedProperty = nullptr; // not owned
};
