#pragma once
// The text to place on the design, with its font and size.
#include <QDialog>

class QComboBox;
class QPlainTextEdit;

namespace Panelwright {

class TFormText : public QDialog
{
public:
    explicit TFormText(QWidget *parent = nullptr);

    QComboBox *ComboBoxFont = nullptr;
    QComboBox *ComboBoxFontSize = nullptr;
    QPlainTextEdit *MemoText = nullptr;

    // The size chosen in points; 8 when the text is not a number.
    int FontSize() const;
    QStringList Lines() const;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace Panelwright
