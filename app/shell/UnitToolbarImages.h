#pragma once
// The pictures of the main window's actions, drawn by the program at the
// three sizes of the toolbar's image lists: small 24 by 24, medium 32 wide
// by 24 high and large 32 by 32, each with its disabled (greyed) twin.
#include <QIcon>
#include <QPixmap>
#include <QSize>

#include <vector>

// Image indexes of the actions.
namespace ToolImage {
enum : int {
    New = 0,
    Delete,
    Rename,
    Clear,
    Cut,
    Copy,
    Paste,
    Export,
    Print,
    PDF,
    RTF,
    Mail,
    Find,
    NewReport,
    AddGauge,
    ConnectAll,
    DisconnectAll,
    Connect,
    Disconnect,
    ClearWarning,
    WelcomeScreen,
    Download,
    ChangeStorage,
    Combine = 23,         // Analyse as 1 Batch, Linear and Column Batch, enabled
    CombineDisabled = 24, // the same, disabled
    Excel,
    Csv,
    Average = 27,         // Average and SSPC, enabled
    AverageDisabled = 28, // the same, disabled
    RemoveGauge,
    NewFolder,
    NewBatch,
    FullClimatic,
    Import,
    Archive,
    Restore,
    DateAndTime,
    Help,
    Save,
    Preferences,
    Count
};
}

enum class TToolImageSize { Small, Medium, Large };

// One image list: every image at one size, the enabled and the disabled
// picture of each.
class TToolbarImageList
{
public:
    explicit TToolbarImageList(TToolImageSize size);
    QSize Size() const { return FSize; }
    TToolImageSize Kind() const { return FKind; }
    int Count() const { return static_cast<int>(FEnabled.size()); }
    QPixmap Image(int index) const;
    QPixmap DisabledImage(int index) const;
    // Both pictures of an image as one icon (normal and disabled modes).
    QIcon Icon(int index) const;

private:
    TToolImageSize FKind;
    QSize FSize;
    std::vector<QPixmap> FEnabled;
    std::vector<QPixmap> FDisabled;
};

// Size of the images of a kind of list.
QSize ToolImageSize(TToolImageSize size);
// One picture drawn at any size; the disabled one is a pale grey copy.
QPixmap DrawToolImage(int index, QSize size, bool disabled = false);
