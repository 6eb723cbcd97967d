#pragma once
// Shared vocabulary of the grid family: options, coordinates, draw states,
// event signatures and the small canvas that cell drawing works through.
#include <QColor>
#include <QDate>
#include <QFlags>
#include <QFont>
#include <QRect>
#include <QString>
#include <functional>
#include <cstdint>

class QObject;
class QPainter;

enum TGridOption : std::uint32_t {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridOptions)

enum TGridDrawStateFlag : std::uint32_t { gdSelected = 1u << 0, gdFocused = 1u << 1, gdFixed = 1u << 2 };
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum class TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

using TShiftState = Qt::KeyboardModifiers;

struct TGridCoord
{
    int X = 0;
    int Y = 0;
    friend bool operator==(const TGridCoord &, const TGridCoord &) = default;
};

// Inclusive cell rectangle, as the selection is kept.
struct TGridRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool Contains(int col, int row) const { return col >= Left && col <= Right && row >= Top && row <= Bottom; }
    friend bool operator==(const TGridRect &, const TGridRect &) = default;
};

// A font with its colour: cell drawing changes the two separately.
struct TFont
{
    QFont Font;
    QColor Color = Qt::black;
    friend bool operator==(const TFont &a, const TFont &b) { return a.Font == b.Font && a.Color == b.Color; }
};

// What a cell is drawn with. The grid prepares it before DrawCell; handlers
// of OnDrawCell may change and use it.
class TCanvas
{
public:
    QPainter *Painter = nullptr;
    QColor BrushColor = Qt::white;
    bool BrushClear = false; // brush style bsClear: fills do nothing
    TFont Font;

    void FillRect(const QRect &r) const;
    int TextWidth(const QString &s) const;
    int TextHeight(const QString &s) const;
    // Text at (x, y) (top-left of the text line), clipped to r; fills r with
    // the brush first unless the brush is clear.
    void TextRect(const QRect &r, int x, int y, const QString &s) const;
};

using TNotifyEvent = std::function<void(QObject *Sender)>;
using TKeyEvent = std::function<void(QObject *Sender, int &Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;
using TDrawCellEvent = std::function<void(QObject *Sender, int ACol, int ARow, QRect Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(QObject *Sender, int ACol, int ARow, bool &CanSelect)>;
using TGetEditEvent = std::function<void(QObject *Sender, int ACol, int ARow, QString &Value)>;
using TSetEditEvent = std::function<void(QObject *Sender, int ACol, int ARow, const QString &Value)>;
using TMovedEvent = std::function<void(QObject *Sender, int FromIndex, int ToIndex)>;

// Seams for what tests must not wait for or hear: the beep, the tick count,
// today's date and the screen the pick list must fit on.
struct TGridHooks
{
    std::function<void()> Beep;
    std::function<std::uint32_t()> TickCount;
    std::function<QRect(const class QWidget *near)> ScreenRect;
    std::function<QDate()> Today;

    static TGridHooks &Instance();
    static void DoBeep();
    static std::uint32_t GetTickCount();
    static QRect GetScreenRect(const QWidget *near);
    static QDate GetToday();
};
