#pragma once
// A drop-down of colours: the sixteen standard colours by name, each with a
// swatch, and "Other..." which asks for any colour. A colour outside the
// list is shown as a first item of its own. Colours are stored values
// (0x00BBGGRR).
//
//   box->SetSelected(0x800000);  ...  settings->SetAsInteger(box->Selected());
#include <QColor>
#include <QComboBox>

#include <cstdint>

#include <functional>
#include <optional>

class TColorBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TColorBox(QWidget *parent = nullptr);

    // Stored colour values 0x00BBGGRR.
    std::int32_t Selected() const;
    void SetSelected(std::int32_t color);
    // Asks for another colour (from the one shown); none when cancelled.
    std::function<std::optional<QColor>(const QColor &current)> OnPickOther;

private:
    void Activated(int index);
    int AddColor(std::int32_t color, const QString &name, int at);
    int FOtherIndex = -1;
    std::int32_t FLast = 0;
};
