#pragma once
// Typed characters that no file name can hold are refused with a beep
// (in-place renames of files and folders).
#include "core/text/UnitUtilsNames.h"

#include <QApplication>
#include <QValidator>

class TFileNameValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        for (const QChar c : input)
            if (!IsValidFileNameChar(c)) {
                QApplication::beep();
                return Invalid;
            }
        return Acceptable;
    }
};
