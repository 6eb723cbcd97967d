#pragma once
// Widget helpers of the program's forms.
#include <Qt>

class QWidget;

// Does nothing while UIFontName() is "Tahoma"; else gives every child
// widget of `control`, at any depth, the font family UIFontName() (each
// keeps its size and style). Forms call it on themselves when created.
void ApplyUIFont(QWidget *control);

// Sets the application's override cursor (Qt::ArrowCursor removes it) and
// returns the previous one (Qt::ArrowCursor when there was none).
Qt::CursorShape SetScreenCursor(Qt::CursorShape cursor);
