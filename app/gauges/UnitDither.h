#pragma once
// Error-diffusion dithering: turns a colour picture into a grey one with
// few levels (1 bit: black and white; 2 bits: 0, 128 and 255; more: the
// multiples of the level step and 255), so a photograph or a drawing can
// become the start-up screen of a gauge.
//
//   TDither dither;
//   dither.Source = picture;          // any size, any format
//   dither.Execute(1);                // raises "Invalid number of bits" outside 1..8
//   use(dither.Result);               // Format_RGB32, pixels (t, t, t)
//
// The integer rules are fixed because the start-up screen editor carries the
// same unit and both programs must turn one picture into the same pixels:
// a gamma table (1.6 for 1 bit, 1.15 for 2 bits, none above), a serpentine
// scan, the error spread 7/16, 3/16, 5/16 and the remainder with shifts, and
// a quantiser that truncates to the level step (full white stays white at
// every bit count). The error rows are sized
// from the picture, so any width works.
#include <QImage>

class TDither
{
public:
    QImage Source;
    QImage Result;

    // Result gets the source's size and the source is converted to 32 bits
    // per pixel before the bit count is checked.
    void Execute(int bits);
};
