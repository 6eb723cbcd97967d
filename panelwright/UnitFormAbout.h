#pragma once
// The About box: the program's name, its version from the build and the
// legal notice.
#include <QDialog>

class QLabel;

namespace Panelwright {

class TFormAbout : public QDialog
{
public:
    explicit TFormAbout(QWidget *parent = nullptr);

    QLabel *LabelVersion = nullptr;
    QLabel *LabelLegal = nullptr;
};

// The version the build gives the program ("0.1").
QString ProgramVersion();

} // namespace Panelwright
