#pragma once
// The small pictures of the analysis tab's tool buttons, drawn rather than
// shipped as files: a grid, bars, a run line, a probability line, a pie,
// a sum sign and the two tilings.
#include <QIcon>

enum class TAnalysisIcon { Measurements, Histogram, RunChart, LogNormal, Pie, Statistics, TopBot, TileVertical, TileHorizontal };

QIcon AnalysisIcon(TAnalysisIcon which);
