#pragma once
// The workbook template the BIFF4W export starts from ("TEMPLATE_SHEET"):
// an Excel 4.0 workbook with one empty worksheet "Sheet1", made here record
// by record from our own bytes.
#include <QByteArray>

QByteArray WorkbookTemplate();
