#pragma once

#include <QFont>
#include <QImage>
#include <QSize>

class QChart;

// The size of the chart's picture when none is chosen.
inline constexpr QSize kChartPictureSize{1600, 1000};

// The monitor chart drawn for a report at a size of its own: its title whole, both axes
// numbered and titled, the lines as they are now and a legend that names them, in the
// window's colours and with fonts in proportion to the picture. The chart on the window is
// only read, never changed.
QImage drawChartPicture(const QChart& shown, QSize size = kChartPictureSize);

// The font of the picture's title at that size.
QFont chartPictureTitleFont(QSize size);
